#pragma once
// Units of work for the message loops (CMessageLoopBase and its threads).
//
//   class CSaveTask : public Base::CTask
//   {
//   public:
//       void Run() override { ... }
//   };
//   Base::CSingleton<Base::CMessageLoopForNotify>::Instance()->PostTask(new CSaveTask);
//
// CTask is run once and then deleted by the loop it was posted to. CCancelableTask can be told
// beforehand that its work no longer applies (it then runs as a no-op). CDelayTask is run again
// and again for as long as IsStillDelay() answers true after a run; between two runs the loop
// sleeps for a pause that the task may choose in Run (SetNextRunDelay), else for a back-off that
// starts at kDelayTaskFirstPauseMs and doubles with every further run up to kDelayTaskMaxPauseMs,
// so that a task waiting for something slow ("until only I hold it") costs about one run a second.
//
//   class CDestroyWhenAloneTask : public Base::CDelayTask
//   {
//       void Run() override
//       {
//           if (m_srEntity->HasOneRef())
//               SetStillDelay(false); // deleted now, and with it the last reference
//       }
//       Base::CScopedRefptr<CEntity> m_srEntity;
//   };
//
// Thread rules: a task is run and deleted on its loop's thread, or deleted unrun on the thread
// that stops the loop. IsStillDelay/SetStillDelay may be called from any thread; SetNextRunDelay
// from the task's Run only.

#include <Base/BaseExport.h>

#include <atomic>
#include <chrono>

namespace Base
{

// The back-off between two runs of a delay task that did not choose its own pause.
constexpr int kDelayTaskFirstPauseMs = 20;
constexpr int kDelayTaskMaxPauseMs = 1000;

namespace details
{
class CLoopCore;
}

class BASE_EXPORT CTask
{
public:
    CTask() = default;
    virtual ~CTask();
    CTask(const CTask&) = delete;
    CTask& operator=(const CTask&) = delete;

    virtual void Run() = 0;
};

class BASE_EXPORT CCancelableTask : public CTask
{
public:
    ~CCancelableTask() override;

    // After Cancel, Run does nothing. Safe to call from any thread, also while Run is in progress
    // elsewhere: what already started finishes.
    virtual void Cancel() = 0;
};

class BASE_EXPORT CDelayTask : public CTask
{
public:
    ~CDelayTask() override;

    // True after construction: the loop keeps the task and runs it again later. Once a run leaves
    // it false, the loop deletes the task.
    bool IsStillDelay() const { return m_bStillDelay.load(std::memory_order_acquire); }
    void SetStillDelay(bool bStill) { m_bStillDelay.store(bStill, std::memory_order_release); }

    // The pause before the next run, counted from the end of this one, in place of the back-off;
    // it applies to the next run only. Negative values count as zero.
    void SetNextRunDelay(std::chrono::milliseconds delay);

private:
    friend class details::CLoopCore;
    // The pause the loop waits after this run: the one asked for, else the next back-off step.
    std::chrono::milliseconds TakeNextPause();

    std::atomic<bool> m_bStillDelay{true};
    // Touched only by Run and by the loop between runs, on the loop's thread.
    bool m_bPauseAsked = false;
    std::chrono::milliseconds m_askedPause{0};
    std::chrono::milliseconds m_backOffPause{kDelayTaskFirstPauseMs};
};

} // namespace Base
