#pragma once
// CScriptWords splits one line of a host script into words the way a shell does, and quotes a word
// so that it reads back as the same one word: names in the host's answers may hold spaces.
//
//   QStringList listWords;
//   QString strError;
//   CScriptWords::Split(QStringLiteral("arm 'AB 12' 1 0  # front"), listWords, strError);
//   // listWords == {"arm", "AB 12", "1", "0"}
//   CScriptWords::Quote(QStringLiteral("Front door")); // "'Front door'"
//
// Rules: blanks (spaces, tabs) separate words; 'single quotes' keep everything up to the next
// single quote as it is; "double quotes" keep everything but a backslash, which there escapes
// only " and \ (before anything else it is kept); outside quotes a backslash takes the next
// character as it is. Quoted and unquoted pieces next to each other make one word, and '' or ""
// alone is an empty word. A # that starts a word (outside quotes) starts a comment to the end
// of the line. An open quote or a backslash at the end of the line is an error: a script line is
// never continued on the next one.
//
// Thread rules: none (no state).

#include <QString>
#include <QStringList>

namespace NolvekHost
{

class CScriptWords
{
public:
    CScriptWords() = delete;

    // False with a one-line reason in strError (listWords then holds nothing).
    static bool Split(const QString& strLine, QStringList& listWords, QString& strError);
    // The word as it is when it splits back to itself, else in single quotes.
    static QString Quote(const QString& strWord);
};

} // namespace NolvekHost
