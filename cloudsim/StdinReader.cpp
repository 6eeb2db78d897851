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
    QByteArray buffer;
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
        buffer.append(acChunk, static_cast<int>(iRead));
        int iEnd = 0;
        while ((iEnd = buffer.indexOf('\n')) >= 0)
        {
            const QString strLine = QString::fromUtf8(buffer.left(iEnd));
            buffer.remove(0, iEnd + 1);
            QMetaObject::invokeMethod(
                this, [this, strLine]() { emit SignalLine(strLine); }, Qt::QueuedConnection);
        }
    }
    if (!buffer.isEmpty())
    {
        const QString strLine = QString::fromUtf8(buffer);
        QMetaObject::invokeMethod(
            this, [this, strLine]() { emit SignalLine(strLine); }, Qt::QueuedConnection);
    }
    QMetaObject::invokeMethod(
        this, [this]() { emit SignalEnded(); }, Qt::QueuedConnection);
}
