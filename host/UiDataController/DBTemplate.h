#pragma once
// The database templates the host's database framework knows: for every database name, the
// tables with their columns in order, the statements that create them and their indexes, and the
// rows a new file starts with. A new database file is made from its template, an existing one is
// checked against it, and an import copies the template's tables.
//
//   const CDBTemplate* pTemplate = FindDBTemplate("CorvaneDevice");
//   for (const CDBTableTemplate& table : pTemplate->vecTables) ...
//
// The column order is part of the contract: readers fetch "SELECT *" by column index.
//
// A table that joined a template after files were made from it (bAddedLater) may be missing from
// such a file: the check creates it there, and an import from such a file leaves it as it is.
//
// Thread rules: the templates are immutable and built before first use; read them from any thread.

#include <UiDataController/UiDataControllerExport.h>

#include <string>
#include <vector>

namespace UiDataController
{

struct CDBColumnTemplate
{
    std::string strName;
    std::string strType;
    // Holds credentials encoded with Base::Encrypt under the installation's key: an import
    // re-encodes them under the current key, and a file holding any needs that key to be usable.
    bool bCredential = false;
};

struct CDBIndexTemplate
{
    std::string strName;
    std::string strCreateSql;
};

struct CDBTableTemplate
{
    std::string strName;
    std::vector<CDBColumnTemplate> vecColumns;
    std::string strCreateSql;
    std::vector<CDBIndexTemplate> vecIndexes;
    // A settings table that always holds exactly one row: an import replaces that row rather than
    // adding rows to it, and the check puts the seed row back into a table that lost it.
    bool bSingleRow = false;
    // Joined the template after files were made from it: an older file may lack it, and gets it
    // (with its indexes and seed rows) from the check instead of being refused. Every other table
    // is required, since a file without it is not one the readers can use.
    bool bAddedLater = false;
    // The rows a new file starts with.
    std::vector<std::string> vecSeedSql;
};

struct CDBTemplate
{
    std::string strName;
    std::vector<CDBTableTemplate> vecTables;
};

// The template of the database strDBName (case-sensitive), or null when there is none.
UIDATACONTROLLER_EXPORT const CDBTemplate* FindDBTemplate(const std::string& strDBName);

} // namespace UiDataController
