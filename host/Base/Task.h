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
// beforehand that its work no longer applies (it then runs as a no-op). CDelayTask is run again and
// again, with a pause in between, for as long as IsStillDelay() answers true after a run.
//
// Thread rules: a task is run and deleted on its loop's thread, or deleted unrun on the thread
// that stops the loop. IsStillDelay/SetStillDelay may be called from any thread.

#include <Base/BaseExport.h>

#include <atomic>

namespace Base
{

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

private:
    std::atomic<bool> m_bStillDelay{true};
};

} // namespace Base
