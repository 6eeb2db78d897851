#pragma once
// IAbstractDBOperation is how the host reaches a plug-in's database: it asks for the names of the
// plug-in's databases and has it import an older installation's file.
//
// Thread rules: called by the host on its user-interface thread.

#include <QString>

#include <string>
#include <vector>

namespace nolvek
{

class IAbstractDBOperation
{
public:
    virtual ~IAbstractDBOperation() = default;
    // Imports the database file at strDBPath into the plug-in's current database; false when the
    // file is not one of the plug-in's or the import failed.
    virtual bool ImportDB(const QString& strDBPath) = 0;
    // Replaces the content of vecNames with the plug-in's database names.
    virtual void GetDBNames(std::vector<std::string>& vecNames) = 0;
};

} // namespace nolvek
