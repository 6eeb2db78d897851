#pragma once
// CBaseDialogWithBottom is a host dialog with a bottom bar holding a confirm and a cancel button.
// By default confirm accepts and cancel rejects; a dialog that must check its entries first takes
// the confirm button over with ReConnect, which removes every connection of that signal before it
// makes the new one.
//
//   ReConnect(GetConfirmBtn(), SIGNAL(clicked()), this, SLOT(OnAddDevice()), Qt::AutoConnection);
//
// Child objects: "m_pBtnConfirm", "m_pBtnCancel" (besides CBaseDialog's).
//
// Thread rules: a widget: the user-interface thread only.

#include <NolvekGUIToolkit/BaseDialog.h>
#include <NolvekGUIToolkit/NolvekGUIToolkitExport.h>

namespace NolvekGUIToolkit
{

class NOLVEKGUITOOLKIT_EXPORT CBaseDialogWithBottom : public CBaseDialog
{
    Q_OBJECT
public:
    explicit CBaseDialogWithBottom(QWidget* pParent = nullptr);
    ~CBaseDialogWithBottom() override;

    void SetConfirmBtnText(const QString& strText);
    void SetCancelBtnText(const QString& strText);
    QPushButton* GetConfirmBtn() const { return m_pBtnConfirm; }
    QPushButton* GetCancelBtn() const { return m_pBtnCancel; }

    // Disconnects everything from pSender's signal, then connects it to pReceiver's slot (the
    // SIGNAL() / SLOT() texts). False when the new connection could not be made.
    static bool ReConnect(const QObject* pSender, const char* szSignal, const QObject* pReceiver,
                          const char* szSlot, Qt::ConnectionType type = Qt::AutoConnection);

private:
    QPushButton* m_pBtnConfirm = nullptr;
    QPushButton* m_pBtnCancel = nullptr;
};

} // namespace NolvekGUIToolkit
