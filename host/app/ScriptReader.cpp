/*
 * Splits a script, from a file or standard input, into lines, and lets a blocked read be ended
 * from another thread. Open picks the descriptor; ReadLine then takes lines out of a byte buffer
 * and calls Fill for one more chunk whenever the buffer holds no line feed. Fill waits on the
 * script and on a wake-up pipe together, so Stop can end a wait that has no time limit. End of
 * input and read failures are remembered, and bytes already buffered are still handed out before
 * either is reported.
 */
#include "ScriptReader.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NolvekHost
{

CScriptReader::CScriptReader()
{
    // Non-blocking, so that Stop can't hang on a full pipe; -1 in both ends marks the failure for
    // Open to report.
    if (::pipe2(m_aiWake, O_CLOEXEC | O_NONBLOCK) != 0)
        m_aiWake[0] = m_aiWake[1] = -1;
}

CScriptReader::~CScriptReader()
{
    if (m_bOwnFd && m_iFd >= 0)
        ::close(m_iFd);
    for (int iFd : m_aiWake)
    {
        if (iFd >= 0)
            ::close(iFd);
    }
}

bool CScriptReader::Open(const QString& strPath, QString& strError)
{
    if (m_aiWake[0] < 0)
    {
        strError = QStringLiteral("cannot make the script reader's wake-up pipe: %1")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (strPath.isEmpty())
    {
        m_iFd = STDIN_FILENO;
        // Standard input is borrowed: the destructor leaves it open.
        m_bOwnFd = false;
        return true;
    }
    const int iFd = ::open(QFile::encodeName(strPath).constData(), O_RDONLY | O_CLOEXEC);
    if (iFd < 0)
    {
        strError = QStringLiteral("cannot read the script %1: %2")
                       .arg(strPath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // A folder opens but does not read; say so now rather than at the first line.
    struct stat info = {};
    if (::fstat(iFd, &info) != 0 || S_ISDIR(info.st_mode))
    {
        strError = QStringLiteral("cannot read the script %1: it is a folder").arg(strPath);
        ::close(iFd);
        return false;
    }
    m_iFd = iFd;
    m_bOwnFd = true;
    return true;
}

bool CScriptReader::Fill()
{
    if (m_bEnd || m_bFailed || m_iFd < 0)
        return false;
    for (;;)
    {
        if (m_bStopped.load())
            return false;
        pollfd aPoll[2] = {{m_iFd, POLLIN, 0}, {m_aiWake[0], POLLIN, 0}};
        if (::poll(aPoll, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            m_bFailed = true;
            return false;
        }
        // Looked at before the script, so a stop wins over input that is ready too. The byte is
        // left in the pipe, which makes later polls return at once as well.
        if (aPoll[1].revents != 0)
            return false;
        if (aPoll[0].revents == 0)
            continue;
        char aBuffer[16384];
        const ssize_t iRead = ::read(m_iFd, aBuffer, sizeof aBuffer);
        if (iRead < 0)
        {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            m_bFailed = true;
            return false;
        }
        if (iRead == 0)
        {
            m_bEnd = true;
            return false;
        }
        m_buffer.append(aBuffer, static_cast<int>(iRead));
        return true;
    }
}

CScriptReader::ERead CScriptReader::ReadLine(QString& strLine)
{
    strLine.clear();
    for (;;)
    {
        if (m_bStopped.load())
            return ERead::kStopped;
        const int iEnd = m_buffer.indexOf('\n');
        if (iEnd >= 0)
        {
            QByteArray line = m_buffer.left(iEnd);
            // Takes the line feed along: with "ab\ncd", iEnd is 2, "ab" is the line, three bytes
            // go and "cd" stays for the next call.
            m_buffer.remove(0, iEnd + 1);
            // This is the tail of an overlong line whose start was dropped; the whole line gives a
            // single kTooLong.
            if (m_bSkipping)
            {
                m_bSkipping = false;
                return ERead::kTooLong;
            }
            if (line.size() > kMaxLineBytes)
                return ERead::kTooLong;
            if (line.endsWith('\r'))
                line.chop(1);
            strLine = QString::fromUtf8(line);
            return ERead::kLine;
        }
        // Keeps memory bounded when no line feed comes; while skipping, later chunks are dropped
        // here too.
        if (m_buffer.size() > kMaxLineBytes)
        {
            // Only the fact that the line was too long is kept.
            m_buffer.clear();
            m_bSkipping = true;
        }
        if (!Fill())
        {
            // Checked first, or a stop would pass off a half-read line as the last one.
            if (m_bStopped.load())
                return ERead::kStopped;
            if (m_bSkipping)
            {
                m_bSkipping = false;
                m_buffer.clear();
                return ERead::kTooLong;
            }
            if (!m_buffer.isEmpty())
            {
                // The last line, without its line feed.
                QByteArray line;
                line.swap(m_buffer);
                if (line.size() > kMaxLineBytes)
                    return ERead::kTooLong;
                if (line.endsWith('\r'))
                    line.chop(1);
                strLine = QString::fromUtf8(line);
                return ERead::kLine;
            }
            return m_bFailed ? ERead::kFailed : ERead::kEnd;
        }
    }
}

void CScriptReader::Stop()
{
    // Set before the wake-up byte, so a reader woken by it finds the flag already true.
    m_bStopped.store(true);
    if (m_aiWake[1] >= 0)
    {
        const char c = 1;
        // Full pipe: a wake-up is pending already.
        [[maybe_unused]] const ssize_t iWritten = ::write(m_aiWake[1], &c, 1);
    }
}

} // namespace NolvekHost
