#pragma once
// CMessageLoopBase is a queue of tasks served by one thread of its own. Tasks run one after
// another, each once, in posting order. A delay task is run in its place in that order and then,
// while it answers IsStillDelay() == true after a run, run again after a pause of its choosing or
// the loop's back-off (Task.h), from 20 ms up to about a second. A re-run that falls due takes its
// place behind the tasks posted before that moment, and never overtakes them. The thread sleeps
// while nothing is due: no polling, no periodic wake-up.
//
//   loop.PostTask(new CMyTask);          // the loop owns the task from here on
//   loop.PostDelayTask(new CMyPollTask); // run now, and again with a back-off until it clears its flag
//
// The loop takes ownership of every task handed to it, also when the post fails (a stopped loop):
// the task is then deleted at once, unrun. Subclasses decide when the thread runs
// (CMessageLoopForNotify, CMessageLoopWorkThread).
//
// Thread rules: PostTask and PostDelayTask may be called from any thread, also from inside a task
// of the same loop. Tasks are run and deleted on the loop's thread; tasks still queued when the
// loop stops are deleted unrun on the stopping thread. No lock of the loop is held while a task
// runs or is deleted, so tasks may post, and task destructors may post.

#include <Base/BaseExport.h>
#include <Base/Task.h>

#include <memory>

namespace Base
{

namespace details
{
class CLoopCore;
struct CLoopCoreAccess;
} // namespace details

class BASE_EXPORT CMessageLoopBase
{
public:
    virtual ~CMessageLoopBase();
    CMessageLoopBase(const CMessageLoopBase&) = delete;
    CMessageLoopBase& operator=(const CMessageLoopBase&) = delete;

    // True when the task was queued; false when the loop is not running (the task is deleted).
    bool PostTask(CTask* pTask);
    bool PostDelayTask(CDelayTask* pTask);

protected:
    // szThreadName names the thread for debuggers (at most 15 characters are kept).
    explicit CMessageLoopBase(const char* szThreadName);

    // Starts the thread; false when it is already running or could not be started.
    bool StartLoop();
    // Stops the thread: the task in progress (if any) finishes, queued tasks are deleted unrun, and
    // on return nothing of this loop runs any more. Several threads may stop at once: each returns
    // once the thread has ended. When called from a task of this loop, the calling task is the last
    // one that runs; the thread is then joined by the next Start or by the destructor.
    void StopLoop();
    bool IsLoopRunning() const;

private:
    friend struct details::CLoopCoreAccess;
    std::shared_ptr<details::CLoopCore> m_pCore;
};

} // namespace Base
