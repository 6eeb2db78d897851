#pragma once
// CBaseDialog is the frame of every host dialog: a title bar of its own (the title, a close
// button) over a content widget on which the dialog builds its form.
//
//   CMyDialog::CMyDialog(QWidget* pParent) : CBaseDialog(pParent)
//   {
//       SetCloseBtnVisible(true);
//       ui.setupUi(GetSetUpUiWidget());
//   }
//   dialog.SetTitle(tr("Add"));
//   if (dialog.exec() == QDialog::Accepted) ...
//
// The dialog has no window-manager frame: the user moves it by dragging its title bar. The close
// button (shown until SetCloseBtnVisible(false)) rejects the dialog, as Escape does. SetTitle sets
// the window title too. Child objects: "m_pLabelTitle", "m_pBtnClose", "m_pWidgetSetUpUi".
//
// Thread rules: a widget: the user-interface thread only.

#include <NolvekGUIToolkit/NolvekGUIToolkitExport.h>

#include <QDialog>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace NolvekGUIToolkit
{

class NOLVEKGUITOOLKIT_EXPORT CBaseDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CBaseDialog(QWidget* pParent = nullptr);
    ~CBaseDialog() override;

    void SetTitle(const QString& strTitle);
    QString GetTitle() const;
    void SetCloseBtnVisible(bool bVisible);
    QPushButton* GetCloseBtn() const { return m_pBtnClose; }
    // The widget the dialog's form is built on.
    QWidget* GetSetUpUiWidget() const { return m_pWidgetSetUpUi; }

protected:
    // The frame's own layout: title bar, content, and what subclasses add below.
    QVBoxLayout* GetFrameLayout() const { return m_pFrameLayout; }

private:
    QVBoxLayout* m_pFrameLayout = nullptr;
    QLabel* m_pLabelTitle = nullptr;
    QPushButton* m_pBtnClose = nullptr;
    QWidget* m_pWidgetSetUpUi = nullptr;
};

} // namespace NolvekGUIToolkit
