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
};

struct CDBTableTemplate
{
    std::string strName;
    std::vector<CDBColumnTemplate> vecColumns;
    std::string strCreateSql;
    std::vector<std::string> vecIndexSql;
    // A settings table that always holds exactly one row (seeded by the template): an import
    // replaces that row rather than adding rows to it.
    bool bSingleRow = false;
};

struct CDBTemplate
{
    std::string strName;
    std::vector<CDBTableTemplate> vecTables;
    std::vector<std::string> vecSeedSql;
};

// The template of the database strDBName (case-sensitive), or null when there is none.
UIDATACONTROLLER_EXPORT const CDBTemplate* FindDBTemplate(const std::string& strDBName);

} // namespace UiDataController
