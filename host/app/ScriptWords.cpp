/*
 * Split walks the line once, gathering characters into one pending word that a blank or the end of
 * the line hands to the list; quotes and backslashes add to that same word, so adjoining pieces
 * join. Quote is the reverse for a single word and adds quotes just where Split would otherwise
 * change it. The two must agree on what is special: a new rule in Split needs its counterpart in
 * IsSpecial or Quote.
 */
#include "ScriptWords.h"

namespace NolvekHost
{

namespace
{

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
}

// What Split treats specially anywhere in a word; a # is special only at the start of one.
bool IsSpecial(QChar c)
{
    return IsBlank(c) || c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('\\');
}

} // namespace

bool CScriptWords::Split(const QString& strLine, QStringList& listWords, QString& strError)
{
    listWords.clear();
    QString strWord;
    // A word has begun even while it is still empty ('' is a word).
    bool bInWord = false;
    const int iLength = strLine.size();
    for (int i = 0; i < iLength; ++i)
    {
        const QChar c = strLine.at(i);
        if (IsBlank(c))
        {
            if (bInWord)
                listWords << strWord;
            strWord.clear();
            bInWord = false;
            continue;
        }
        // In a#b the word has already begun, so the # is kept as text.
        if (c == QLatin1Char('#') && !bInWord)
            break;
        // Set before the quote branches, which may add no characters at all.
        bInWord = true;
        if (c == QLatin1Char('\\'))
        {
            if (++i == iLength)
            {
                listWords.clear();
                strError = QStringLiteral("a backslash ends the line");
                return false;
            }
            strWord += strLine.at(i);
        }
        else if (c == QLatin1Char('\''))
        {
            const int iEnd = strLine.indexOf(QLatin1Char('\''), i + 1);
            if (iEnd < 0)
            {
                listWords.clear();
                strError = QStringLiteral("a single quote is not closed");
                return false;
            }
            // For 'AB' at i = 0, iEnd is 3 and mid(1, 2) gives AB; the loop's own ++i then steps
            // past the closing quote.
            strWord += strLine.mid(i + 1, iEnd - i - 1);
            i = iEnd;
        }
        else if (c == QLatin1Char('"'))
        {
            bool bClosed = false;
            for (++i; i < iLength; ++i)
            {
                const QChar q = strLine.at(i);
                if (q == QLatin1Char('"'))
                {
                    bClosed = true;
                    break;
                }
                // Stepping onto the escaped character here keeps an escaped quote from reaching
                // the closing test above.
                if (q == QLatin1Char('\\') && i + 1 < iLength &&
                    (strLine.at(i + 1) == QLatin1Char('"') || strLine.at(i + 1) == QLatin1Char('\\')))
                    ++i;
                strWord += strLine.at(i);
            }
            if (!bClosed)
            {
                listWords.clear();
                strError = QStringLiteral("a double quote is not closed");
                return false;
            }
        }
        else
        {
            strWord += c;
        }
    }
    if (bInWord)
        listWords << strWord;
    return true;
}

QString CScriptWords::Quote(const QString& strWord)
{
    // Bare, an empty word would vanish and a leading # would start a comment.
    bool bPlain = !strWord.isEmpty() && !strWord.startsWith(QLatin1Char('#'));
    for (int i = 0; bPlain && i < strWord.size(); ++i)
        bPlain = !IsSpecial(strWord.at(i));
    if (bPlain)
        return strWord;
    // Inside single quotes nothing is special but the quote itself, which closes, is given
    // escaped, and opens again: ' becomes '\''.
    QString strQuoted = strWord;
    // So it's becomes 'it'\''s', which Split joins from three pieces.
    strQuoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + strQuoted + QLatin1Char('\'');
}

} // namespace NolvekHost
