#pragma once
// CDatabaseTestHome gives one test case its own data folder and a fresh shared connection. By
// default the database file is made there by the plug-in's own check (CDBCheckImpl), so the tables
// are the real template's; tests of missing or broken files ask for an empty folder instead.
//
// Also small helpers that look at the file behind the sessions' backs.
//
// Thread rules: create and destroy it on the test's main thread, in init() and cleanup().

#include "TestHome.h"

#include <Sqlite3DO/SQLite3Value.h>

#include <QByteArray>
#include <QString>

#include <string>

class CDatabaseTestHome
{
public:
    enum class EDatabase
    {
        Checked, // the file made by the plug-in's check
        None,    // no file: the test puts what it needs there
    };

    explicit CDatabaseTestHome(EDatabase database = EDatabase::Checked);
    ~CDatabaseTestHome();
    CDatabaseTestHome(const CDatabaseTestHome&) = delete;
    CDatabaseTestHome& operator=(const CDatabaseTestHome&) = delete;

    // False when the folder or the checked database could not be made; Error() says why.
    bool IsReady() const { return m_bReady; }
    QString Error() const { return m_strError; }
    const CTestHome& Home() const { return m_home; }
    QString DatabasePath() const { return m_home.FilePath(QStringLiteral("CorvaneDevice")); }

private:
    CTestHome m_home;
    bool m_bReady = false;
    QString m_strError;
};

// The first column of the first row of a query on the shared connection; -1 when it failed or
// gave no row. For counting rows that the sessions do not expose.
int QueryNumber(const std::string& strSql, const Sqlite3DO::CSQLite3Params& params = {});
// The first column of the first row as text; empty when the query failed or gave no row.
std::string QueryText(const std::string& strSql, const Sqlite3DO::CSQLite3Params& params = {});
// Replaces the table with one of the same columns but without key or index, as a file of an older
// version may hold it: its rows then come back in the order they were written unless the
// statement orders them, which the template's row keys would otherwise hide.
bool DropKeysAndIndexes(const std::string& strTable);
// Every byte the database keeps on disk: the file and any journal beside it.
QByteArray DatabaseBytes(const QString& strPath);
