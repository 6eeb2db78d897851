#pragma once
// CUiThreadCalls runs work on the user-interface thread for another thread and waits for it: a
// script thread that operates the management page (a widget may only be touched on its own
// thread) hands the operation here and gets its answer back. The work is queued under a lock of
// this object and the thread is woken through a CThreadWaker, so that the hand-over is one the
// thread sanitizer can follow (Qt's own queue between threads is not, in an uninstrumented Qt).
//
//   CUiThreadCalls calls;                                   // on the user-interface thread
//   ...script thread:
//   QString strAnswer;
//   if (!calls.Call([&] { strAnswer = driver.Execute(command); }))
//       strAnswer = QStringLiteral("error cancelled");
//
// The work runs from whatever event loop the user-interface thread runs then: the main loop, a
// dialog's, or the loop in which the host waits for the script at shutdown. It may itself run a
// nested loop (open a modal dialog). Calls run one after the other, in the order they came.
//
// Thread rules: construct and destroy on the user-interface thread, after every caller is done;
// Call from any other thread (a call from the user-interface thread itself runs at once); Cancel
// from any thread: calls that have not started are refused (Call answers false), now and later;
// one that runs is let finish.

#include "ThreadWaker.h"

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace NolvekHost
{

class CUiThreadCalls : public QObject
{
    Q_OBJECT

public:
    explicit CUiThreadCalls(QObject* pParent = nullptr);
    ~CUiThreadCalls() override;

    // True once fnWork ran; false when the calls were cancelled before it started.
    bool Call(std::function<void()> fnWork);
    void Cancel();

private slots:
    void Serve();

private:
    struct SCall
    {
        std::function<void()> fnWork;
        bool bDone = false;
        bool bRefused = false;
    };

    CThreadWaker m_waker;
    std::mutex m_mutex;
    std::condition_variable m_cvDone;
    std::deque<std::shared_ptr<SCall>> m_queue;
    bool m_bCancelled = false;
};

} // namespace NolvekHost
