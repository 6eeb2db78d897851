#pragma once
// CPageDriver operates the plug-in's management page the way a user does, for host scripts and
// for the demo's first start: it selects the panel's row in the page's table, clicks "Add",
// "Modify" or "Delete", types into the panel dialog's fields, ticks its box, confirms, and
// answers the question the page asks before a delete. It knows the page only as a widget tree
// (the object names of its buttons, table and fields), as a host's test tool would, never the
// plug-in's classes.
//
//   CPageDriver driver(pPageWidget);
//   SPageCommand command;
//   command.eKind = SPageCommand::EKind::kAdd;
//   ...fields...
//   const QString strAnswer = driver.Execute(command);   // "ok", or "error ..."
//
// Answers: "ok"; "error dialog <message>" when the dialog refused its fields (the hint it shows
// beside the field, or a field that does not take the typed text); "error <kind> <code> <text>"
// when the page showed its failure window for the last error (the text it shows); "error page
// <text>" for any other notice the page showed instead (its limit of panels, a missing right) or
// a page that cannot be operated (a button disabled, no row for the panel, the page gone).
//
// Execute runs the dialogs' own event loops, so anything may run meanwhile, the page's deletion
// too: the driver then answers "error page ..." and touches nothing of it.
//
// Thread rules: the user-interface thread only (the page's thread). The page may go at any time.

#include "PageCommand.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QAbstractButton;

namespace NolvekHost
{

class CPageDriver
{
public:
    explicit CPageDriver(QWidget* pPage);

    QString Execute(const SPageCommand& command);

    // The page's third column shows each panel's cloud panel ID.
    static constexpr int kPanelIdColumn = 2;

private:
    QString Add(const SPageCommand& command);
    QString Modify(const SPageCommand& command);
    QString Delete(const SPageCommand& command);
    // Makes the panel's row the table's only selected and current row; false when it has none.
    bool SelectPanelRow(const QString& strPanelId);
    // Clicks the page's button and answers the dialogs it opens; the answer of the whole operation.
    QString ClickAndAnswer(const char* szButton, const SPageCommand* pFields);

    QPointer<QWidget> m_pPage;
};

} // namespace NolvekHost
