/*
 * Copies the rows of an older SQLite database into an existing one and reports the outcome as a
 * bool plus an error text. ImportData first plans the copy from the target's tables and the
 * columns both files share, then checks the source's key file if there are credentials to carry
 * over, and only then changes the target, table by table, in one transaction. Credentials are
 * decoded with the source's key and encoded with the target's on the way. Helpers signal a refusal
 * by throwing CImportFailure, which ImportData turns into the stored message.
 */
#include <UiDataController/DBUpdate.h>

#include "DBFileSupport.h"
#include "ScopedTransaction.h"

#include <UiDataController/DBTemplate.h>

#include <Base/Encrypt.h>
#include <Sqlite3DO/SQLite3Conn.h>

#include <sqlite3.h>

#include <algorithm>
#include <variant>

namespace DatabaseUpdate
{

namespace
{

using UiDataController::CDBTableTemplate;
using UiDataController::CDBTemplate;
namespace detail = UiDataController::detail;

// TablesOfTarget fills in the name, the credential names and the single-row flag; ImportData adds
// the columns found in both files. vecColumns and vecCredential must grow together, because
// CopyTable uses one index for both.
struct CTableCopy
{
    std::string strName;
    std::vector<std::string> vecColumns;         // in the target's order, all present in the source
    std::vector<bool> vecCredential;             // per column of vecColumns: re-encrypted on the way
    std::vector<std::string> vecCredentialNames; // the template's credential columns
    bool bSingleRow = false;
};

// The two key files between which credentials move.
struct CKeys
{
    std::string strSource;
    std::string strTarget;
};

// Thrown inside ImportData with the text of the message.
struct CImportFailure
{
    std::string strMessage;
};

// "/data/a.db" gives "a.db"; a path without a slash comes back whole.
std::string FileName(const std::string& strPath)
{
    const size_t iSlash = strPath.find_last_of('/');
    return iSlash == std::string::npos ? strPath : strPath.substr(iSlash + 1);
}

// Turns a failed open into a CImportFailure that names the file's role, so the last catch of
// ImportData handles it like the other refusals.
void OpenOrFail(Sqlite3DO::CSQLite3Conn& conn, const std::string& strPath, const std::string& strRole)
{
    try
    {
        conn.Open(strPath, false, "");
    }
    catch (const Sqlite3DO::CSQlite3Error& error)
    {
        // SQLite keeps the primary result code in the low byte, so an extended code such as 26 +
        // 256 = 282 would still compare equal to SQLITE_NOTADB (26).
        if ((error.Code() & 0xff) == SQLITE_NOTADB)
            throw CImportFailure{"The " + strRole + " '" + strPath + "' is not an SQLite database"};
        throw CImportFailure{"The " + strRole + " '" + strPath + "' cannot be opened: " + error.what()};
    }
}

// The tables to copy: those of the target's template, or every table of the target.
std::vector<CTableCopy> TablesOfTarget(Sqlite3DO::CSQLite3Conn& target, const std::string& strTargetPath)
{
    std::vector<CTableCopy> vecTables;
    // Only a template marks credential columns and single-row tables. Without one, both stay unset
    // and the values are copied as they are.
    if (const CDBTemplate* pTemplate = UiDataController::FindDBTemplate(FileName(strTargetPath)))
    {
        for (const CDBTableTemplate& table : pTemplate->vecTables)
        {
            CTableCopy copy;
            copy.strName = table.strName;
            copy.bSingleRow = table.bSingleRow;
            for (const UiDataController::CDBColumnTemplate& column : table.vecColumns)
            {
                if (column.bCredential)
                    copy.vecCredentialNames.push_back(column.strName);
            }
            vecTables.push_back(std::move(copy));
        }
        return vecTables;
    }
    Sqlite3DO::CSQLite3Recordset rs;
    // An unescaped "_" in LIKE matches any one character. Escaped, it leaves out SQLite's own
    // tables such as sqlite_sequence but keeps one named sqliteXdata.
    target.Execute(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
        "ORDER BY name",
        rs);
    for (; !rs.IsEOF(); rs.Next())
    {
        CTableCopy copy;
        copy.strName = rs.GetString(0);
        vecTables.push_back(std::move(copy));
    }
    return vecTables;
}

// CopyTable puts the same list into its SELECT and its INSERT, so that result column i belongs to
// parameter i.
std::string ColumnList(const std::vector<std::string>& vecColumns)
{
    std::string strList;
    for (const std::string& strColumn : vecColumns)
        strList += (strList.empty() ? "" : ", ") + detail::QuoteIdentifier(strColumn);
    return strList;
}

// Only non-empty text counts: get_if gives null when the variant holds anything else, such as a
// NULL or a number.
bool HasValue(const Sqlite3DO::CSQLite3Value& value)
{
    const std::string* pText = std::get_if<std::string>(&value);
    return pText && !pText->empty();
}

// The stored credential under the source's key, encoded again under the target's.
void Reencrypt(Sqlite3DO::CSQLite3Value& value, const CKeys& keys, const std::string& strWhere)
{
    if (!HasValue(value))
        return; // no credential: nothing to carry over
    std::string strPlain;
    // A throw from here on leaves CopyTable in the middle of its table; the transaction in
    // ImportData is what brings the deleted rows back.
    if (!Base::Encrypt::AESBase64Decode(strPlain, std::get<std::string>(value), keys.strSource))
        throw CImportFailure{"The credential in " + strWhere + " does not decode with the key file '" +
                             keys.strSource + "'; is that the key of the installation it comes from?"};
    std::string strEncoded;
    const bool bEncoded = Base::Encrypt::Base64AndAESEncode(strEncoded, strPlain, keys.strTarget);
    std::fill(strPlain.begin(), strPlain.end(), '\0');
    if (!bEncoded)
        throw CImportFailure{"The credential in " + strWhere + " cannot be encrypted with the key file '" +
                             keys.strTarget + "'"};
    // The value is replaced only after both steps have succeeded.
    value = std::move(strEncoded);
}

// Replaces the table's rows with the source's. It deletes before it inserts, so it must run inside
// the caller's transaction.
void CopyTable(Sqlite3DO::CSQLite3Conn& source, Sqlite3DO::CSQLite3Conn& target, const CTableCopy& table,
               const CKeys& keys, const std::string& strSourcePath)
{
    const std::string strTable = detail::QuoteIdentifier(table.strName);
    const std::string strColumns = ColumnList(table.vecColumns);

    Sqlite3DO::CSQLite3Recordset rs;
    source.Execute("SELECT " + strColumns + " FROM " + strTable + (table.bSingleRow ? " LIMIT 1" : ""), rs);
    // A settings row is replaced only by a row: an older file without one keeps the current row.
    if (table.bSingleRow && rs.IsEOF())
        return;

    // Reached with an empty source only for ordinary tables: those end up empty, as in the source.
    target.Execute("DELETE FROM " + strTable);
    // Two columns give "VALUES (?, ?)". Target columns that the source lacks are not named, so new
    // rows get their defaults; a NOT NULL column without a default makes the insert fail and with
    // it the whole import.
    std::string strInsert = "INSERT INTO " + strTable + " (" + strColumns + ") VALUES (";
    for (size_t i = 0; i < table.vecColumns.size(); ++i)
        strInsert += i == 0 ? "?" : ", ?";
    strInsert += ")";

    // One parameter set serves all rows: each slot is overwritten before every insert.
    Sqlite3DO::CSQLite3Params params(table.vecColumns.size());
    // iRow counts from 1 in the order of the SELECT and serves only the error text; it is not the
    // rowid.
    for (size_t iRow = 1; !rs.IsEOF(); rs.Next(), ++iRow)
    {
        for (size_t i = 0; i < params.size(); ++i)
        {
            params[i] = rs.GetValue(static_cast<int>(i));
            if (table.vecCredential[i])
            {
                Reencrypt(params[i], keys,
                          "column " + table.vecColumns[i] + " of row " + std::to_string(iRow) + " of table " +
                              table.strName + " of '" + strSourcePath + "'");
            }
        }
        target.Execute(strInsert, params);
    }
}

// True when a credential column that is copied holds a value in the source.
bool SourceHoldsCredentials(Sqlite3DO::CSQLite3Conn& source, const std::vector<CTableCopy>& vecCopies)
{
    // Lets ImportData ask for a usable source key only when there is something to decode, so a
    // source without stored credentials needs no key file.
    for (const CTableCopy& table : vecCopies)
    {
        std::string strCondition;
        // Credential columns a and b give "a <> '' OR b <> ''", with the names quoted. A NULL
        // compares as NULL, not true, so it does not count as a value.
        for (size_t i = 0; i < table.vecColumns.size(); ++i)
        {
            if (table.vecCredential[i])
                strCondition += (strCondition.empty() ? "" : " OR ") +
                                detail::QuoteIdentifier(table.vecColumns[i]) + " <> ''";
        }
        // Without a credential column the WHERE below would be empty, which is not valid SQL.
        if (strCondition.empty())
            continue;
        Sqlite3DO::CSQLite3Recordset rs;
        // EXISTS yields exactly one row holding 0 or 1, so the value is read without an IsEOF
        // test.
        source.Execute("SELECT EXISTS (SELECT 1 FROM " + detail::QuoteIdentifier(table.strName) + " WHERE " +
                           strCondition + ")",
                       rs);
        if (rs.GetInt64(0) != 0)
            return true;
    }
    return false;
}

// The key is expected beside the database: "/old/a.db" gives "/old/credential.key", and a bare
// "a.db" gives "credential.key" in the working directory.
std::string DefaultSourceKeyFile(const std::string& strSourcePath)
{
    const size_t iSlash = strSourcePath.find_last_of('/');
    return (iSlash == std::string::npos ? std::string() : strSourcePath.substr(0, iSlash + 1)) +
           "credential.key";
}

} // namespace

CDBUpdate::CDBUpdate() = default;
CDBUpdate::~CDBUpdate() = default;

// Returns true only after the commit. The inner try blocks turn SQLite errors into CImportFailure
// with the stage at which they happened, and the outer catch stores the text and returns false.
bool CDBUpdate::ImportData(const std::string& strSourcePath, const std::string& strTargetPath,
                           const std::string& strSourceKeyFile)
{
    m_strLastErrorMsg.clear();
    const std::string strWhat = "Import from '" + strSourcePath + "' into '" + strTargetPath + "'";
    try
    {
        // With one file on both sides, the DELETE in CopyTable would remove the very rows to be
        // copied.
        if (detail::IsSameFile(strSourcePath, strTargetPath))
            throw CImportFailure{strWhat + " refused: both are the same file"};
        if (!detail::PathExists(strSourcePath))
            throw CImportFailure{"The import source '" + strSourcePath + "' does not exist"};
        if (!detail::PathExists(strTargetPath))
            throw CImportFailure{"The import target '" + strTargetPath + "' does not exist"};

        Sqlite3DO::CSQLite3Conn source;
        OpenOrFail(source, strSourcePath, "import source");
        Sqlite3DO::CSQLite3Conn target;
        OpenOrFail(target, strTargetPath, "import target");

        std::vector<CTableCopy> vecCopies;
        try
        {
            // The returned vector lives until the loop ends, so its entries can be completed in
            // place and moved into vecCopies.
            for (CTableCopy& table : TablesOfTarget(target, strTargetPath))
            {
                const std::vector<std::string> vecSource = detail::ReadColumnNames(source, table.strName);
                const std::vector<std::string> vecTarget = detail::ReadColumnNames(target, table.strName);
                if (vecSource.empty() || vecTarget.empty())
                    continue; // a table the older file did not have yet keeps its rows
                // The outer loop runs over the target, which sets the order. Target (id, name,
                // port) and source (name, id, old) give id, name: port keeps its default and old
                // is dropped.
                for (const std::string& strColumn : vecTarget)
                {
                    for (const std::string& strSourceColumn : vecSource)
                    {
                        if (detail::SameIdentifier(strColumn, strSourceColumn))
                        {
                            table.vecColumns.push_back(strColumn);
                            bool bCredential = false;
                            for (const std::string& strName : table.vecCredentialNames)
                                bCredential = bCredential || detail::SameIdentifier(strName, strColumn);
                            table.vecCredential.push_back(bCredential);
                            // Stops at the first match, so a target column is listed once and
                            // vecCredential gets one entry for it.
                            break;
                        }
                    }
                }
                // A table present on both sides with nothing in common is refused rather than
                // skipped; its empty column list could not form a valid SELECT.
                if (table.vecColumns.empty())
                {
                    throw CImportFailure{"The import source '" + strSourcePath + "' has a table " +
                                         table.strName + " that shares no column with the target"};
                }
                vecCopies.push_back(std::move(table));
            }
        }
        catch (const Sqlite3DO::CSQlite3Error& error)
        {
            throw CImportFailure{strWhat + " failed reading the tables: " + error.what()};
        }
        // Without this test, an unrelated database would commit an empty transaction and be
        // reported as a successful import.
        if (vecCopies.empty())
        {
            throw CImportFailure{"The import source '" + strSourcePath + "' holds none of the tables of " +
                                 FileName(strTargetPath)};
        }

        // An empty strSourceKeyFile selects the key beside the source. The target's key comes from
        // Base::Encrypt, wherever the target file lies.
        CKeys keys{strSourceKeyFile.empty() ? DefaultSourceKeyFile(strSourcePath) : strSourceKeyFile,
                   Base::Encrypt::KeyFilePath()};
        try
        {
            // Done before the transaction starts, so an unusable key file is reported before any
            // row of the target is touched.
            if (SourceHoldsCredentials(source, vecCopies))
            {
                const Base::Encrypt::CKeyFileStatus status = Base::Encrypt::CheckKeyFile(keys.strSource);
                // The older installation's key is only read: its mode is that installation's matter.
                if (status.eState != Base::Encrypt::EKeyFileState::kUsable &&
                    status.eState != Base::Encrypt::EKeyFileState::kOpenToOthers)
                {
                    throw CImportFailure{
                        "The import source '" + strSourcePath +
                        "' holds credentials, but they cannot be decoded: " + status.strProblem};
                }
            }
        }
        catch (const Sqlite3DO::CSQlite3Error& error)
        {
            throw CImportFailure{strWhat + " failed reading the credentials: " + error.what()};
        }

        // One transaction: the target gets all of the older data or keeps all of its own.
        std::string strTable;
        try
        {
            // Declared inside the try, so that a throw destroys it, uncommitted, before the
            // message is made and while the target connection is still open.
            detail::CScopedTransaction transaction(target);
            for (const CTableCopy& table : vecCopies)
            {
                strTable = table.strName;
                CopyTable(source, target, table, keys, strSourcePath);
            }
            // From here on an error belongs to the commit, and the message must not blame the last
            // table copied.
            strTable.clear();
            transaction.Commit();
        }
        catch (const Sqlite3DO::CSQlite3Error& error)
        {
            throw CImportFailure{strWhat + " failed" + (strTable.empty() ? "" : " at table " + strTable) +
                                 ": " + error.what()};
        }
    }
    catch (const CImportFailure& failure)
    {
        m_strLastErrorMsg = QString::fromStdString(failure.strMessage);
        return false;
    }
    return true;
}

} // namespace DatabaseUpdate
