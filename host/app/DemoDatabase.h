#pragma once
// CDemoDatabase gives the demo's panels to a host that has none: when nolvek-host runs on its
// embedded cloud and the plug-in loaded no panel, the scenario's panels are put into the plug-in's
// database, so that the demo and a script find panels to connect to without any set-up.
//
// Until the host can add panels through the management page, the only way in that stays within
// the host interfaces is the plug-in's own import (IAbstractDBOperation::ImportDB) of a database
// file of an older installation. So the demo writes such a file: the plug-in's database template
// with one row per scenario panel (its nickname, panel ID, client user name, user code and app
// password, the credentials encoded under a key made beside the file), and the rows a new panel
// starts with (the panel's default alarm linkage, its alarm guard off). The plug-in imports it only
// while no panel is loaded, so the host initialises it again around the import:
//
//   Init -> no panel in GetDeviceInfos -> Uninit -> ImportDB(demo file) -> Init
//
//   QString strMessage;
//   switch (CDemoDatabase::ProvideIfEmpty(pApi, scenario, strMessage)) ...
//
// The file and its key live in a private temporary folder and go when the import is done. This
// class is the demo's only knowledge of the plug-in's row format; it goes once panels can be added.
//
// Thread rules: the user-interface thread (it calls the plug-in's Init and Uninit).

#include <QByteArray>
#include <QString>

#include <vector>

namespace nolvek
{
class IClientManagerPluginAPI;
}

namespace NolvekHost
{

class CDemoDatabase
{
public:
    // One scenario panel as the host stores it.
    struct SPanel
    {
        QString strPanelId;
        QString strNickname;
        QString strUserName;
        QString strUserCode;
        QString strAppPassword;
    };

    enum class EOutcome
    {
        // The plug-in has panels already, or offers no device manager to ask.
        kNotNeeded,
        kImported,
        // The panels could not be given; the plug-in runs again without them (strMessage says why).
        kFailed,
        // The second Init failed: the plug-in is not initialised (strMessage says so).
        kInitFailed,
    };

    CDemoDatabase() = delete;

    // The panels of a simulator scenario (docs/cloudsim.md), with the demo's own keys "nickname"
    // (default: the panel ID) and "userName" (default "demo").
    static bool ReadPanels(const QByteArray& scenario, std::vector<SPanel>& vecPanels, QString& strError);
    // Writes the database file strFolder/<strDBName>, its credential.key beside it.
    static bool Write(const QString& strFolder, const std::string& strDBName,
                      const std::vector<SPanel>& vecPanels, QString& strFile, QString& strError);
    // The whole step above, on an initialised plug-in.
    static EOutcome ProvideIfEmpty(nolvek::IClientManagerPluginAPI* pApi, const QByteArray& scenario,
                                   QString& strMessage);
};

} // namespace NolvekHost
