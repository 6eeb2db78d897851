#include <Sqlite3DO/SQLite3Conn.h>

#include <sqlite3.h>

#include <climits>
#include <list>
#include <string_view>
#include <unordered_map>

namespace Sqlite3DO
{

namespace
{

// Enough for every fixed statement text of the callers; texts beyond that (values pasted by a
// careless caller) push out the least recently used ones instead of growing without bound.
constexpr size_t kStatementCacheSize = 256;
constexpr int kBusyTimeoutMs = 5000;

std::string ErrorText(sqlite3* pDb, const char* szWhat, const std::string& strSql)
{
    std::string strText(szWhat);
    strText += ": ";
    strText += pDb ? sqlite3_errmsg(pDb) : "out of memory";
    if (!strSql.empty())
    {
        // The text holds no values (they are bound), so it is safe and useful to show.
        strText += " [";
        strText += strSql;
        strText += "]";
    }
    return strText;
}

} // namespace

class CSQLite3Conn::CImpl
{
public:
    explicit CImpl(sqlite3* pDb) : m_pDb(pDb) {}

    ~CImpl()
    {
        for (CEntry& entry : m_lstStatements)
            sqlite3_finalize(entry.pStmt);
        // Finalized above, so the close is immediate; an open transaction is rolled back.
        sqlite3_close_v2(m_pDb);
    }

    sqlite3* Db() const { return m_pDb; }

    // The prepared statement of strSql, from the cache or freshly prepared and cached.
    sqlite3_stmt* Acquire(const std::string& strSql)
    {
        auto it = m_mapStatements.find(std::string_view(strSql));
        if (it != m_mapStatements.end())
        {
            m_lstStatements.splice(m_lstStatements.begin(), m_lstStatements, it->second);
            ++m_stats.iReused;
            return it->second->pStmt;
        }

        sqlite3_stmt* pStmt = Prepare(strSql);
        if (m_lstStatements.size() >= kStatementCacheSize)
        {
            CEntry& oldest = m_lstStatements.back();
            m_mapStatements.erase(std::string_view(oldest.strSql));
            sqlite3_finalize(oldest.pStmt);
            m_lstStatements.pop_back();
        }
        m_lstStatements.push_front(CEntry{strSql, pStmt});
        m_mapStatements.emplace(std::string_view(m_lstStatements.front().strSql), m_lstStatements.begin());
        ++m_stats.iPrepared;
        return pStmt;
    }

    CStatementStats Stats() const
    {
        CStatementStats stats = m_stats;
        stats.iCached = m_lstStatements.size();
        return stats;
    }

    // Only the thread that called Begin() can see these: it holds the connection's mutex until
    // the transaction ends, so every other thread waits at the lock instead.
    // The levels of the open transaction; 0 when there is none.
    int m_iDepth = 0;
    // The open transaction can no longer be stored (see the header); only Rollback ends this.
    bool m_bFailed = false;
    // A query is handing a row to its caller, which must not run a statement meanwhile: the
    // statement might be the one that is stepping.
    bool m_bInRowCallback = false;

    // After an error inside a transaction: SQLite may have rolled it back by itself.
    void NoteFailure()
    {
        if (m_iDepth > 0 && sqlite3_get_autocommit(m_pDb))
            m_bFailed = true;
    }

    // Undoes the open transaction now, unless SQLite has done so already.
    void RollbackNow()
    {
        if (!sqlite3_get_autocommit(m_pDb))
            sqlite3_exec(m_pDb, "ROLLBACK", nullptr, nullptr, nullptr);
    }

private:
    struct CEntry
    {
        std::string strSql;
        sqlite3_stmt* pStmt;
    };

    sqlite3_stmt* Prepare(const std::string& strSql)
    {
        if (strSql.size() >= static_cast<size_t>(INT_MAX))
            throw CSQlite3Error(SQLITE_TOOBIG, "statement text too long");

        const char* szEnd = strSql.c_str() + strSql.size();
        const char* szTail = nullptr;
        sqlite3_stmt* pStmt = nullptr;
        // Passing the length with its terminator spares SQLite a copy of the text.
        int iRc = sqlite3_prepare_v3(m_pDb, strSql.c_str(), static_cast<int>(strSql.size() + 1),
                                     SQLITE_PREPARE_PERSISTENT, &pStmt, &szTail);
        if (iRc != SQLITE_OK)
            throw CSQlite3Error(iRc, ErrorText(m_pDb, "cannot prepare statement", strSql));
        if (!pStmt)
            throw CSQlite3Error(SQLITE_MISUSE, "the text holds no statement [" + strSql + "]");

        // Whatever follows the first statement may only be blanks, comments or semicolons: SQLite
        // answers no statement for those. Anything else is a second statement and is refused.
        while (szTail && szTail < szEnd)
        {
            sqlite3_stmt* pNext = nullptr;
            const char* szNextTail = nullptr;
            iRc = sqlite3_prepare_v2(m_pDb, szTail, static_cast<int>(szEnd - szTail), &pNext, &szNextTail);
            if (iRc != SQLITE_OK || pNext)
            {
                sqlite3_finalize(pNext);
                sqlite3_finalize(pStmt);
                throw CSQlite3Error(iRc == SQLITE_OK ? SQLITE_MISUSE : iRc,
                                    "the text holds more than one statement [" + strSql + "]");
            }
            if (szNextTail == szTail)
                break;
            szTail = szNextTail;
        }
        return pStmt;
    }

    sqlite3* m_pDb;
    // Most recently used first; the map's keys point into the list's strings, which never move.
    std::list<CEntry> m_lstStatements;
    std::unordered_map<std::string_view, std::list<CEntry>::iterator> m_mapStatements;
    CStatementStats m_stats;
};

namespace
{

// Leaves a cached statement ready for its next use whatever way the execution ends.
class CStatementReset
{
public:
    explicit CStatementReset(sqlite3_stmt* pStmt) : m_pStmt(pStmt) {}
    ~CStatementReset()
    {
        sqlite3_reset(m_pStmt);
        sqlite3_clear_bindings(m_pStmt);
    }
    CStatementReset(const CStatementReset&) = delete;
    CStatementReset& operator=(const CStatementReset&) = delete;

private:
    sqlite3_stmt* m_pStmt;
};

void Bind(sqlite3* pDb, sqlite3_stmt* pStmt, const CSQLite3Params* pParams, const std::string& strSql)
{
    const int iExpected = sqlite3_bind_parameter_count(pStmt);
    const size_t iGiven = pParams ? pParams->size() : 0;
    if (static_cast<size_t>(iExpected) != iGiven)
    {
        // An unbound placeholder would silently read NULL: refuse the mismatch instead.
        throw CSQlite3Error(SQLITE_RANGE, "statement expects " + std::to_string(iExpected) + " parameters, " +
                                              std::to_string(iGiven) + " given [" + strSql + "]");
    }
    for (int i = 0; i < iExpected; ++i)
    {
        const CSQLite3Value& value = (*pParams)[static_cast<size_t>(i)];
        int iRc = SQLITE_OK;
        if (const auto* pInt = std::get_if<int64_t>(&value))
            iRc = sqlite3_bind_int64(pStmt, i + 1, *pInt);
        else if (const auto* pReal = std::get_if<double>(&value))
            iRc = sqlite3_bind_double(pStmt, i + 1, *pReal);
        else if (const auto* pText = std::get_if<std::string>(&value))
        {
            if (pText->size() >= static_cast<size_t>(INT_MAX))
                throw CSQlite3Error(SQLITE_TOOBIG, "parameter too long [" + strSql + "]");
            // The parameters outlive the execution and the bindings are cleared afterwards, so
            // SQLite need not copy the text.
            iRc = sqlite3_bind_text(pStmt, i + 1, pText->data(), static_cast<int>(pText->size()),
                                    SQLITE_STATIC);
        }
        else
            iRc = sqlite3_bind_null(pStmt, i + 1);
        if (iRc != SQLITE_OK)
            throw CSQlite3Error(iRc, ErrorText(pDb, "cannot bind parameter", strSql));
    }
}

void AppendRow(sqlite3_stmt* pStmt, int iColumns, std::vector<CSQLite3Value>& vecCells)
{
    for (int i = 0; i < iColumns; ++i)
    {
        switch (sqlite3_column_type(pStmt, i))
        {
        case SQLITE_INTEGER:
            vecCells.emplace_back(static_cast<int64_t>(sqlite3_column_int64(pStmt, i)));
            break;
        case SQLITE_FLOAT:
            vecCells.emplace_back(sqlite3_column_double(pStmt, i));
            break;
        case SQLITE_TEXT:
        {
            const auto* szText = reinterpret_cast<const char*>(sqlite3_column_text(pStmt, i));
            const int iBytes = sqlite3_column_bytes(pStmt, i);
            vecCells.emplace_back(std::in_place_type<std::string>, szText ? szText : "",
                                  static_cast<size_t>(iBytes));
            break;
        }
        case SQLITE_BLOB:
        {
            const auto* pBytes = static_cast<const char*>(sqlite3_column_blob(pStmt, i));
            const int iBytes = sqlite3_column_bytes(pStmt, i);
            if (pBytes)
                vecCells.emplace_back(std::in_place_type<std::string>, pBytes, static_cast<size_t>(iBytes));
            else
                vecCells.emplace_back(std::in_place_type<std::string>);
            break;
        }
        default:
            vecCells.emplace_back(nullptr);
            break;
        }
    }
}

// Marks the time a row is in the caller's hands.
class CRowCallbackScope
{
public:
    explicit CRowCallbackScope(bool& bFlag) : m_bFlag(bFlag) { m_bFlag = true; }
    ~CRowCallbackScope() { m_bFlag = false; }
    CRowCallbackScope(const CRowCallbackScope&) = delete;
    CRowCallbackScope& operator=(const CRowCallbackScope&) = delete;

private:
    bool& m_bFlag;
};

std::string FailedTransactionText(const std::string& strSql)
{
    std::string strText = "the transaction has failed and must be rolled back";
    if (!strSql.empty())
        strText += " [" + strSql + "]";
    return strText;
}

} // namespace

CSQLite3Conn::CSQLite3Conn() = default;

CSQLite3Conn::~CSQLite3Conn()
{
    Close();
}

void CSQLite3Conn::Open(const std::string& strPath, bool bCreate, const std::string& strKey)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_pImpl)
        throw CSQlite3Error(SQLITE_MISUSE, "the connection is already open on '" + m_strPath + "'");
    m_strPath = strPath;
    if (!strKey.empty())
        throw CSQlite3Error(SQLITE_MISUSE, "encrypted database files are not supported");

    // Serialized mode: the connection is shared by the threads of the process.
    const int iFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | (bCreate ? SQLITE_OPEN_CREATE : 0);
    sqlite3* pDb = nullptr;
    int iRc = sqlite3_open_v2(strPath.c_str(), &pDb, iFlags, nullptr);
    if (iRc != SQLITE_OK)
    {
        const std::string strText =
            ErrorText(pDb, ("cannot open database file '" + strPath + "'").c_str(), "");
        sqlite3_close_v2(pDb);
        throw CSQlite3Error(iRc, strText);
    }
    sqlite3_extended_result_codes(pDb, 1);
    sqlite3_busy_timeout(pDb, kBusyTimeoutMs);

    // SQLite reads nothing until the first statement; read the schema now so that a file that is
    // not a database is refused by Open rather than by some later statement.
    iRc = sqlite3_exec(pDb, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (iRc != SQLITE_OK)
    {
        const std::string strText =
            ErrorText(pDb, ("cannot read database file '" + strPath + "'").c_str(), "");
        sqlite3_close_v2(pDb);
        throw CSQlite3Error(iRc, strText);
    }

    m_pImpl = std::make_unique<CImpl>(pDb);
    m_bOpen = true;
}

bool CSQLite3Conn::IsOpen() const
{
    return m_bOpen;
}

void CSQLite3Conn::Close()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_pImpl)
        return;
    // Only the transaction's own thread gets here while it is open (others wait for the lock).
    const int iHolds = m_pImpl->m_iDepth;
    m_bOpen = false;
    m_pImpl.reset();
    for (int i = 0; i < iHolds; ++i)
        m_mutex.unlock(); // the holds taken by Begin()
}

bool CSQLite3Conn::Execute(const std::string& strSql)
{
    Run(strSql, nullptr, nullptr);
    return true;
}

bool CSQLite3Conn::Execute(const std::string& strSql, CSQLite3Recordset& rs)
{
    Run(strSql, nullptr, &rs);
    return true;
}

bool CSQLite3Conn::Execute(const std::string& strSql, const CSQLite3Params& params)
{
    Run(strSql, &params, nullptr);
    return true;
}

bool CSQLite3Conn::Execute(const std::string& strSql, const CSQLite3Params& params, CSQLite3Recordset& rs)
{
    Run(strSql, &params, &rs);
    return true;
}

int64_t CSQLite3Conn::ExecuteChanges(const std::string& strSql, const CSQLite3Params& params)
{
    return Run(strSql, &params, nullptr);
}

void CSQLite3Conn::Query(const std::string& strSql, const CSQLite3Params& params, const FRow& onRow)
{
    Run(strSql, &params, nullptr, &onRow);
}

int64_t CSQLite3Conn::Run(const std::string& strSql, const CSQLite3Params* pParams, CSQLite3Recordset* pRs,
                          const FRow* pOnRow)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (pRs)
        pRs->Reset({});
    if (!m_pImpl)
        throw CSQlite3Error(SQLITE_MISUSE, "the database is not open [" + strSql + "]");
    if (m_pImpl->m_bInRowCallback)
        throw CSQlite3Error(SQLITE_MISUSE,
                            "a statement ran while a query was handing over a row [" + strSql + "]");
    if (m_pImpl->m_iDepth > 0 && m_pImpl->m_bFailed)
        throw CSQlite3Error(SQLITE_ABORT_ROLLBACK, FailedTransactionText(strSql));

    sqlite3* pDb = m_pImpl->Db();
    try
    {
        sqlite3_stmt* pStmt = m_pImpl->Acquire(strSql);
        CStatementReset reset(pStmt);
        Bind(pDb, pStmt, pParams, strSql);

        const sqlite3_int64 iTotalBefore = sqlite3_total_changes64(pDb);
        int iColumns = -1;
        for (;;)
        {
            const int iRc = sqlite3_step(pStmt);
            if (iRc != SQLITE_ROW && iRc != SQLITE_DONE)
            {
                // Read the message before the reset, which may replace it.
                const std::string strText = ErrorText(pDb, "statement failed", strSql);
                if (pRs)
                    pRs->Reset({});
                throw CSQlite3Error(iRc, strText);
            }
            if (iColumns < 0)
            {
                // A cached statement is compiled again by its first step after a schema change:
                // only now are its columns those of the result.
                iColumns = sqlite3_column_count(pStmt);
                if (pRs)
                {
                    std::vector<std::string> vecNames;
                    vecNames.reserve(static_cast<size_t>(iColumns));
                    for (int i = 0; i < iColumns; ++i)
                    {
                        const char* szName = sqlite3_column_name(pStmt, i);
                        vecNames.emplace_back(szName ? szName : "");
                    }
                    pRs->Reset(std::move(vecNames));
                    pRs->m_vecCells.reserve(static_cast<size_t>(iColumns) * 16);
                }
            }
            if (iRc == SQLITE_DONE)
                break;
            if (pRs)
            {
                AppendRow(pStmt, iColumns, pRs->m_vecCells);
                pRs->EndRow();
            }
            if (pOnRow)
            {
                const CSQLite3Row row(pStmt);
                CRowCallbackScope scope(m_pImpl->m_bInRowCallback);
                if (!(*pOnRow)(row))
                    break;
            }
        }
        if (sqlite3_total_changes64(pDb) == iTotalBefore)
            return 0; // sqlite3_changes64 still tells of an earlier statement
        return sqlite3_changes64(pDb);
    }
    catch (...)
    {
        m_pImpl->NoteFailure();
        throw;
    }
}

void CSQLite3Conn::Begin()
{
    m_mutex.lock();
    try
    {
        if (!m_pImpl)
            throw CSQlite3Error(SQLITE_MISUSE, "the database is not open");
        if (m_pImpl->m_iDepth > 0)
        {
            // Only this thread's own transaction is visible here: it joins it.
            if (m_pImpl->m_bFailed)
                throw CSQlite3Error(SQLITE_ABORT_ROLLBACK, FailedTransactionText(""));
            ++m_pImpl->m_iDepth;
            return;
        }
        Run("BEGIN IMMEDIATE", nullptr, nullptr);
        m_pImpl->m_iDepth = 1;
        m_pImpl->m_bFailed = false;
    }
    catch (...)
    {
        m_mutex.unlock();
        throw;
    }
}

void CSQLite3Conn::Commit()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_pImpl || m_pImpl->m_iDepth == 0)
        throw CSQlite3Error(SQLITE_MISUSE, "no transaction of this thread to commit");
    if (m_pImpl->m_bFailed)
        throw CSQlite3Error(SQLITE_ABORT_ROLLBACK, FailedTransactionText("COMMIT"));
    // A failure throws here with the transaction still open: the caller decides to roll back.
    if (m_pImpl->m_iDepth == 1)
        Run("COMMIT", nullptr, nullptr);
    --m_pImpl->m_iDepth;
    m_mutex.unlock(); // the hold taken by this level's Begin()
}

void CSQLite3Conn::Rollback() noexcept
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_pImpl || m_pImpl->m_iDepth == 0)
        return;
    // Also after SQLite ended the transaction by itself (a full disk, an I/O error): either way
    // no transaction is left in the file.
    m_pImpl->RollbackNow();
    --m_pImpl->m_iDepth;
    // An outer level still open cannot store what is left of the transaction.
    m_pImpl->m_bFailed = m_pImpl->m_iDepth > 0;
    m_mutex.unlock(); // the hold taken by this level's Begin()
}

CSQLite3Conn::CStatementStats CSQLite3Conn::StatementStats() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_pImpl ? m_pImpl->Stats() : CStatementStats();
}

} // namespace Sqlite3DO
