#pragma once
// COutputWriter is where every line the host prints goes: its answers to script commands, the
// lines for alarms, logs and progress that arrive on other threads meanwhile, and its diagnostics.
// A line, or a block of lines that belong together (a "list" answer), reaches standard output
// whole and at once, flushed, so that a script reading the host's output never sees two lines
// cut into each other, nor an answer split by an alarm.
//
//   COutputWriter writer;
//   writer.WriteLine(QStringLiteral("ok online"));
//   writer.WriteLines({QStringLiteral("panel 1 AB12CD34 Home online"), QStringLiteral("ok")});
//   writer.WriteError(QStringLiteral("cannot read the script")); // "nolvek-host: ..." on stderr
//
// A line break or carriage return inside a line is written as a space: one line stays one line.
//
// Thread rules: every operation may be called from any thread; one writes at a time. Writing may
// block while the reader of standard output does not read.

#include <QString>
#include <QStringList>

#include <mutex>

namespace NolvekHost
{

class COutputWriter
{
public:
    COutputWriter() = default;
    COutputWriter(const COutputWriter&) = delete;
    COutputWriter& operator=(const COutputWriter&) = delete;

    void WriteLine(const QString& strLine);
    void WriteLines(const QStringList& listLines);
    // On standard error, after what standard output holds.
    void WriteError(const QString& strLine);

private:
    std::mutex m_mutex;
};

} // namespace NolvekHost
