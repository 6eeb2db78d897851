/*
 * Turns each text into one line of bytes in the local encoding and writes it under a mutex that
 * both output streams share.
 */
#include "OutputWriter.h"

#include <cstdio>

namespace NolvekHost
{

namespace
{

QByteArray OneLine(const QString& strLine)
{
    QByteArray line = strLine.toLocal8Bit();
    // Each character is replaced by itself, so a CR LF pair becomes two spaces.
    line.replace('\n', ' ').replace('\r', ' ');
    line.append('\n');
    return line;
}

} // namespace

void COutputWriter::WriteLine(const QString& strLine)
{
    WriteLines(QStringList{strLine});
}

void COutputWriter::WriteLines(const QStringList& listLines)
{
    QByteArray block;
    for (const QString& strLine : listLines)
        block += OneLine(strLine);
    // The block is complete before the lock is taken, so other threads wait only for the writing.
    std::lock_guard<std::mutex> lock(m_mutex);
    std::fwrite(block.constData(), 1, static_cast<size_t>(block.size()), stdout);
    std::fflush(stdout);
}

void COutputWriter::WriteError(const QString& strLine)
{
    const QByteArray line = OneLine(QStringLiteral("nolvek-host: ") + strLine);
    std::lock_guard<std::mutex> lock(m_mutex);
    std::fflush(stdout);
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace NolvekHost
