#pragma once
// CAlarmReceiver is the reference host's alarm handling for alarm panels: while it exists it is the
// registered alarm callback of the process (DeviceAccessLayer), and it hands every alarm text that
// the plug-in passes to its handler, copied: the plug-in frees its buffer once the callback
// returns. FormatLine makes the readable line the window shows, "alarm: <text> (<local time>)".
//
//   NolvekHost::CAlarmReceiver receiver(
//       [](const QByteArray& text) { print(NolvekHost::CAlarmReceiver::FormatLine(text)); });
//   ...load and Init the plug-in; alarms arrive...
//   ...Uninit the plug-in, then let the receiver go (it clears the registration)...
//
// One receiver at a time: a second one replaces the first's registration.
//
// Thread rules: construct and destroy on the thread that the plug-in calls the callback on (the
// user-interface thread), and destroy only once the plug-in no longer calls it (after Uninit). The
// handler is called on the callback's thread, while the callback runs.

#include <QByteArray>
#include <QString>

#include <functional>

namespace NolvekHost
{

class CAlarmReceiver final
{
public:
    using AlarmHandler = std::function<void(const QByteArray& text)>;

    explicit CAlarmReceiver(AlarmHandler fnHandle);
    ~CAlarmReceiver();
    CAlarmReceiver(const CAlarmReceiver&) = delete;
    CAlarmReceiver& operator=(const CAlarmReceiver&) = delete;

    // The line for one alarm text: the text as it came, and the time of its last "_" field (Unix
    // seconds) as local time, or "time unknown".
    static QString FormatLine(const QByteArray& text);

private:
    static int OnAlarm(long lCommand, void* pAlarmer, char* pBuffer, unsigned long uLength, void* pUser);

    const AlarmHandler m_fnHandle;
};

} // namespace NolvekHost
