#pragma once
// Small helpers of the database-framework tests: make database files from SQL or from a
// template with changes, and read a table back as comparable text.
//
// Thread rules: test main thread only.

#include <UiDataController/DBTemplate.h>

#include <Sqlite3DO/SQLite3Conn.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

namespace DatabaseFiles
{

inline void Run(const QString& strPath, const std::vector<std::string>& vecSql)
{
    Sqlite3DO::CSQLite3Conn conn;
    conn.Open(strPath.toStdString(), true, "");
    for (const std::string& strSql : vecSql)
        conn.Execute(strSql);
}

// The template's statements; a table named in mapReplaced gets that CREATE statement instead
// (an empty one leaves the table out), and no indexes when bIndexes is false.
inline std::vector<std::string> TemplateSql(const std::map<std::string, std::string>& mapReplaced = {},
                                            bool bIndexes = true, bool bSeed = true)
{
    const UiDataController::CDBTemplate* pTemplate = UiDataController::FindDBTemplate("CorvaneDevice");
    std::vector<std::string> vecSql;
    for (const UiDataController::CDBTableTemplate& table : pTemplate->vecTables)
    {
        auto it = mapReplaced.find(table.strName);
        if (it != mapReplaced.end())
        {
            if (!it->second.empty())
                vecSql.push_back(it->second);
            continue;
        }
        vecSql.push_back(table.strCreateSql);
        if (bIndexes)
        {
            for (const UiDataController::CDBIndexTemplate& index : table.vecIndexes)
                vecSql.push_back(index.strCreateSql);
        }
        if (bSeed)
            vecSql.insert(vecSql.end(), table.vecSeedSql.begin(), table.vecSeedSql.end());
    }
    return vecSql;
}

inline void MakeFromTemplate(const QString& strPath,
                             const std::map<std::string, std::string>& mapReplaced = {}, bool bIndexes = true)
{
    Run(strPath, TemplateSql(mapReplaced, bIndexes));
}

// Every row of strTable, in rowid order, each value marked with its kind.
inline QStringList Dump(const QString& strPath, const std::string& strTable)
{
    Sqlite3DO::CSQLite3Conn conn;
    conn.Open(strPath.toStdString(), false, "");
    Sqlite3DO::CSQLite3Recordset rs;
    conn.Execute("SELECT * FROM " + strTable + " ORDER BY rowid", rs);
    QStringList lstRows;
    for (; !rs.IsEOF(); rs.Next())
    {
        QStringList lstValues;
        for (int i = 0; i < rs.GetColumnCount(); ++i)
        {
            const Sqlite3DO::CSQLite3Value& value = rs.GetValue(i);
            if (std::holds_alternative<std::nullptr_t>(value))
                lstValues << QStringLiteral("NULL");
            else if (std::holds_alternative<std::string>(value))
                lstValues << QLatin1Char('\'') + QString::fromStdString(rs.GetString(i)) + QLatin1Char('\'');
            else
                lstValues << QString::fromStdString(rs.GetString(i));
        }
        lstRows << lstValues.join(QLatin1Char('|'));
    }
    return lstRows;
}

inline QByteArray Content(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline ino_t Inode(const QString& strPath)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(strPath).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace DatabaseFiles
