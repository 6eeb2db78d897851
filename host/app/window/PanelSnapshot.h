#pragma once
// SPanelSnapshot is what the host window shows of one panel at one moment: the panel's own values
// (nickname, panel ID, connection) and its areas, zones and outputs, each with the state its panel
// last reported. CDeviceTreeFeed reads it through the device manager's delegates and hands it to
// CDeviceTreeModel, which shows it; the model keeps no reference into the plug-in.
//
//   SPanelSnapshot snapshot;
//   snapshot.id = 12;
//   snapshot.strNickname = QStringLiteral("Home");
//   snapshot.vecAreas.push_back({101, 1, QStringLiteral("House"), EElementState::kDisarmed, {}});
//   model.ApplyPanel(snapshot);
//
// An element's state is what its panel's last full list said of it ("S" of the element's item):
// areas are set or unset, zones normal, in alarm or omitted (bypassed), outputs on or off. An
// element the panel's latest data did not report (the panel is offline, or dropped it) is
// kNotReported, whatever it was before.
//
// Thread rules: value types; no shared state.

#include <nolvek/ID.h>

#include <QString>

#include <vector>

namespace NolvekHost
{

enum class EElementState
{
    kNotReported,
    kArmed,
    kDisarmed,
    kNormal,
    kAlarm,
    kBypassed,
    kOn,
    kOff,
    // A word the host does not know; SElementSnapshot::strOtherState holds it.
    kOther,
};

struct SElementSnapshot
{
    nolvek::ID id = 0;
    int iNo = -1;
    QString strName;
    EElementState eState = EElementState::kNotReported;
    QString strOtherState;

    bool operator==(const SElementSnapshot& other) const
    {
        return id == other.id && iNo == other.iNo && strName == other.strName && eState == other.eState &&
               strOtherState == other.strOtherState;
    }
    bool operator!=(const SElementSnapshot& other) const { return !(*this == other); }
};

struct SPanelSnapshot
{
    nolvek::ID id = 0;
    QString strNickname;
    // The cloud panel ID (the login's LoginAddress).
    QString strPanelId;
    // The panel's own description, as its data gave it.
    QString strDescription;
    // The connection's progress (0 to 14; 7: online).
    int iProgress = 0;
    bool bOnline = false;
    bool bStreamOpen = false;
    bool bAutoGuard = false;
    std::vector<SElementSnapshot> vecAreas;
    std::vector<SElementSnapshot> vecZones;
    std::vector<SElementSnapshot> vecOutputs;

    // The panel's own values, not its elements.
    bool SameHead(const SPanelSnapshot& other) const
    {
        return id == other.id && strNickname == other.strNickname && strPanelId == other.strPanelId &&
               strDescription == other.strDescription && iProgress == other.iProgress &&
               bOnline == other.bOnline && bStreamOpen == other.bStreamOpen && bAutoGuard == other.bAutoGuard;
    }
};

} // namespace NolvekHost
