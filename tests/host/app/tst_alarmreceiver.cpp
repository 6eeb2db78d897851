// The reference host's alarm handling: while a receiver exists it is the process's registered
// alarm callback, each alarm text becomes one line with the event's local time, and a receiver
// that goes clears its own registration only. The test runs with TZ=UTC (see CMakeLists.txt).

#include "AlarmReceiver.h"

#include <DeviceAccessLayer/CorvaneAlarmCallBack.h>

#include <QtTest>

#include <array>
#include <vector>

using NolvekHost::CAlarmReceiver;

namespace
{

// Calls the registered callback as the plug-in does; its result, or -1 when none is registered.
int CallRegistered(long lCommand, QByteArray text)
{
    dal::CorvaneAlarmCallBack pfnCallBack = nullptr;
    void* pUser = nullptr;
    dal::GetCorvaneAlarmCallBack(pfnCallBack, pUser);
    if (!pfnCallBack || !pUser)
        return -1;
    std::array<char, 372> alarmer{};
    const int iLength = text.size();
    text.append('\0');
    return pfnCallBack(lCommand, alarmer.data(), text.data(), static_cast<unsigned long>(iLength), pUser);
}

} // namespace

class tst_AlarmReceiver : public QObject
{
    Q_OBJECT

private slots:
    void formatLine_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("zone event") << QByteArray("3_1_12#Burglary_Alarm_1798052345")
                                    << "alarm: 3_1_12#Burglary_Alarm_1798052345 (2026-12-23 18:59:05)";
        QTest::newRow("time unknown") << QByteArray("3_0_-1#Panic_Keypad_4294967295")
                                      << "alarm: 3_0_-1#Panic_Keypad_4294967295 (time unknown)";
        QTest::newRow("no time field") << QByteArray("garbled") << "alarm: garbled (time unknown)";
        QTest::newRow("UTF-8 text") << QByteArray("3_0_-1#T\xc3\xbcr_Offen_0")
                                    << QString::fromUtf8(
                                           "alarm: 3_0_-1#T\xc3\xbcr_Offen_0 (1970-01-01 00:00:00)");
    }
    void formatLine()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, line);
        QCOMPARE(CAlarmReceiver::FormatLine(text), line);
    }

    // Alarms reach the receiver through the registration, the text's length counted without the
    // zero byte; other commands are not alarms. A receiver that goes clears the registration, but
    // not a newer receiver's.
    void receivesThroughTheRegistration()
    {
        QStringList lines;
        {
            CAlarmReceiver receiver([&](const QByteArray& text)
                                    { lines << CAlarmReceiver::FormatLine(text); });
            QCOMPARE(CallRegistered(100, "3_0_-1#Panic_Keypad_4294967295"), 1);
            QCOMPARE(CallRegistered(7, "3_0_-1#Ignored_x_0"), 0);
        }
        QCOMPARE(lines, QStringList{"alarm: 3_0_-1#Panic_Keypad_4294967295 (time unknown)"});
        QCOMPARE(CallRegistered(100, "after"), -1);

        auto pFirst = std::make_unique<CAlarmReceiver>(
            [&](const QByteArray& text) { lines << "first " + CAlarmReceiver::FormatLine(text); });
        CAlarmReceiver second([&](const QByteArray& text)
                              { lines << "second " + CAlarmReceiver::FormatLine(text); });
        pFirst.reset();
        QCOMPARE(CallRegistered(100, "x_0"), 1);
        QCOMPARE(lines.last(), QStringLiteral("second alarm: x_0 (1970-01-01 00:00:00)"));
    }

    // The plug-in frees its buffer once the callback returns: what the handler keeps is its own.
    void handlerKeepsItsOwnCopy()
    {
        QByteArray kept;
        CAlarmReceiver receiver([&](const QByteArray& text) { kept = text; });
        dal::CorvaneAlarmCallBack pfnCallBack = nullptr;
        void* pUser = nullptr;
        dal::GetCorvaneAlarmCallBack(pfnCallBack, pUser);
        std::array<char, 372> alarmer{};
        QByteArray buffer("3_1_12#Alarm_Burglary_0");
        const int iLength = buffer.size();
        buffer.append('\0');
        pfnCallBack(100, alarmer.data(), buffer.data(), static_cast<unsigned long>(iLength), pUser);
        buffer.fill('x');
        QCOMPARE(kept, QByteArray("3_1_12#Alarm_Burglary_0"));
    }
};

QTEST_GUILESS_MAIN(tst_AlarmReceiver)
#include "tst_alarmreceiver.moc"
