/*
 * Start() sets up the pipe and its notifier before it installs the handlers, so a caught signal
 * always finds a pipe to write to. Handle() passes the signal number on as one byte, and the event
 * loop later calls OnReadable(), which emits it. The pipe is static because a signal handler gets
 * no object.
 */
#include "TerminationWatcher.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

int CTerminationWatcher::s_aiPipe[2] = {-1, -1};

CTerminationWatcher::CTerminationWatcher(QObject* pParent) : QObject(pParent) {}

CTerminationWatcher::~CTerminationWatcher()
{
    // Default handling returns first, so no late signal makes Handle() write to a closed
    // descriptor.
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    m_pNotifier.reset();
    for (int& iFd : s_aiPipe)
    {
        if (iFd >= 0)
            close(iFd);
        iFd = -1;
    }
}

bool CTerminationWatcher::Start(QString* pError)
{
    // Non-blocking, so a full pipe cannot hang the handler.
    if (pipe2(s_aiPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        *pError = QStringLiteral("cannot make a pipe: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    m_pNotifier = std::make_unique<QSocketNotifier>(s_aiPipe[0], QSocketNotifier::Read);
    connect(m_pNotifier.get(), &QSocketNotifier::activated, this, &CTerminationWatcher::OnReadable);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = &CTerminationWatcher::Handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    return true;
}

void CTerminationWatcher::Handle(int iSignal)
{
    // write() may overwrite the errno that the interrupted code is about to read.
    const int iSavedErrno = errno;
    const unsigned char uSignal = static_cast<unsigned char>(iSignal);
    [[maybe_unused]] const ssize_t iIgnored = write(s_aiPipe[1], &uSignal, 1);
    errno = iSavedErrno;
}

void CTerminationWatcher::OnReadable()
{
    unsigned char uSignal = 0;
    if (read(s_aiPipe[0], &uSignal, 1) == 1)
        emit SignalTerminate(uSignal);
}
