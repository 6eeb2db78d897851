#pragma once
// CNewDatabaseFile makes a database file from its template out of sight and then puts it in place,
// so that a crash, a full disk or a failed import never leaves a file at the real path that looks
// like a database but lacks tables or rows (the next start would take it as present and never
// import again).
//
//   CNewDatabaseFile file(strPath);
//   if (!file.Build(db, strError)) ...;
//   ...fill file.TempPath()...
//   switch (file.Place(strError)) ...
//
// The file is built in a fresh folder beside its place, under its own name, so that whatever
// recognises a database by its file name (the import picks the template that way) still does.
// Place() links it into place: link() never replaces, so a file that another process made at the
// path meanwhile is left exactly as it is. Whatever is left of the temporary goes with the object.
//
// Thread rules: one thread at a time; every call uses its own connection.

#include <UiDataController/DBTemplate.h>

#include <string>

namespace UiDataController
{
namespace detail
{

enum class ECreateResult
{
    Created,  // the file is in place
    Existing, // someone else made the file meanwhile; it was left alone
    Failed,   // strError says why; nothing is left behind
};

class CNewDatabaseFile
{
public:
    explicit CNewDatabaseFile(std::string strPath);
    ~CNewDatabaseFile();
    CNewDatabaseFile(const CNewDatabaseFile&) = delete;
    CNewDatabaseFile& operator=(const CNewDatabaseFile&) = delete;

    // Makes the temporary file with the template's tables, indexes and seed rows.
    bool Build(const CDBTemplate& db, std::string& strError);
    // The temporary file; empty before a successful Build.
    const std::string& TempPath() const { return m_strTempPath; }
    // Moves the built file to its place; the temporary is gone afterwards in every case.
    ECreateResult Place(std::string& strError);

private:
    void RemoveTemporary();

    std::string m_strPath;
    std::string m_strTempFolder;
    std::string m_strTempPath;
};

} // namespace detail
} // namespace UiDataController
