#pragma once
// CDBCheckImpl tells the host's database framework which database file is the plug-in's and how
// to bring an older installation's rows into it. The plug-in runs it once, first thing at start-up
// and before any session touches a table:
//
//   UiDataController::CDBCheckOperation op(std::make_unique<CDBCheckImpl>());
//   if (op.Exec() != 0)
//       strMessage = op.Impl()->GetErrorMsg();
//
// Check() creates the file from the framework's template when it is missing (importing the older
// installation's rows, their credentials re-encrypted under this installation's key, when the
// host names one) and refuses, with a message saying why and nothing changed, a file that is not
// the plug-in's database, is damaged, or whose credential key file cannot serve it.
//
// Thread rules: one thread at a time; the plug-in uses it on the user-interface thread.

#include <UiDataController/BaseDBCheckImpl.h>
#include <UiDataController/DBCheckImplHelper.h>

#include <QString>

#include <string>

namespace CorvaneDevicePlugin
{

class CDBCheckImpl : public UiDataController::CBaseDBCheckImpl, public UiDataController::CDBCheckImplHelper
{
public:
    CDBCheckImpl();
    ~CDBCheckImpl() override;

    bool Check() override;
    QString GetErrorMsg() const override;

    // Copies the rows of the file strSourcePath into the database file strTargetPath; on failure
    // strErrorMsg says why.
    bool ImportData(QString& strErrorMsg, const std::string& strSourcePath,
                    const std::string& strTargetPath) override;

private:
    QString m_strErrorMsg;
};

} // namespace CorvaneDevicePlugin
