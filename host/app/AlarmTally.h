#pragma once
// CAlarmTally counts the alarms the host received, so that a script can wait for them
// ("wait-alarms 2 10": two more alarms within ten seconds) without polling: the alarm callback
// adds one after its line is written, and a waiting script thread wakes at once.
//
//   CAlarmTally tally;
//   ...alarm callback, user-interface thread: write the line, then tally.Add();
//   int iSeen = 0;
//   if (tally.WaitFor(2, std::chrono::seconds(10), iSeen) == CAlarmTally::EWait::kDone) ...taken...
//   tally.Cancel(); // shutdown: every wait, now or later, ends at once
//
// A successful wait takes the alarms it waited for: the next wait counts the ones after them.
// Alarms that arrived before a wait began count for it.
//
// Thread rules: every operation may be called from any thread.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace NolvekHost
{

class CAlarmTally
{
public:
    enum class EWait
    {
        kDone,
        kTimeout,
        kCancelled,
    };

    CAlarmTally() = default;
    CAlarmTally(const CAlarmTally&) = delete;
    CAlarmTally& operator=(const CAlarmTally&) = delete;

    void Add();
    // kDone when iCount alarms not yet taken were there within the timeout; they are then taken.
    // Otherwise none are taken. iSeen: the alarms not yet taken when the wait ended.
    EWait WaitFor(int iCount, std::chrono::milliseconds timeout, int& iSeen);
    void Cancel();
    // Alarms received so far, taken or not.
    int GetTotal() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cvChanged;
    int m_iTotal = 0;
    int m_iUntaken = 0;
    bool m_bCancelled = false;
};

} // namespace NolvekHost
