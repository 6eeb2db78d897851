/*
 * Records what is logged under one log4cxx tag so that tests can inspect it. The constructor
 * attaches an appender to the tag's logger and the destructor detaches it; in between, log4cxx
 * hands events to append, which stores them as entries. A mutex guards the list, since events may
 * arrive on other threads than the one reading it.
 */
#include <Base/Log.h>
#include <Base/LogCapture.h>

#include <log4cxx/appenderskeleton.h>
#include <log4cxx/logger.h>
#include <log4cxx/spi/loggingevent.h>

#include <mutex>

namespace Base
{
namespace test
{

class CLogCapture::CAppender : public log4cxx::AppenderSkeleton
{
public:
    std::vector<Entry> Entries() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecEntries;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecEntries.clear();
    }

    void close() override {}
    bool requiresLayout() const override { return false; }

protected:
    void append(const log4cxx::spi::LoggingEventPtr& pEvent, log4cxx::helpers::Pool&) override
    {
        const log4cxx::spi::LocationInfo& location = pEvent->getLocationInformation();
        Entry entry;
        log4cxx::LogString strLevel;
        pEvent->getLevel()->toString(strLevel);
        entry.level = strLevel;
        entry.message = pEvent->getMessage();
        // The file name may be null, which must not reach a string, so it becomes empty text.
        entry.file = location.getFileName() ? location.getFileName() : "";
        entry.function = location.getMethodName();
        entry.line = location.getLineNumber();
        // Locked only once the entry is complete, so Entries and Clear wait for no more than the
        // push_back.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecEntries.push_back(std::move(entry));
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Entry> m_vecEntries;
};

CLogCapture::CLogCapture(const std::string& strTag)
    : m_strTag(strTag), m_pAppender(std::make_shared<CAppender>())
{
    // The log sets itself up on first use; doing it now keeps that set-up from dropping this
    // appender later.
    CSingleton<details::CLog>::Instance();
    log4cxx::Logger::getLogger(m_strTag)->addAppender(m_pAppender);
}

CLogCapture::~CLogCapture()
{
    // The logger shares ownership of the appender, so without this it would go on collecting after
    // the capture is gone.
    log4cxx::Logger::getLogger(m_strTag)->removeAppender(m_pAppender);
}

std::vector<CLogCapture::Entry> CLogCapture::Entries() const
{
    return m_pAppender->Entries();
}

void CLogCapture::Clear()
{
    m_pAppender->Clear();
}

} // namespace test
} // namespace Base
