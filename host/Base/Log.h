#pragma once
// CLog is the host log: every component writes its errors here under a tag of its own ("vbk" for
// the plug-in), with the source location of the call.
//
//   Base::CSingleton<Base::details::CLog>::Instance()->Error("vbk", strMessage, LOG4CXX_LOCATION);
//
// Each tag is a log4cxx logger of that name. The message is data, never a format: whatever it holds
// is written as it is, cut to kMaxLogMessage bytes (at a UTF-8 character boundary). Where the log
// goes is decided by Configure (a log4cxx properties file); when it was never called, or the file
// is missing or empty, entries go to the console (standard error).
//
// There is one per process (Instance() is defined inside libBase.so).
//
// Thread rules: all operations may be called from any thread. Configure replaces the whole log
// set-up, so the host calls it once at start, before other threads log.

#include <Base/BaseExport.h>
#include <Base/Singleton.h>

#include <log4cxx/spi/location/locationinfo.h>

#include <cstddef>
#include <string>

namespace Base
{

// Longest message that reaches the log, in bytes.
constexpr std::size_t kMaxLogMessage = 4095;

namespace details
{

class BASE_EXPORT CLog
{
public:
    ~CLog();

    void Error(const std::string& strTag, const std::string& strMessage,
               const log4cxx::spi::LocationInfo& location);
    void Fatal(const std::string& strTag, const std::string& strMessage,
               const log4cxx::spi::LocationInfo& location);
    void Info(const std::string& strTag, const std::string& strMessage,
              const log4cxx::spi::LocationInfo& location);

    // Reads the log set-up from a log4cxx properties file; an empty name or a missing or empty file
    // gives the console set-up.
    static void Configure(const std::string& strPropertiesFile);

private:
    friend class CSingleton<CLog>;
    CLog();
};

} // namespace details

template <> BASE_EXPORT details::CLog* CSingleton<details::CLog>::Instance();

} // namespace Base
