#pragma once
// CAbstractDBOperation is the plug-in's database operation as the host sees it: the names of the
// plug-in's databases, and the import of an older installation's file into the current one. The
// plug-in creates it with new in Init and hands it to the host, which gives it back at shutdown.
//
// Only a path whose file name ends in "CorvaneDevice" (letter case as written) is the plug-in's;
// the host offers every plug-in every file it imports, so any other path is declined with false
// and no message. The import replaces the current rows, so it is refused (false, with a message)
// while the plug-in's panels are loaded: they would point at rows that are gone. A host imports
// after Uninit, which unloads them; the operation lives on until the root object goes for that.
// The older file's credentials are re-encrypted from its installation's key ("credential.key"
// beside it) to the current one. A failed import is also logged as an error entry.
//
// Thread rules: called by the host on one thread at a time.

#include <UiDataController/DBImportImplHelper.h>
#include <nolvek/IAbstractDBOperation.h>

#include <QString>

#include <string>
#include <vector>

namespace CorvaneDevicePlugin
{

class CAbstractDBOperation : public nolvek::IAbstractDBOperation, public UiDataController::CDBImportImplHelper
{
public:
    CAbstractDBOperation();
    ~CAbstractDBOperation() override;

    bool ImportDB(const QString& strDBPath) override;
    void GetDBNames(std::vector<std::string>& vecNames) override;

    // Why the last import that was tried or refused failed (a declined path leaves it).
    QString GetErrorMsg() const { return m_strErrorMsg; }

private:
    QString m_strErrorMsg;
};

} // namespace CorvaneDevicePlugin
