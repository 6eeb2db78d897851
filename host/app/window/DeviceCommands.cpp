/*
 * Turns a menu command into one call on a device, area, zone or output delegate and words the
 * outcome for the user. Run clears the thread's last error, looks the delegate up by ID, makes the
 * call, and then builds the answer from two flags, whether the delegate was found and whether the
 * call was accepted. The last error is read only after a refusal, so the clearing, the call and
 * the reading must stay in that order on one thread. Nothing is kept between calls except the
 * manager pointer.
 */
#include "DeviceCommands.h"

#include "HeldDelegate.h"

#include <Base/Error.h>
#include <UiDataController/PublicClientController.h>
#include <nolvek/IAbstractCorvaneDevice.h>
#include <nolvek/IAbstractCorvaneDeviceManager.h>
#include <nolvek/IAbstractCorvaneOutput.h>
#include <nolvek/IAbstractCorvaneSubSystem.h>
#include <nolvek/IAbstractCorvaneZone.h>

namespace NolvekHost
{

namespace
{

// The value a zone's bypass and an output's switch take.
constexpr int kOn = 1;
constexpr int kOff = 0;

} // namespace

// Only stores the pointer. Run calls through it without a check, so it must not be null by then.
CDeviceCommands::CDeviceCommands(nolvek::IAbstractCorvaneDeviceManager* pManager) : m_pManager(pManager) {}

// The command decides which lookup target.id goes to, so the ID must be of the matching kind: a
// panel's for login, an area's for arming. target.iNo and target.strPanelId only fill in the
// texts, and target.idDevice is not read here.
CDeviceCommands::SAnswer CDeviceCommands::Run(ECommand eCommand, const STarget& target, int iMode) const
{
    const QString& strPanel = target.strPanelId;
    QString strDone;
    QString strFailed;
    // Cleared first, so that a refusal that sets no error is not told with an older one.
    Base::Error::SetLastError({0, 0});
    bool bFound = true;
    bool bDone = false;
    switch (eCommand)
    {
    case ECommand::kLogin:
    case ECommand::kLogout:
    case ECommand::kFetchLog:
    case ECommand::kGuardOn:
    case ECommand::kGuardOff:
    {
        // The five panel commands share this lookup; the inner switch then picks the call. The
        // holder lives until the end of this block, so the delegate stays held during the call.
        CHeldDelegate<nolvek::IAbstractCorvaneDevice> device(m_pManager,
                                                             m_pManager->GetDeviceByID(target.id));
        bFound = static_cast<bool>(device);
        switch (eCommand)
        {
        case ECommand::kLogin:
            strDone = tr("Logging in %1").arg(strPanel);
            strFailed = tr("Log in of %1 failed").arg(strPanel);
            // The test of the holder comes first, so a panel that is gone leaves bDone false and
            // Login is not called.
            bDone = device && device->Login();
            break;
        case ECommand::kLogout:
            strDone = tr("Logged out %1").arg(strPanel);
            strFailed = tr("Log out of %1 failed").arg(strPanel);
            if (device)
                device->Logout();
            // No result is taken from Logout, so the command counts as done whenever the panel was
            // found, and its failure text can only appear with the "no longer has it" reason.
            bDone = bFound;
            break;
        case ECommand::kFetchLog:
            strDone = tr("Asked %1 for its event log").arg(strPanel);
            strFailed = tr("Fetching the event log of %1 failed").arg(strPanel);
            bDone = device && device->GetLog();
            break;
        // Only kGuardOn and kGuardOff get here, as the outer case labels let in no other command.
        // A panel command added to those labels needs its own case, or it would switch the guard
        // off.
        default:
        {
            const bool bOn = eCommand == ECommand::kGuardOn;
            strDone =
                bOn ? tr("Alarm guard of %1 on").arg(strPanel) : tr("Alarm guard of %1 off").arg(strPanel);
            strFailed = bOn ? tr("Switching the alarm guard of %1 on failed").arg(strPanel)
                            : tr("Switching the alarm guard of %1 off failed").arg(strPanel);
            bDone = device && device->SetAutoGuard(bOn);
            break;
        }
        }
        break;
    }
    case ECommand::kArm:
    case ECommand::kDisarm:
    {
        CHeldDelegate<nolvek::IAbstractCorvaneSubSystem> area(m_pManager, m_pManager->GetAreaByID(target.id));
        bFound = static_cast<bool>(area);
        const bool bArm = eCommand == ECommand::kArm;
        // With area 2, panel DEMO0001 and mode 1 this gives "Armed area 2 of DEMO0001 (mode 1)".
        strDone = bArm ? tr("Armed area %1 of %2 (mode %3)").arg(target.iNo).arg(strPanel).arg(iMode)
                       : tr("Disarmed area %1 of %2").arg(target.iNo).arg(strPanel);
        strFailed = bArm ? tr("Arming area %1 of %2 failed").arg(target.iNo).arg(strPanel)
                         : tr("Disarming area %1 of %2 failed").arg(target.iNo).arg(strPanel);
        // The mode is not used for disarming.
        bDone = area && area->Arm(bArm, bArm ? iMode : 0);
        break;
    }
    case ECommand::kBypass:
    case ECommand::kRestore:
    {
        CHeldDelegate<nolvek::IAbstractCorvaneZone> zone(m_pManager, m_pManager->GetZoneByID(target.id));
        bFound = static_cast<bool>(zone);
        const bool bBypass = eCommand == ECommand::kBypass;
        strDone = bBypass ? tr("Bypassed zone %1 of %2").arg(target.iNo).arg(strPanel)
                          : tr("Restored zone %1 of %2").arg(target.iNo).arg(strPanel);
        strFailed = bBypass ? tr("Bypassing zone %1 of %2 failed").arg(target.iNo).arg(strPanel)
                            : tr("Restoring zone %1 of %2 failed").arg(target.iNo).arg(strPanel);
        // Both zone commands are the same call with a different value: kBypass passes 1, kRestore
        // passes 0.
        bDone = zone && zone->Bypass(bBypass ? kOn : kOff);
        break;
    }
    case ECommand::kSwitchOn:
    case ECommand::kSwitchOff:
    {
        CHeldDelegate<nolvek::IAbstractCorvaneOutput> output(m_pManager,
                                                             m_pManager->GetOutputByID(target.id));
        bFound = static_cast<bool>(output);
        const bool bOn = eCommand == ECommand::kSwitchOn;
        strDone = bOn ? tr("Switched output %1 of %2 on").arg(target.iNo).arg(strPanel)
                      : tr("Switched output %1 of %2 off").arg(target.iNo).arg(strPanel);
        strFailed = bOn ? tr("Switching output %1 of %2 on failed").arg(target.iNo).arg(strPanel)
                        : tr("Switching output %1 of %2 off failed").arg(target.iNo).arg(strPanel);
        bDone = output && output->SwitchOutput(bOn ? kOn : kOff);
        break;
    }
    }

    SAnswer answer;
    answer.bDone = bDone;
    if (bDone)
    {
        answer.strText = strDone;
        return answer;
    }
    const Base::Error::ErrorCode error = Base::Error::GetLastError();
    // A missing element is told first, whatever the last error holds, since no command reached a
    // delegate. After that, a pair still at {0, 0} means nothing set an error since the clearing
    // at the top.
    if (!bFound)
        answer.strErrorInfo = tr("The plug-in no longer has it.");
    else if (error.first == 0 && error.second == 0)
        // The one refusal that tells no reason: an event log is asked of a panel that is online.
        answer.strErrorInfo = eCommand == ECommand::kFetchLog ? tr("The panel is not online.")
                                                              : tr("The plug-in gave no reason.");
    else
        answer.strErrorInfo = UiDataController::CPublicClientController::GetErrorInfo();
    // Both texts go in with one arg call, so a percent sign and digit inside the first are not
    // taken for a placeholder. Example: "Arming area 2 of DEMO0001 failed: The plug-in gave no
    // reason."
    answer.strText = tr("%1: %2").arg(strFailed, answer.strErrorInfo);
    return answer;
}

} // namespace NolvekHost
