#include "StdinReader.h"

#include <QByteArray>
#include <QMetaObject>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

CStdinReader::CStdinReader(QObject* pParent) : QObject(pParent) {}

CStdinReader::~CStdinReader()
{
    Stop();
}

bool CStdinReader::Start(QString* pError)
{
    if (pipe(m_aiWakePipe) != 0)
    {
        *pError = QStringLiteral("cannot make a pipe: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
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
    for (int& iFd : m_aiWakePipe)
    {
        if (iFd >= 0)
            close(iFd);
        iFd = -1;
    }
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
                PostLineTooLong();
            else
                PostLine(pending.constData(), pending.size());
            pending.clear();
            bSkipping = false;
            pBegin = pNewline + 1;
        }
    }
    if (bSkipping)
        PostLineTooLong();
    else if (!pending.isEmpty())
        PostLine(pending.constData(), pending.size());
    QMetaObject::invokeMethod(
        this, [this]() { emit SignalEnded(); }, Qt::QueuedConnection);
}

void CStdinReader::PostLine(const char* pData, int iSize)
{
    const QString strLine = QString::fromUtf8(pData, iSize);
    QMetaObject::invokeMethod(
        this, [this, strLine]() { emit SignalLine(strLine); }, Qt::QueuedConnection);
}

void CStdinReader::PostLineTooLong()
{
    QMetaObject::invokeMethod(
        this, [this]() { emit SignalLineTooLong(); }, Qt::QueuedConnection);
}
