#pragma once
// CScriptReader reads a host script line by line, from a file or from standard input, on the
// script's own thread, and can be told to stop from another thread even while it waits for input
// that never comes (a terminal nobody types in, a pipe nobody writes to): the host's shutdown must
// not hang on a blocked read.
//
//   CScriptReader reader;
//   if (!reader.Open(strPath, strError)) // empty path: standard input
//       ...exit 4...
//   QString strLine;
//   while (reader.ReadLine(strLine) == CScriptReader::ERead::kLine) ...run it...
//   reader.Stop(); // on another thread: the ReadLine in progress answers kStopped
//
// Lines are UTF-8, ended by a line feed (a carriage return before it is dropped); the last line
// may lack it. A line longer than kMaxLineBytes is skipped up to its end and answered kTooLong, so
// that a runaway input costs bounded memory.
//
// Thread rules: Open, then ReadLine on one thread at a time; Stop from any thread, any time.

#include <QByteArray>
#include <QString>

#include <atomic>

namespace NolvekHost
{

class CScriptReader
{
public:
    enum class ERead
    {
        kLine,
        kTooLong,
        kEnd,
        kStopped,
        kFailed,
    };

    static constexpr int kMaxLineBytes = 65536;

    CScriptReader();
    ~CScriptReader();
    CScriptReader(const CScriptReader&) = delete;
    CScriptReader& operator=(const CScriptReader&) = delete;

    // strPath empty: standard input (not closed by the reader). False with a one-line reason.
    bool Open(const QString& strPath, QString& strError);
    // Blocks until a whole line, the end of the input, a failed read or Stop.
    ERead ReadLine(QString& strLine);
    void Stop();

private:
    // Reads what is there into m_buffer; false at the end, on a failure (m_bFailed) or a stop.
    bool Fill();

    int m_iFd = -1;
    bool m_bOwnFd = false;
    // Stop writes to [1]; ReadLine waits on [0] beside the input.
    int m_aiWake[2] = {-1, -1};
    QByteArray m_buffer;
    bool m_bEnd = false;
    bool m_bFailed = false;
    // Skipping the rest of a line that was too long.
    bool m_bSkipping = false;
    std::atomic<bool> m_bStopped{false};
};

} // namespace NolvekHost
