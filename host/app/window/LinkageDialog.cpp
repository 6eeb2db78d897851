/*
 * Shows the alarm settings of one panel or one zone as a form per event type and writes them back
 * on OK. The constructor takes the delegate, builds the forms and has Read fill them. On OK,
 * accept calls Apply, which checks every camera field through ReadCameras before it writes, and
 * closes the dialog only if every write succeeded. The flag bRead ties the two halves together: a
 * form that could not be read is disabled and never written.
 */
#include "LinkageDialog.h"

#include <Base/Error.h>
#include <UiDataController/PublicClientController.h>
#include <nolvek/IAbstractCorvaneDevice.h>
#include <nolvek/IAbstractCorvaneDeviceManager.h>
#include <nolvek/IAbstractCorvaneZone.h>
#include <nolvek/ZoneEventConfig.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>

#include <limits>

namespace NolvekHost
{

CLinkageDialog::CLinkageDialog(nolvek::IAbstractCorvaneDeviceManager* pManager, EScope eScope, nolvek::ID id,
                               const QString& strWhat, QWidget* pParent)
    : QDialog(pParent), m_eScope(eScope)
{
    // Only the delegate of the scope is filled; the other stays empty, so every later use has to
    // branch on m_eScope. The manager must not be null here.
    if (eScope == EScope::kPanel)
        m_device = CHeldDelegate(pManager, pManager->GetDeviceByID(id));
    else
        m_zone = CHeldDelegate(pManager, pManager->GetZoneByID(id));
    setWindowTitle(tr("Linkage settings of %1").arg(strWhat));
    auto* pLayout = new QVBoxLayout(this);
    for (const int iEventType : EventTypes(eScope))
    {
        SForm form;
        form.iType = iEventType;
        form.pBox = new QGroupBox(tr("Alarms of event type %1").arg(iEventType), this);
        auto* pForm = new QFormLayout(form.pBox);
        auto* pSoundRow = new QHBoxLayout();
        form.pSound = new QCheckBox(tr("Alarm sound"), form.pBox);
        form.pSoundId = new QSpinBox(form.pBox);
        // A spin box stops at 99 by default, which would cut off larger sound IDs.
        form.pSoundId->setRange(0, std::numeric_limits<int>::max());
        form.pSoundId->setPrefix(tr("sound "));
        pSoundRow->addWidget(form.pSound);
        pSoundRow->addWidget(form.pSoundId, 1);
        pForm->addRow(pSoundRow);
        form.pEmail = new QCheckBox(tr("Send an e-mail"), form.pBox);
        form.pEMap = new QCheckBox(tr("Show the e-map"), form.pBox);
        form.pVideo = new QCheckBox(tr("Show video"), form.pBox);
        form.pWall = new QCheckBox(tr("Show on the video wall"), form.pBox);
        for (QCheckBox* pBox : {form.pEmail, form.pEMap, form.pVideo, form.pWall})
            pForm->addRow(pBox);
        form.pCameras = new QLineEdit(form.pBox);
        form.pCameras->setPlaceholderText(eScope == EScope::kPanel ? tr("one camera ID, or none")
                                                                   : tr("camera IDs, e.g. 3, 1, 7"));
        pForm->addRow(eScope == EScope::kPanel ? tr("Camera") : tr("Cameras"), form.pCameras);
        pLayout->addWidget(form.pBox);
        m_vecForms.push_back(form);
    }
    m_pLabelError = new QLabel(this);
    m_pLabelError->setObjectName(QStringLiteral("m_pLabelError"));
    m_pLabelError->setWordWrap(true);
    m_pLabelError->setStyleSheet(QStringLiteral("color: #b00020;"));
    m_pLabelError->hide();
    pLayout->addWidget(m_pLabelError);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CLinkageDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CLinkageDialog::reject);
    pLayout->addWidget(pButtons);

    // The forms are read once they are in the vector, because Read stores the flag and the panel's
    // settings in the form itself and Apply needs them from there.
    for (SForm& form : m_vecForms)
        Read(form);
}

CLinkageDialog::~CLinkageDialog() = default;

std::vector<int> CLinkageDialog::EventTypes(EScope eScope)
{
    return {eScope == EScope::kPanel ? kPanelEventType : kZoneEventType};
}

void CLinkageDialog::Read(SForm& form)
{
    bool bSound = false, bEmail = false, bEMap = false, bVideo = false, bWall = false;
    int iSoundId = 0;
    QStringList listCameras;
    if (m_eScope == EScope::kPanel)
    {
        // Without a delegate the call is skipped and bRead stays false. The settings are read into
        // the form, not a local, so that Apply can start from them.
        form.bRead = m_device && m_device->GetEventConfig(form.panelConfig, form.iType);
        const nolvek::DeviceEventConfig& config = form.panelConfig;
        bSound = config.TriggerAlarmSound;
        iSoundId = config.AlarmSoundID;
        bEmail = config.TriggerSendEmail;
        bEMap = config.TriggerEMap;
        bVideo = config.TriggerVideo;
        bWall = config.TriggerTVWall;
        // A negative ID means no camera and leaves the field empty; 0 is a camera like any other.
        if (config.TriggerCameraID >= 0)
            listCameras << QString::number(config.TriggerCameraID);
    }
    else
    {
        nolvek::ZoneEventConfig config;
        form.bRead = m_zone && m_zone->GetEventConfig(config, form.iType);
        bSound = config.TriggerAlarmSound;
        iSoundId = config.AlarmSoundID;
        bEmail = config.TriggerSendEmail;
        bEMap = config.TriggerEMap;
        bVideo = config.TriggerVideo;
        bWall = config.TriggerTVWall;
        for (const int32_t iCamera : config.CameraIDs)
            listCameras << QString::number(iCamera);
    }
    form.pSound->setChecked(bSound);
    form.pSoundId->setValue(iSoundId);
    form.pEmail->setChecked(bEmail);
    form.pEMap->setChecked(bEMap);
    form.pVideo->setChecked(bVideo);
    form.pWall->setChecked(bWall);
    form.pCameras->setText(listCameras.join(QStringLiteral(", ")));
    form.pBox->setEnabled(form.bRead);
    if (!form.bRead)
        form.pBox->setToolTip(tr("There are no settings for this event type."));
}

// Turns "3, 1, 7" into 3, 1, 7 in that order, spaces ignored. An empty field is valid and gives no
// cameras. "3,,7" fails because the empty part is no number, and "-1" fails as negative. For a
// panel "3, 1" fails too, as it takes one camera at most. After a failure the vector may hold the
// IDs read so far.
bool CLinkageDialog::ReadCameras(const SForm& form, std::vector<int32_t>& vecCameras) const
{
    vecCameras.clear();
    const QString strText = form.pCameras->text().trimmed();
    if (strText.isEmpty())
        return true;
    for (const QString& strPart : strText.split(QLatin1Char(',')))
    {
        bool bNumber = false;
        const int iCamera = strPart.trimmed().toInt(&bNumber);
        if (!bNumber || iCamera < 0)
            return false;
        vecCameras.push_back(iCamera);
    }
    return m_eScope == EScope::kZone || vecCameras.size() <= 1;
}

void CLinkageDialog::ShowError(const QString& strText)
{
    m_pLabelError->setText(strText);
    m_pLabelError->setVisible(!strText.isEmpty());
}

bool CLinkageDialog::Apply()
{
    // Every field is checked before anything is written: a half-written change is no change the
    // user asked for.
    for (const SForm& form : m_vecForms)
    {
        std::vector<int32_t> vecCameras;
        if (form.bRead && !ReadCameras(form, vecCameras))
        {
            ShowError(m_eScope == EScope::kPanel ? tr("The camera is one camera ID, or none.")
                                                 : tr("The cameras are camera IDs separated by commas."));
            return false;
        }
    }
    for (const SForm& form : m_vecForms)
    {
        if (!form.bRead)
            continue;
        std::vector<int32_t> vecCameras;
        // The result can be ignored: the loop above has already accepted the same text.
        ReadCameras(form, vecCameras);
        // Clears the last error, so that one left by an earlier call is not reported as the reason
        // for this write.
        Base::Error::SetLastError({0, 0});
        bool bDone = false;
        if (m_eScope == EScope::kPanel)
        {
            // Starts from the settings as they were read, so whatever the form does not show is
            // kept.
            nolvek::DeviceEventConfig config = form.panelConfig;
            config.TriggerAlarmSound = form.pSound->isChecked();
            config.AlarmSoundID = form.pSoundId->value();
            config.TriggerSendEmail = form.pEmail->isChecked();
            config.TriggerEMap = form.pEMap->isChecked();
            config.TriggerVideo = form.pVideo->isChecked();
            config.TriggerTVWall = form.pWall->isChecked();
            // Writes -1 for an empty field, which Read shows as an empty field again.
            config.TriggerCameraID = vecCameras.empty() ? -1 : vecCameras.front();
            bDone = m_device->SetEventConfig(form.iType, config);
        }
        else
        {
            nolvek::ZoneEventConfig config;
            config.TriggerAlarmSound = form.pSound->isChecked();
            config.AlarmSoundID = form.pSoundId->value();
            config.TriggerSendEmail = form.pEmail->isChecked();
            config.TriggerEMap = form.pEMap->isChecked();
            config.TriggerVideo = form.pVideo->isChecked();
            config.TriggerTVWall = form.pWall->isChecked();
            config.CameraIDs = vecCameras;
            // The zone's call takes the settings first and the event type second, the reverse of
            // the panel's call above.
            bDone = m_zone->SetEventConfig(config, form.iType);
        }
        if (!bDone)
        {
            ShowError(tr("The settings of event type %1 were not saved: %2")
                          .arg(form.iType)
                          .arg(UiDataController::CPublicClientController::GetErrorInfo()));
            // Stops at the first refusal; forms written before it stay written.
            return false;
        }
    }
    ShowError(QString());
    return true;
}

// When Apply fails, the base class is not called, so the dialog stays open with the user's input
// and the error text.
void CLinkageDialog::accept()
{
    if (Apply())
        QDialog::accept();
}

} // namespace NolvekHost
