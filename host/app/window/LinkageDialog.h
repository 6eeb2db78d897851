#pragma once
// CLinkageDialog lets the user read and change what an alarm of a panel or of a zone sets off in
// the host (its alarm linkage): per event type the panel or zone has, whether to sound an alarm
// sound (and which), send an e-mail, show the e-map, show video, put it on the video wall, and
// which cameras. It reads the settings through the element's delegate when it opens and writes
// them back with SetEventConfig on OK; a refusal shows the host's text for the last error in the
// dialog, which stays open.
//
//   CLinkageDialog dialog(pManager, CLinkageDialog::EScope::kZone, idZone, tr("Hall of Home"), this);
//   dialog.open();                       // OK writes; Cancel changes nothing
//
// A panel's event type links one camera (its field takes one number or none), a zone's a list in
// the user's order ("3, 1, 7"). An event type that the element has no settings for is shown, but
// cannot be changed.
//
// The dialog holds the element's delegate while it is open: a panel or zone deleted meanwhile is
// refused by its own delegate, with the plug-in's reason, rather than found missing.
//
// Thread rules: a dialog: the user-interface thread only. The manager must outlive the dialog (the
// window that opens it goes before Uninit).

#include "HeldDelegate.h"

#include <nolvek/DeviceEventConfig.h>
#include <nolvek/ID.h>

#include <QDialog>
#include <QString>

#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace nolvek
{
class IAbstractCorvaneDeviceManager;
}

namespace NolvekHost
{

class CLinkageDialog : public QDialog
{
    Q_OBJECT

public:
    enum class EScope
    {
        kPanel,
        kZone,
    };

    // The event types the plug-in keeps settings for: a panel's and a zone's.
    static constexpr int kPanelEventType = 2613;
    static constexpr int kZoneEventType = 6500;
    // Those of the scope, in the order the dialog shows them.
    static std::vector<int> EventTypes(EScope eScope);

    // The widgets of one event type.
    struct SForm
    {
        int iType = 0;
        bool bRead = false;
        QGroupBox* pBox = nullptr;
        QCheckBox* pSound = nullptr;
        QSpinBox* pSoundId = nullptr;
        QCheckBox* pEmail = nullptr;
        QCheckBox* pEMap = nullptr;
        QCheckBox* pVideo = nullptr;
        QCheckBox* pWall = nullptr;
        QLineEdit* pCameras = nullptr;
        // A panel's settings carry a field the dialog does not show; it goes back as it came.
        nolvek::DeviceEventConfig panelConfig;
    };

    CLinkageDialog(nolvek::IAbstractCorvaneDeviceManager* pManager, EScope eScope, nolvek::ID id,
                   const QString& strWhat, QWidget* pParent = nullptr);
    ~CLinkageDialog() override;

    // What OK does: writes every event type read; false (and the reason shown) at the first refusal.
    bool Apply();

    const std::vector<SForm>& Forms() const { return m_vecForms; }
    QLabel* ErrorLabel() const { return m_pLabelError; }

    void accept() override;

private:
    void Read(SForm& form);
    // The camera field as IDs; false when it holds anything else (or, for a panel, more than one).
    bool ReadCameras(const SForm& form, std::vector<int32_t>& vecCameras) const;
    void ShowError(const QString& strText);

    const EScope m_eScope;
    // One of them, by the scope.
    CHeldDelegate<nolvek::IAbstractCorvaneDevice> m_device;
    CHeldDelegate<nolvek::IAbstractCorvaneZone> m_zone;
    std::vector<SForm> m_vecForms;
    QLabel* m_pLabelError = nullptr;
};

} // namespace NolvekHost
