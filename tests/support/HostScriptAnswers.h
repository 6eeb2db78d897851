#pragma once
// CHostScriptAnswers splits what nolvek-host writes on its standard output while a script drives
// it into the answers of its commands and the lines that arrive on their own ("state ...",
// "alarm ...", "log <panelId> <text>"), which may come between the lines of an answer. An answer
// ends with its "ok", "ok ..." or "error ..." line.
//
//   CHostScriptAnswers answers;
//   QStringList listAnswer;
//   if (answers.Take(listLines, listAnswer)) use(listAnswer); // else wait for more lines
//
// Thread rules: a plain value; one thread at a time.

#include <QString>
#include <QStringList>

class CHostScriptAnswers
{
public:
    // An answer never starts with "log": the log command answers "ok", its entries come later.
    static bool IsOnItsOwn(const QString& strLine)
    {
        return strLine.startsWith(QLatin1String("state ")) || strLine.startsWith(QLatin1String("alarm ")) ||
               strLine.startsWith(QLatin1String("log "));
    }

    // The next whole answer among listLines (the output so far), after the last one taken.
    bool Take(const QStringList& listLines, QStringList& listAnswer)
    {
        QStringList listTaken;
        for (int i = m_iAnswered; i < listLines.size(); ++i)
        {
            const QString& strLine = listLines.at(i);
            if (IsOnItsOwn(strLine))
                continue;
            listTaken << strLine;
            if (strLine == QLatin1String("ok") || strLine.startsWith(QLatin1String("ok ")) ||
                strLine.startsWith(QLatin1String("error ")))
            {
                m_iAnswered = i + 1;
                listAnswer = listTaken;
                return true;
            }
        }
        return false;
    }

    // Answers are looked for from line iLine on.
    void StartAt(int iLine) { m_iAnswered = iLine; }

private:
    int m_iAnswered = 0;
};
