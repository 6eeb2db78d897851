#pragma once
// What the benchmarks share about the plug-in's database at its limit: the sizes of a full
// installation (256 panels of 32 areas, 512 zones with linkage and 64 outputs), a data folder with
// the plug-in's own checked database file, the raw SQLite side that gives the bare limits, and the
// way every figure is timed and printed.
//
//   Bench::CBenchHome home;                 // NOLVEK_HOME and the checked file
//   Bench::CRawDatabase raw(home.DatabasePath());
//   Bench::FillDatabase(raw);               // 256 full panels, written once
//   const double dMs = Bench::Milliseconds([&] { ... });
//   Bench::PrintResult("db_load_bulk", dMs, dBareMs);
//
// Thread rules: the benchmark's main thread.

#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Bench
{

constexpr int kPanels = 256;
constexpr int kAreasPerPanel = 32;
constexpr int kZonesPerPanel = 512;
constexpr int kOutputsPerPanel = 64;
constexpr int kZoneEventType = 6500;
constexpr int kDeviceEventType = 2613;

// Keeps the bare scans' reads from being optimised away.
extern volatile uint64_t g_iSink;

// A temporary data folder named by NOLVEK_HOME, holding the database file the plug-in's own check
// made. Exits the program when that fails.
class CBenchHome
{
public:
    CBenchHome();
    std::string DatabasePath() const;

private:
    QTemporaryDir m_dir;
};

class CRawDatabase
{
public:
    explicit CRawDatabase(const std::string& strPath)
    {
        if (sqlite3_open_v2(strPath.c_str(), &m_pDb, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            Fail("open");
        sqlite3_busy_timeout(m_pDb, 5000);
    }
    ~CRawDatabase() { sqlite3_close_v2(m_pDb); }

    void Exec(const char* szSql)
    {
        if (sqlite3_exec(m_pDb, szSql, nullptr, nullptr, nullptr) != SQLITE_OK)
            Fail(szSql);
    }
    sqlite3_stmt* Prepare(const char* szSql)
    {
        sqlite3_stmt* pStmt = nullptr;
        if (sqlite3_prepare_v2(m_pDb, szSql, -1, &pStmt, nullptr) != SQLITE_OK)
            Fail(szSql);
        return pStmt;
    }
    // Steps a bound statement once and resets it.
    void Step(sqlite3_stmt* pStmt)
    {
        if (sqlite3_step(pStmt) != SQLITE_DONE)
            Fail(sqlite3_sql(pStmt));
        sqlite3_reset(pStmt);
    }
    // Binds the values, steps once, resets.
    void Run(sqlite3_stmt* pStmt, const std::vector<std::string>& vecText, const std::vector<int64_t>& vecInt)
    {
        int iIndex = 1;
        for (int64_t iValue : vecInt)
            sqlite3_bind_int64(pStmt, iIndex++, iValue);
        for (const std::string& strValue : vecText)
            sqlite3_bind_text(pStmt, iIndex++, strValue.c_str(), static_cast<int>(strValue.size()),
                              SQLITE_STATIC);
        if (sqlite3_step(pStmt) != SQLITE_DONE)
            Fail(sqlite3_sql(pStmt));
        sqlite3_reset(pStmt);
        sqlite3_clear_bindings(pStmt);
    }
    // One plain scan: every column of every row is read (a checksum keeps the reads alive).
    uint64_t Scan(const char* szTable, size_t& nRows)
    {
        const std::string strSql = std::string("SELECT * FROM ") + szTable;
        sqlite3_stmt* pStmt = Prepare(strSql.c_str());
        uint64_t iSum = 0;
        const int iColumns = sqlite3_column_count(pStmt);
        while (sqlite3_step(pStmt) == SQLITE_ROW)
        {
            ++nRows;
            for (int i = 0; i < iColumns; ++i)
            {
                if (sqlite3_column_type(pStmt, i) == SQLITE_TEXT)
                    iSum += static_cast<uint64_t>(sqlite3_column_bytes(pStmt, i)) +
                            static_cast<unsigned char>(*sqlite3_column_text(pStmt, i));
                else
                    iSum += static_cast<uint64_t>(sqlite3_column_int64(pStmt, i));
            }
        }
        sqlite3_finalize(pStmt);
        return iSum;
    }

private:
    [[noreturn]] void Fail(const char* szWhat)
    {
        std::fprintf(stderr, "sqlite failed at %s: %s\n", szWhat, sqlite3_errmsg(m_pDb));
        std::exit(1);
    }
    sqlite3* m_pDb = nullptr;
};

// A credential as the sessions store it. Exits the program when it cannot be encoded.
std::string Encoded(const std::string& strPlain);
// The row ID of zone iZone (from 0) of panel iPanel (from 1).
int ZoneID(int iPanel, int iZone);
// Panels 1 to iPanels, full, written once with raw statements in one transaction.
void FillDatabase(CRawDatabase& db, int iPanels = kPanels);

double Milliseconds(const std::function<void()>& fn);
// One line of the human table: the figure, its ratio to the bare limit, and whether a target (a
// ratio; 0 for none) is met.
void PrintRatio(const char* szWhat, double dMs, double dLimitMs, double dTarget);
void PrintResult(const char* szFigure, double dMs, double dBareMs);

} // namespace Bench
