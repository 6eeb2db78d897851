#pragma once
// CSQlite3Error is the one exception type of the database library: every failure of a
// connection (not open, a statement that does not prepare or step, a refused transaction call)
// is thrown as this error, carrying SQLite's result code and a readable message.
//
// Thread rules: an immutable value; copy it freely between threads.

#include <Sqlite3DO/Sqlite3DOExport.h>

#include <stdexcept>
#include <string>

namespace Sqlite3DO
{

class SQLITE3DO_EXPORT CSQlite3Error : public std::runtime_error
{
public:
    CSQlite3Error(int iCode, const std::string& strMessage);
    ~CSQlite3Error() override;

    // SQLite's (extended) result code, for example SQLITE_CONSTRAINT_PRIMARYKEY.
    int Code() const { return m_iCode; }

private:
    int m_iCode;
};

} // namespace Sqlite3DO
