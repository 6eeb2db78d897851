#pragma once
// CChaseDialog is the host's "please wait" box: a small frameless modal dialog with an animation
// and a text, shown while long work runs elsewhere. Whoever started the work closes it, usually by
// connecting the work's end to OnStopChaseByAccept.
//
//   CChaseDialog dialog(this, QStringLiteral(":/Nolvek/Dialog/Images/Public/Control/Dialog/Loading.gif"),
//                       tr("Processing..."), false);
//   connect(&watcher, &QFutureWatcher<void>::finished, &dialog, &CChaseDialog::OnStopChaseByAccept);
//   watcher.setFuture(QtConcurrent::run(...));
//   dialog.exec();
//
// With bCancelable false the user cannot close it (Escape and closing are ignored); with true a
// "Cancel" button rejects it. Its object name is "CChaseDialog", the text label "m_pLabelText".
//
// Thread rules: the user-interface thread only.

#include <NolvekGUIToolkit/NolvekGUIToolkitExport.h>

#include <QDialog>

class QLabel;
class QMovie;

namespace NolvekGUIToolkit
{

class NOLVEKGUITOOLKIT_EXPORT CChaseDialog : public QDialog
{
    Q_OBJECT
public:
    CChaseDialog(QWidget* pParent, const QString& strAnimation, const QString& strText, bool bCancelable);
    ~CChaseDialog() override;

    QString GetText() const;

public slots:
    // Ends the dialog as accepted; also when it is not running yet (a later exec() returns at
    // once), so that work that ends before the dialog is shown never leaves it open.
    void OnStopChaseByAccept();

protected:
    void reject() override;
    void showEvent(QShowEvent* pEvent) override;

private:
    bool m_bCancelable;
    bool m_bStopped = false;
    QLabel* m_pLabelText = nullptr;
    QMovie* m_pMovie = nullptr;
};

} // namespace NolvekGUIToolkit
