#pragma once
// CLogCapture records what is written to one tag's log for as long as it exists, so that tests can
// check the entries a piece of code writes.
//
//   Base::test::CLogCapture capture("vbk");
//   RunCodeUnderTest();
//   QCOMPARE(capture.Entries().size(), size_t(1));
//   QCOMPARE(capture.Entries()[0].level, std::string("FATAL"));
//
// It adds an in-memory appender to the tag's logger and removes it on destruction; what else the
// log does with the entries is unchanged. Entries of child loggers ("vbk.db") are recorded too.
//
// Thread rules: entries may be written from any thread while Entries() is read on another.
// Create and destroy it on one thread.

#include <memory>
#include <string>
#include <vector>

namespace Base
{
namespace test
{

class CLogCapture
{
public:
    struct Entry
    {
        std::string level; // "ERROR", "FATAL", "INFO", ...
        std::string message;
        std::string file;
        std::string function;
        int line = 0;
    };

    explicit CLogCapture(const std::string& strTag);
    ~CLogCapture();
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    // A copy of the entries recorded so far, in the order they were written.
    std::vector<Entry> Entries() const;
    void Clear();

private:
    class CAppender;
    std::string m_strTag;
    std::shared_ptr<CAppender> m_pAppender;
};

} // namespace test
} // namespace Base
