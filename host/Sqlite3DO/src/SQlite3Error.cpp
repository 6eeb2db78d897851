#include <Sqlite3DO/SQlite3Error.h>

namespace Sqlite3DO
{

CSQlite3Error::CSQlite3Error(int iCode, const std::string& strMessage)
    : std::runtime_error(strMessage), m_iCode(iCode)
{
}

// Out of line so that the type's identity (and its vtable) lives in this library only and a catch
// in another module matches it.
CSQlite3Error::~CSQlite3Error() = default;

} // namespace Sqlite3DO
