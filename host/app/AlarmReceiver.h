#pragma once
// CAlarmReceiver is the reference host's alarm handling for alarm panels: while it exists it is the
// registered alarm callback of the process (DeviceAccessLayer), and it writes every alarm that the
// plug-in hands over as one readable line, "alarm: <text> (<local time of the event>)".
//
//   NolvekHost::CAlarmReceiver receiver([](const QString& strLine) { print(strLine); });
//   ...load and Init the plug-in; alarms arrive as lines...
//   ...Uninit the plug-in, then let the receiver go (it clears the registration)...
//
// One receiver at a time: a second one replaces the first's registration.
//
// Thread rules: construct and destroy on the thread that the plug-in calls the callback on (the
// user-interface thread), and destroy only once the plug-in no longer calls it (after Uninit). The
// line writer is called on the callback's thread, while the callback runs.

#include <QByteArray>
#include <QString>

#include <functional>

namespace NolvekHost
{

class CAlarmReceiver final
{
public:
    using LineWriter = std::function<void(const QString& strLine)>;

    explicit CAlarmReceiver(LineWriter fnWriteLine);
    ~CAlarmReceiver();
    CAlarmReceiver(const CAlarmReceiver&) = delete;
    CAlarmReceiver& operator=(const CAlarmReceiver&) = delete;

    // The line for one alarm text: the text as it came, and the time of its last "_" field (Unix
    // seconds) as local time, or "time unknown".
    static QString FormatLine(const QByteArray& text);

private:
    static int OnAlarm(long lCommand, void* pAlarmer, char* pBuffer, unsigned long uLength, void* pUser);

    const LineWriter m_fnWriteLine;
};

} // namespace NolvekHost
