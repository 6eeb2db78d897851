#pragma once
// CAbstractDBOperation is the plug-in's database operation as the host sees it: the names of the
// plug-in's databases, and the import of an older installation's file into the current one. The
// plug-in creates it with new in Init and hands it to the host, which gives it back at shutdown.
//
// Only a path whose file name ends in "CorvaneDevice" (letter case as written) is the plug-in's;
// the host offers every plug-in every file it imports, so any other path is declined with false
// and no message.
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

    // Why the last import that was tried failed (a declined path tries none and leaves it).
    QString GetErrorMsg() const { return m_strErrorMsg; }

private:
    QString m_strErrorMsg;
};

} // namespace CorvaneDevicePlugin
