/*
 * Sends tagged messages to log4cxx, at error, fatal or info level, cutting overlong ones first.
 * The singleton creates its CLog on first use, and that constructor sets up console output unless
 * a configuration is already in place. Configure can replace the setup at any later time; both
 * paths share one mutex and one flag.
 */
#include <Base/Log.h>

#include "LogText.h"

#include <log4cxx/consoleappender.h>
#include <log4cxx/logger.h>
#include <log4cxx/logmanager.h>
#include <log4cxx/patternlayout.h>
#include <log4cxx/propertyconfigurator.h>

#include <sys/stat.h>

#include <atomic>
#include <mutex>

namespace Base
{
namespace details
{

namespace
{

std::mutex g_configMutex;
bool g_bConfigured = false;

void ConfigureConsoleLocked()
{
    // Drops the appenders added before; without this a second configuration would print each
    // message twice.
    log4cxx::LogManager::resetConfiguration();
    auto pLayout =
        std::make_shared<log4cxx::PatternLayout>(LOG4CXX_STR("%d{ISO8601} %-5p [%c] %m (%F:%L)%n"));
    auto pAppender =
        std::make_shared<log4cxx::ConsoleAppender>(pLayout, log4cxx::ConsoleAppender::getSystemErr());
    log4cxx::LoggerPtr pRoot = log4cxx::Logger::getRootLogger();
    pRoot->addAppender(pAppender);
    pRoot->setLevel(log4cxx::Level::getInfo());
}

void EnsureConfigured()
{
    std::lock_guard<std::mutex> lock(g_configMutex);
    if (g_bConfigured)
        return;
    ConfigureConsoleLocked();
    g_bConfigured = true;
}

// An empty path, a missing or empty file and a directory all give false, which makes Configure
// fall back to the console.
bool IsNonEmptyFile(const std::string& strPath)
{
    struct stat info;
    return !strPath.empty() && ::stat(strPath.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_size > 0;
}

void Write(const log4cxx::LevelPtr& pLevel, const std::string& strTag, const std::string& strMessage,
           const log4cxx::spi::LocationInfo& location)
{
    log4cxx::LoggerPtr pLogger = log4cxx::Logger::getLogger(strTag);
    // Tested before the message is cut, so a disabled level costs no copy. forcedLog then skips
    // this test.
    if (!pLogger->isEnabledFor(pLevel))
        return;
    if (strMessage.size() <= kMaxLogMessage)
    {
        pLogger->forcedLog(pLevel, strMessage, location);
        return;
    }
    // One byte past the limit is enough for the cut to see where the last character ends.
    std::string strCut(strMessage, 0, kMaxLogMessage + 1);
    CutToLogLength(strCut, kMaxLogMessage);
    pLogger->forcedLog(pLevel, strCut, location);
}

std::atomic<CLog*> g_pLog{nullptr};
std::mutex g_logMutex;

} // namespace

CLog::CLog()
{
    EnsureConfigured();
}

CLog::~CLog() = default;

void CLog::Error(const std::string& strTag, const std::string& strMessage,
                 const log4cxx::spi::LocationInfo& location)
{
    Write(log4cxx::Level::getError(), strTag, strMessage, location);
}

void CLog::Fatal(const std::string& strTag, const std::string& strMessage,
                 const log4cxx::spi::LocationInfo& location)
{
    Write(log4cxx::Level::getFatal(), strTag, strMessage, location);
}

void CLog::Info(const std::string& strTag, const std::string& strMessage,
                const log4cxx::spi::LocationInfo& location)
{
    Write(log4cxx::Level::getInfo(), strTag, strMessage, location);
}

// Replaces the whole configuration, including the console default that the constructor may have
// installed.
void CLog::Configure(const std::string& strPropertiesFile)
{
    std::lock_guard<std::mutex> lock(g_configMutex);
    if (IsNonEmptyFile(strPropertiesFile))
    {
        log4cxx::LogManager::resetConfiguration();
        log4cxx::PropertyConfigurator::configure(log4cxx::File(strPropertiesFile));
    }
    else
    {
        ConfigureConsoleLocked();
    }
    g_bConfigured = true;
}

} // namespace details

// Never destroyed: code that runs during exit may still log.
template <> details::CLog* CSingleton<details::CLog>::Instance()
{
    // Acquire pairs with the release store below, so a thread that sees the pointer also sees the
    // finished CLog.
    details::CLog* pLog = details::g_pLog.load(std::memory_order_acquire);
    if (pLog)
        return pLog;
    std::lock_guard<std::mutex> lock(details::g_logMutex);
    // Looked at again under the lock, because another thread may have created the log since the
    // first load. The mutex already orders this access, so relaxed is enough.
    pLog = details::g_pLog.load(std::memory_order_relaxed);
    if (!pLog)
    {
        pLog = new details::CLog();
        details::g_pLog.store(pLog, std::memory_order_release);
    }
    return pLog;
}

} // namespace Base
