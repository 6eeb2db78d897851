#pragma once
// CDeviceAlarmGuard is a panel's automatic alarm guard: the switch the host turns on and off
// (stored in the panel's DeviceGuard row), and the alarm channel that the switch opens on the
// device library. Opening may block, so it runs on the worker thread (details::CDeviceGuardTask);
// its result comes back through the network data hub to the panel, which hands it to OnGuard.
//
//   CDeviceAlarmGuard guard(idPanel, bAutoGuardFromRow);
//   guard.SetAutoGuard(true, iLoginID);     // row written, an attempt posted to the worker
//   ...                                     // the result arrives on the user-interface thread:
//   switch (guard.OnGuard(result, true)) { case ETell::kOpened: ...; }
//   guard.SetAutoGuard(false, iLoginID);    // row written, the channel closed
//
// At most kMaxAttempts attempts are outstanding; further switch-ons post nothing until a result
// has come back. An attempt that cannot be posted (the worker is not running) is not counted, and
// nothing retries by itself: only the next switch-on tries again.
//
// The guard keeps at most one channel, and only while the switch is on: a success that arrives
// after the switch went off, or while a channel is kept already, or for a panel that may not keep
// one, is closed at once. The observers hear "opened" only for the channel that is kept, and
// "failed" only for a failure that leaves no channel kept, so that what they hear is the channel's
// state. Only handles that name a channel (IsAlarmChannel) are ever closed.
//
// Thread rules: SetAutoGuard, OnGuard, Drop and CloseChannel on the user-interface thread (they
// write the fields one after the other); the getters from any thread (every field is an atomic).
// The worker thread sees only a task's own copy of the panel ID and login ID.

#include "DeviceGuard.h"

#include <nolvek/ID.h>

#include <atomic>
#include <cstdint>

namespace CorvaneDevicePlugin
{

class CDeviceAlarmGuard
{
public:
    // What the panel tells its observers about a result.
    enum class ETell
    {
        kNothing,
        kOpened, // kind 14
        kFailed, // kind 15, with the result's error code
    };

    static constexpr int32_t kMaxAttempts = 3;

    // bAutoGuard: the switch as the panel's row holds it. No channel is open yet.
    CDeviceAlarmGuard(nolvek::ID idDevice, bool bAutoGuard);
    // A channel still kept is closed: a panel's channel never outlives the panel.
    ~CDeviceAlarmGuard();
    CDeviceAlarmGuard(const CDeviceAlarmGuard&) = delete;
    CDeviceAlarmGuard& operator=(const CDeviceAlarmGuard&) = delete;

    // The switch, stored before it takes effect: the same value writes and posts nothing (true);
    // off closes the channel; on posts an attempt on iLoginID unless kMaxAttempts are outstanding
    // (true). False with last error (0, 1) when the row could not be written: the switch then
    // stays as the row holds it.
    bool SetAutoGuard(bool bAutoGuard, int iLoginID);
    // Applies the result of an attempt (one fewer outstanding) and answers what to tell.
    // bMayKeep false (a logged-out panel): a channel it opened is closed.
    ETell OnGuard(const DeviceGuard& result, bool bMayKeep);
    // The result of an attempt for a panel that is gone: counted back, a channel it opened closed,
    // nothing else touched.
    void Drop(const DeviceGuard& result);
    // Closes the kept channel, if any (the switch stays as it is).
    void CloseChannel();

    nolvek::ID GetDeviceID() const { return m_idDevice; }
    bool GetAutoGuard() const { return m_bAutoGuard.load(); }
    // The kept channel, -1 when none.
    int32_t GetHandle() const { return m_iHandle.load(); }
    // Attempts posted whose result has not come back.
    int32_t GetAttempts() const { return m_iAttempts.load(); }
    // The error code of the latest result (0 after a success).
    int32_t GetLastGuardError() const { return m_iLastGuardError.load(); }

private:
    // One result fewer outstanding. Never below 0: a result that no attempt of this guard is
    // waiting for (its panel ID was given to a new panel meanwhile) must not let a fourth attempt
    // through.
    void CountBack();

    const nolvek::ID m_idDevice;
    std::atomic<bool> m_bAutoGuard;
    std::atomic<int32_t> m_iHandle{-1};
    std::atomic<int32_t> m_iAttempts{0};
    std::atomic<int32_t> m_iLastGuardError{0};
};

} // namespace CorvaneDevicePlugin
