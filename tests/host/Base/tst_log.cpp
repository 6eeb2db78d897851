// The host log: entries reach the tag's logger with their level, message and source location;
// the message is data (format characters are kept as they are); messages longer than the limit are
// cut to it, on a character boundary; FormatLogMessage cuts the same way; a properties file
// redirects the log, and a missing one leaves the console.

#include "TestHome.h"

#include <Base/Log.h>
#include <Base/LogCapture.h>
#include <Base/LogFormat.h>

#include <log4cxx/logger.h>

#include <QFile>
#include <QtTest>

namespace
{

Base::details::CLog* Log()
{
    return Base::CSingleton<Base::details::CLog>::Instance();
}

} // namespace

class tst_Log : public QObject
{
    Q_OBJECT

private slots:
    void entriesCarryLevelMessageAndLocation()
    {
        Base::test::CLogCapture capture("vbk");
        Base::test::CLogCapture otherTag("other");
        const int iLine = __LINE__ + 1;
        Log()->Error("vbk", "InitDatabase error, msg: %s %n %d", LOG4CXX_LOCATION);
        Log()->Fatal("vbk", "fatal one", LOG4CXX_LOCATION);
        Log()->Info("vbk", "info one", LOG4CXX_LOCATION);

        const auto vecEntries = capture.Entries();
        QCOMPARE(int(vecEntries.size()), 3);
        QCOMPARE(vecEntries[0].level, std::string("ERROR"));
        QCOMPARE(vecEntries[0].message, std::string("InitDatabase error, msg: %s %n %d"));
        QVERIFY(vecEntries[0].file.find("tst_log.cpp") != std::string::npos);
        QVERIFY(vecEntries[0].function.find("entriesCarryLevelMessageAndLocation") != std::string::npos);
        QCOMPARE(vecEntries[0].line, iLine);
        QCOMPARE(vecEntries[1].level, std::string("FATAL"));
        QCOMPARE(vecEntries[2].level, std::string("INFO"));
        QVERIFY(otherTag.Entries().empty());
    }

    void captureEndsWithItsLifetime()
    {
        // The logger holds its appenders by shared pointer, so a capture that forgot to take its
        // appender away would not crash later: it would leave it behind, recording (and growing)
        // for the rest of the process. Count what the logger holds.
        Log();
        const log4cxx::LoggerPtr pLogger = log4cxx::Logger::getLogger("vbk");
        const size_t iAppendersBefore = pLogger->getAllAppenders().size();
        auto pCapture = std::make_unique<Base::test::CLogCapture>("vbk");
        QCOMPARE(pLogger->getAllAppenders().size(), iAppendersBefore + 1);
        Log()->Error("vbk", "seen", LOG4CXX_LOCATION);
        QCOMPARE(int(pCapture->Entries().size()), 1);
        pCapture.reset();
        QCOMPARE(pLogger->getAllAppenders().size(), iAppendersBefore);
    }

    void longMessageIsCut_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray limit(int(Base::kMaxLogMessage), 'a');
        QTest::newRow("at the limit") << limit << limit;
        QTest::newRow("one over") << limit + "b" << limit;
        QTest::newRow("far over") << QByteArray(20000, 'c') << QByteArray(int(Base::kMaxLogMessage), 'c');
        // "é" is two bytes; one that would straddle the limit goes as a whole.
        const QByteArray head(int(Base::kMaxLogMessage) - 1, 'a');
        QTest::newRow("character across the limit") << head + "é tail" << head;
    }
    void longMessageIsCut()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, expected);
        Base::test::CLogCapture capture("vbk");
        Log()->Fatal("vbk", message.toStdString(), LOG4CXX_LOCATION);
        const auto vecEntries = capture.Entries();
        QCOMPARE(int(vecEntries.size()), 1);
        QCOMPARE(vecEntries[0].message.size(), size_t(expected.size()));
        QVERIFY(vecEntries[0].message == expected.toStdString());
    }

    void formatLogMessageCuts()
    {
        QCOMPARE(Base::FormatLogMessage("Base64Corvane error, [%s]", "Password"),
                 std::string("Base64Corvane error, [Password]"));
        const std::string strLong(10000, 'z');
        const std::string strCut = Base::FormatLogMessage("[%s]", strLong.c_str());
        QCOMPARE(strCut.size(), Base::kMaxLogMessage);
        QCOMPARE(strCut, "[" + strLong.substr(0, Base::kMaxLogMessage - 1));
        // The argument's format characters are data.
        QCOMPARE(Base::FormatLogMessage("%s", "%n%s"), std::string("%n%s"));
    }

    void propertiesFileRedirectsTheLog()
    {
        CTestHome home;
        const QString strLogFile = home.FilePath("host.log");
        const QString strProperties = home.FilePath("log4cxx.properties");
        QFile properties(strProperties);
        QVERIFY(properties.open(QIODevice::WriteOnly));
        properties.write("log4j.rootLogger=INFO, file\n"
                         "log4j.appender.file=org.apache.log4j.FileAppender\n"
                         "log4j.appender.file.File=" +
                         strLogFile.toUtf8() +
                         "\n"
                         "log4j.appender.file.layout=org.apache.log4j.PatternLayout\n"
                         "log4j.appender.file.layout.ConversionPattern=%p [%c] %m%n\n");
        properties.close();

        Base::details::CLog::Configure(strProperties.toStdString());
        Log()->Error("vbk", "written to the file", LOG4CXX_LOCATION);

        // A missing file gives the console again (closing the file), and capturing still works on
        // top of it.
        Base::details::CLog::Configure(home.FilePath("missing.properties").toStdString());
        QFile log(strLogFile);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray("ERROR [vbk] written to the file\n"));
        Base::test::CLogCapture capture("vbk");
        Log()->Error("vbk", "to the console", LOG4CXX_LOCATION);
        QCOMPARE(int(capture.Entries().size()), 1);
    }
};

QTEST_GUILESS_MAIN(tst_Log)
#include "tst_log.moc"
