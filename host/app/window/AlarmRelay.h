#pragma once
// CAlarmRelay lets the process's alarm handler (CAlarmReceiver's, which lives as long as the
// plug-in is loaded) reach a window's alarm list that lives shorter: while a target is attached,
// Forward hands it each text; once Detach returned, no call runs into it any more.
//
//   CAlarmRelay relay;
//   CAlarmReceiver receiver([&](const QByteArray& text) { print(text); relay.Forward(text); });
//   ...
//   relay.Attach([&window](const QByteArray& text) { window.PostAlarm(text); });
//   ...
//   relay.Detach();   // before the window goes
//
// Thread rules: every operation from any thread. The target is called on Forward's thread under
// the relay's lock: it must not wait for a thread that may Attach or Detach meanwhile.

#include <QByteArray>

#include <functional>
#include <mutex>

namespace NolvekHost
{

class CAlarmRelay final
{
public:
    using Target = std::function<void(const QByteArray& text)>;

    CAlarmRelay() = default;
    CAlarmRelay(const CAlarmRelay&) = delete;
    CAlarmRelay& operator=(const CAlarmRelay&) = delete;

    void Attach(Target fnTarget);
    void Detach();
    void Forward(const QByteArray& text) const;

private:
    mutable std::mutex m_mutex;
    Target m_fnTarget;
};

} // namespace NolvekHost
