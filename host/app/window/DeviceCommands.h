#pragma once
// CDeviceCommands is what the host window's menus do to a panel or one of its elements: each
// command takes the element's delegate from the device manager, calls it, gives it back, and
// answers with a line for the status bar ("Armed area 1 of DEMO0001 (mode 0)") or, when the
// plug-in refused, that line with the host's text for the calling thread's last error.
//
//   CDeviceCommands commands(pManager);
//   const CDeviceCommands::SAnswer answer = commands.Run(CDeviceCommands::ECommand::kArm, target, 0);
//   statusLabel.setText(answer.strText);
//   if (!answer.bDone) CInformationMgr::ShowLastErrorInfo(answer.strErrorInfo, ...);
//
// A command that is sent is done: the panel's answer comes later, as a pass of data the tree
// shows. The delegates carry the calls that must run on the user-interface thread there.
//
// Thread rules: Run on any thread (the window calls it on the user-interface thread); the last
// error it reads is that thread's. The manager must outlive the object.

#include <nolvek/ID.h>

#include <QCoreApplication>
#include <QString>

namespace nolvek
{
class IAbstractCorvaneDeviceManager;
}

namespace NolvekHost
{

class CDeviceCommands
{
    Q_DECLARE_TR_FUNCTIONS(CDeviceCommands)

public:
    enum class ECommand
    {
        // Panels.
        kLogin,
        kLogout,
        kFetchLog,
        kGuardOn,
        kGuardOff,
        // Areas: kArm takes the panel's mode.
        kArm,
        kDisarm,
        // Zones.
        kBypass,
        kRestore,
        // Outputs.
        kSwitchOn,
        kSwitchOff,
    };

    // What a command is for: a panel (id is the panel's) or an element of one.
    struct STarget
    {
        nolvek::ID id = 0;
        nolvek::ID idDevice = 0;
        int iNo = -1;
        // The panel's cloud panel ID, for the answer's text.
        QString strPanelId;
    };

    struct SAnswer
    {
        bool bDone = false;
        QString strText;
        // The host's text for the last error of a refusal.
        QString strErrorInfo;
    };

    explicit CDeviceCommands(nolvek::IAbstractCorvaneDeviceManager* pManager);

    SAnswer Run(ECommand eCommand, const STarget& target, int iMode = 0) const;

private:
    nolvek::IAbstractCorvaneDeviceManager* const m_pManager;
};

} // namespace NolvekHost
