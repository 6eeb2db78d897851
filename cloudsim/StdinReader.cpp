#include "StdinReader.h"

#include <QByteArray>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{
void ClosePipe(int (&aiPipe)[2])
{
    for (int& iFd : aiPipe)
    {
        if (iFd >= 0)
            close(iFd);
        iFd = -1;
    }
}
} // namespace

CStdinReader::CStdinReader(QObject* pParent) : QObject(pParent) {}

CStdinReader::~CStdinReader()
{
    Stop();
}

bool CStdinReader::Start(QString* pError)
{
    if (pipe(m_aiWakePipe) != 0 || pipe2(m_aiNotifyPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        *pError = QStringLiteral("cannot make a pipe: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        ClosePipe(m_aiWakePipe);
        ClosePipe(m_aiNotifyPipe);
        return false;
    }
    m_pNotifier = std::make_unique<QSocketNotifier>(m_aiNotifyPipe[0], QSocketNotifier::Read);
    connect(m_pNotifier.get(), &QSocketNotifier::activated, this, &CStdinReader::OnNotified);
    m_thread = std::thread(&CStdinReader::Run, this);
    return true;
}

void CStdinReader::Stop()
{
    if (m_thread.joinable())
    {
        const char cWake = 'x';
        while (write(m_aiWakePipe[1], &cWake, 1) < 0 && errno == EINTR)
        {
        }
        m_thread.join();
    }
    m_pNotifier.reset();
    ClosePipe(m_aiWakePipe);
    ClosePipe(m_aiNotifyPipe);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
}

void CStdinReader::Run()
{
    // The start of a line not yet ended, never more than kMaxLineBytes; after a line that grew
    // too long, bSkipping drops everything up to its newline.
    QByteArray pending;
    bool bSkipping = false;
    char acChunk[4096];
    for (;;)
    {
        pollfd aFds[2] = {{STDIN_FILENO, POLLIN, 0}, {m_aiWakePipe[0], POLLIN, 0}};
        if (poll(aFds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        if (aFds[1].revents != 0)
            return; // stopping: nobody listens for the end any more
        if (aFds[0].revents == 0)
            continue;
        const ssize_t iRead = read(STDIN_FILENO, acChunk, sizeof acChunk);
        if (iRead < 0 && errno == EINTR)
            continue;
        if (iRead <= 0)
            break;

        // Only the chunk is searched: what is pending holds no newline.
        const char* pBegin = acChunk;
        const char* const pEnd = acChunk + iRead;
        while (pBegin < pEnd)
        {
            const char* pNewline = static_cast<const char*>(std::memchr(pBegin, '\n', pEnd - pBegin));
            const char* pStop = pNewline ? pNewline : pEnd;
            const int iPart = static_cast<int>(pStop - pBegin);
            if (!bSkipping && pending.size() + iPart > kMaxLineBytes)
            {
                bSkipping = true;
                pending.clear();
            }
            if (!bSkipping)
                pending.append(pBegin, iPart);
            if (!pNewline)
                break;
            if (bSkipping)
                Queue(Item{true, {}});
            else
                PostLine(pending.constData(), pending.size());
            pending.clear();
            bSkipping = false;
            pBegin = pNewline + 1;
        }
    }
    if (bSkipping)
        Queue(Item{true, {}});
    else if (!pending.isEmpty())
        PostLine(pending.constData(), pending.size());
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bEnded = true;
    NotifyLocked();
}

void CStdinReader::PostLine(const char* pData, int iSize)
{
    Queue(Item{false, QString::fromUtf8(pData, iSize)});
}

void CStdinReader::Queue(Item item)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(std::move(item));
    NotifyLocked();
}

// The byte is written under the mutex, and the owner clears m_bNotifyPending under it after
// reading the pipe: so no wake-up is missed, and at most one byte waits in the pipe (a full pipe
// could never block the reader).
void CStdinReader::NotifyLocked()
{
    if (m_bNotifyPending)
        return;
    m_bNotifyPending = true;
    const char cNotify = 'n';
    while (write(m_aiNotifyPipe[1], &cNotify, 1) < 0 && errno == EINTR)
    {
    }
}

void CStdinReader::OnNotified()
{
    char acBytes[16];
    while (read(m_aiNotifyPipe[0], acBytes, sizeof acBytes) > 0)
    {
    }
    std::deque<Item> queue;
    bool bEnded = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        queue.swap(m_queue);
        bEnded = m_bEnded;
        m_bNotifyPending = false;
    }
    for (const Item& item : queue)
    {
        if (item.bTooLong)
            emit SignalLineTooLong();
        else
            emit SignalLine(item.strLine);
    }
    if (bEnded && !m_bEndedDelivered)
    {
        m_bEndedDelivered = true;
        emit SignalEnded();
    }
}
