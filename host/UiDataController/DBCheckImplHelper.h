#pragma once
// CDBCheckImplHelper gives a database check its one real step, CheckSingleDBExisted: make sure
// the database file of a known template is present in the host's data folder and matches its
// template, creating it when it is missing. A component derives from it (beside
// CBaseDBCheckImpl) and supplies ImportData, which the helper calls when a new file was just
// created and the host names an older installation to take the data from.
//
// The helper never deletes or replaces an existing file: a file that does not match is reported,
// and left for the user to deal with. Another process that makes the file at the same moment keeps
// its file (the new one is linked into place, which never replaces).
//
// Thread rules: used by one thread at a time.

#include <UiDataController/UiDataControllerExport.h>

#include <QString>

#include <string>

namespace UiDataController
{

class UIDATACONTROLLER_EXPORT CDBCheckImplHelper
{
public:
    virtual ~CDBCheckImplHelper();

    // Copies the rows of the older database file strSourcePath into the database file
    // strTargetPath; false with strErrorMsg set when that fails.
    virtual bool ImportData(QString& strErrorMsg, const std::string& strSourcePath,
                            const std::string& strTargetPath) = 0;

protected:
    // The file is the data folder (Base::FileUtil::GetCurExeDirUtf8()) followed by strDBName.
    // Missing: it is made from the template of strDBName in a temporary file of the same name
    // (in a fresh folder beside it), filled by ImportData when the environment variable
    // NOLVEK_IMPORT_FROM names a folder holding a file of that name, and only then linked into
    // place; a failed import leaves no file, so the next start tries again.
    // Present: it must be a readable and writable SQLite database holding every table of the
    // template with the template's columns in the template's order (only a table that joined the
    // template later, CDBTableTemplate::bAddedLater, may be missing), and pass PRAGMA quick_check.
    // It is only read unless something must change: an older file gets the tables that joined the
    // template later and the template's missing indexes, and a settings table its lost seed row.
    // Either way, the credential key file (Base::Encrypt::KeyFilePath()) must be usable when it
    // exists (see Base::Encrypt::CheckKeyFile), and must exist when a credential column of the
    // template holds a value: a key made beside them would orphan them for good.
    // False with a one-line message in strErrorMsg otherwise; a refused file is left unchanged.
    bool CheckSingleDBExisted(QString& strErrorMsg, const std::string& strDBName);
};

} // namespace UiDataController
