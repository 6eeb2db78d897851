#pragma once
// CWarningDlg is the host's confirmation question: a modal dialog with a title, a text, an
// optional picture and the buttons "OK" and "Cancel".
//
//   if (CWarningDlg::CheckMessageInfo(tr("Information"), tr("Are you sure...?"), this, QPixmap()) == 0)
//       return; // not confirmed
//
// The dialog's object name is "CWarningDlg"; its buttons are "m_pBtnConfirm" and "m_pBtnCancel".
//
// Thread rules: the user-interface thread only (it runs a modal event loop).

#include <NolvekGUIToolkit/BaseDialogWithBottom.h>
#include <NolvekGUIToolkit/NolvekGUIToolkitExport.h>

#include <QPixmap>

namespace NolvekGUIToolkit
{

class NOLVEKGUITOOLKIT_EXPORT CWarningDlg : public CBaseDialogWithBottom
{
    Q_OBJECT
public:
    CWarningDlg(const QString& strTitle, const QString& strText, QWidget* pParent,
                const QPixmap& pixmap = QPixmap());
    ~CWarningDlg() override;

    QString GetText() const;

    // Runs the question modally: 1 when the user confirmed, 0 otherwise (cancel, close, Escape).
    static int CheckMessageInfo(const QString& strTitle, const QString& strText, QWidget* pParent,
                                const QPixmap& pixmap);

private:
    class QLabel* m_pLabelText = nullptr;
};

} // namespace NolvekGUIToolkit
