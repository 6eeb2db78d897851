#include "TerminationSignal.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace NolvekHost
{

namespace
{

// The pipe's ends; a signal handler may reach only plain data like these.
int g_aiPipe[2] = {-1, -1};

void OnSignal(int iSignal)
{
    const unsigned char cSignal = static_cast<unsigned char>(iSignal);
    // Nothing can be done about a full pipe here: one byte already waiting says the same.
    [[maybe_unused]] const ssize_t iWritten = ::write(g_aiPipe[1], &cSignal, 1);
}

} // namespace

CTerminationSignal::CTerminationSignal(QObject* pParent) : QObject(pParent)
{
    if (::pipe2(g_aiPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        g_aiPipe[0] = g_aiPipe[1] = -1;
        return;
    }
    struct sigaction action = {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &m_oldInterrupt);
    ::sigaction(SIGTERM, &action, &m_oldTerminate);

    m_pNotifier = new QSocketNotifier(g_aiPipe[0], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CTerminationSignal::OnReadable);
}

CTerminationSignal::~CTerminationSignal()
{
    if (!m_pNotifier)
        return;
    ::sigaction(SIGINT, &m_oldInterrupt, nullptr);
    ::sigaction(SIGTERM, &m_oldTerminate, nullptr);
    delete m_pNotifier;
    ::close(g_aiPipe[0]);
    ::close(g_aiPipe[1]);
    g_aiPipe[0] = g_aiPipe[1] = -1;
}

void CTerminationSignal::OnReadable()
{
    unsigned char cSignal = 0;
    while (::read(g_aiPipe[0], &cSignal, 1) == 1)
        emit SignalTerminate(cSignal);
}

} // namespace NolvekHost
