// A host script read line by line: line ends as they come (CR LF, a last line without its end),
// runaway lines skipped with bounded memory and the lines after them read as usual, files that
// cannot be read refused at once, and a read that waits for input that never comes ended by Stop.

#include "ScriptReader.h"

#include <QTemporaryDir>
#include <QtTest>

#include <future>
#include <unistd.h>

using NolvekHost::CScriptReader;
using ERead = CScriptReader::ERead;

namespace
{

bool WriteFile(const QString& strPath, const QByteArray& data)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Every answer of the reader until the end, a line as its text, the others by name.
QStringList ReadAll(CScriptReader& reader)
{
    QStringList listRead;
    QString strLine;
    for (;;)
    {
        const ERead eRead = reader.ReadLine(strLine);
        if (eRead == ERead::kLine)
            listRead << strLine;
        else if (eRead == ERead::kTooLong)
            listRead << QStringLiteral("<too long>");
        else
            return listRead << (eRead == ERead::kEnd ? QStringLiteral("<end>") : QStringLiteral("<other>"));
    }
}

} // namespace

class tst_ScriptReader : public QObject
{
    Q_OBJECT

private slots:
    void readsLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("read");
        const QByteArray longLine(CScriptReader::kMaxLineBytes + 1, 'x');
        const QByteArray fullLine(CScriptReader::kMaxLineBytes, 'y');
        QTest::newRow("line ends") << QByteArray("list\r\narm P 1 0\n\nquit")
                                   << QStringList{"list", "arm P 1 0", "", "quit", "<end>"};
        QTest::newRow("empty file") << QByteArray() << QStringList{"<end>"};
        QTest::newRow("UTF-8") << QByteArray("arm 'T\xc3\xbcr' 1 0\n")
                               << QStringList{QString::fromUtf8("arm 'T\xc3\xbcr' 1 0"), "<end>"};
        QTest::newRow("a line at the bound") << fullLine + "\nquit\n"
                                             << QStringList{QString(fullLine), "quit", "<end>"};
        QTest::newRow("a line past the bound") << "list\n" + longLine + "\nquit\n"
                                               << QStringList{"list", "<too long>", "quit", "<end>"};
        // Longer than one read, and the last line of the file.
        QTest::newRow("a much longer last line")
            << "list\n" + longLine + longLine << QStringList{"list", "<too long>", "<end>"};
    }
    void readsLines()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, read);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString strPath = dir.filePath(QStringLiteral("script"));
        QVERIFY(WriteFile(strPath, content));
        CScriptReader reader;
        QString strError;
        QVERIFY2(reader.Open(strPath, strError), qPrintable(strError));
        QCOMPARE(ReadAll(reader), read);
    }

    void refusesWhatCannotBeRead()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString strError;
        CScriptReader missing;
        QVERIFY(!missing.Open(dir.filePath(QStringLiteral("missing")), strError));
        QVERIFY2(strError.startsWith(QLatin1String("cannot read the script ")), qPrintable(strError));
        CScriptReader folder;
        QVERIFY(!folder.Open(dir.path(), strError));
        QVERIFY2(strError.endsWith(QLatin1String("it is a folder")), qPrintable(strError));
    }

    // Standard input that nobody writes to: the read waits, and Stop ends it.
    void stopEndsAWaitingRead()
    {
        int aiPipe[2];
        QCOMPARE(::pipe(aiPipe), 0);
        const int iSavedInput = ::dup(STDIN_FILENO);
        QVERIFY(::dup2(aiPipe[0], STDIN_FILENO) >= 0);

        CScriptReader reader;
        QString strError;
        QVERIFY(reader.Open(QString(), strError));
        QCOMPARE(::write(aiPipe[1], "list\n", 5), ssize_t(5));
        QString strLine;
        QCOMPARE(reader.ReadLine(strLine), ERead::kLine);
        QCOMPARE(strLine, QStringLiteral("list"));
        auto reading = std::async(std::launch::async, [&] { return reader.ReadLine(strLine); });
        reader.Stop();
        QCOMPARE(reading.get(), ERead::kStopped);
        QCOMPARE(reader.ReadLine(strLine), ERead::kStopped);

        ::dup2(iSavedInput, STDIN_FILENO);
        ::close(iSavedInput);
        ::close(aiPipe[0]);
        ::close(aiPipe[1]);
    }
};

QTEST_GUILESS_MAIN(tst_ScriptReader)
#include "tst_scriptreader.moc"
