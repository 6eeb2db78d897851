#pragma once
// CDBImportImplHelper gives a component's database operation its import step: the rows of an
// older installation's database file are copied into the component's current database.
//
// Thread rules: used by one thread at a time; the current database may be open elsewhere in the
// process meanwhile (the import writes rows, it never replaces the file).

#include <UiDataController/UiDataControllerExport.h>

#include <QString>

#include <string>

namespace UiDataController
{

class UIDATACONTROLLER_EXPORT CDBImportImplHelper
{
protected:
    // Copies every row of every template table of strDBName from the file strSourcePath into the
    // current database file (the data folder followed by strDBName). A missing current file is
    // made from the template and filled before it is put in place. The current rows of the
    // imported tables are replaced, all in one transaction, and credentials are re-encrypted from
    // the key beside the source to the current key (see DatabaseUpdate::CDBUpdate). False with
    // strErrorMsg set when it fails; the current file is then as it was (or still missing).
    bool ImportSingleDB2x(QString& strErrorMsg, const QString& strSourcePath, const std::string& strDBName);
};

} // namespace UiDataController
