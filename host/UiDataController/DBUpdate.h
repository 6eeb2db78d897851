#pragma once
// CDBUpdate copies the data of one database file into another of the same kind: the way an
// older installation's data is taken over.
//
//   DatabaseUpdate::CDBUpdate update;
//   if (!update.ImportData(strOldFile, strCurrentFile)) report(update.GetLastErrorMsg());
//
// The tables copied are those of the target's template (the target's file name names it), or all
// of the target's tables when it has none; a table is copied when both files hold it, column by
// column name, so that an older layout with other column orders or fewer columns still imports.
// The target's rows of every copied table are replaced, in one transaction: a failure leaves the
// target as it was. A one-row settings table keeps exactly one row. The target file is never
// replaced, only written through SQLite, so other connections to it stay valid.
//
// Credential columns of the template (see CDBColumnTemplate::bCredential) are encrypted under each
// installation's own key: every value is decoded with the source's key file and encoded again
// with the current one (Base::Encrypt::KeyFilePath()), so that imported rows can be read here. The
// source's key file is "credential.key" in the source file's folder, the way an installation keeps
// it, unless the caller names one. A source that holds credentials without a usable key file, or a
// value that does not decode under it, fails the import: rows whose credentials cannot be read
// would load as nothing.
//
// Thread rules: one thread at a time per object; it opens its own connections.

#include <UiDataController/UiDataControllerExport.h>

#include <QString>

#include <string>

namespace DatabaseUpdate
{

class UIDATACONTROLLER_EXPORT CDBUpdate
{
public:
    CDBUpdate();
    ~CDBUpdate();
    CDBUpdate(const CDBUpdate&) = delete;
    CDBUpdate& operator=(const CDBUpdate&) = delete;

    // Both paths are UTF-8 file paths; the target must exist. False with a message otherwise.
    // strSourceKeyFile names the source's key file; empty: "credential.key" beside the source.
    bool ImportData(const std::string& strSourcePath, const std::string& strTargetPath,
                    const std::string& strSourceKeyFile = std::string());
    // The reason of the last failure; empty after a success.
    QString GetLastErrorMsg() const { return m_strLastErrorMsg; }

private:
    QString m_strLastErrorMsg;
};

} // namespace DatabaseUpdate
