#include "ThreadWaker.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace NolvekHost
{

CThreadWaker::CThreadWaker(QObject* pParent) : QObject(pParent)
{
    if (::pipe2(m_aiPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        m_aiPipe[0] = m_aiPipe[1] = -1;
        return;
    }
    m_pNotifier = new QSocketNotifier(m_aiPipe[0], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CThreadWaker::OnReadable);
}

CThreadWaker::~CThreadWaker()
{
    delete m_pNotifier;
    for (int iFd : m_aiPipe)
    {
        if (iFd >= 0)
            ::close(iFd);
    }
}

void CThreadWaker::Wake()
{
    if (m_aiPipe[1] < 0)
        return;
    const char c = 1;
    // A full pipe holds wakes enough: the reader serves everything once it runs.
    [[maybe_unused]] const ssize_t iWritten = ::write(m_aiPipe[1], &c, 1);
}

void CThreadWaker::OnReadable()
{
    // Every byte there, so that a burst of wakes is served once.
    char aBuffer[64];
    while (::read(m_aiPipe[0], aBuffer, sizeof aBuffer) > 0)
    {
    }
    emit SignalWoken();
}

} // namespace NolvekHost
