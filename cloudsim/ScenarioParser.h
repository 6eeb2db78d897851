#pragma once
// CScenarioParser reads a scenario (JSON) into simulated panels. It checks everything before it
// returns a panel, so a typo in a scenario file is reported with the place it sits at
// ("panels[1].zones[3]: \"number\" must be a whole number from 0") instead of serving a panel
// that silently lacks what the test expected.
//
// Scenario: {"panels": [{"panelId": "AB12CD34", "appPassword": "...", "userCode": "123456",
//   "health": "ok", "description": "...", "expires": "yyyy-MM-dd",
//   "areas": [{"number": 1, "name": "House", "state": "Unset"}],
//   "zones": [{"number": 1, "name": "Front door", "state": "Normal"}],
//   "outputs": [{"number": 1, "name": "Siren", "state": "Off"}],
//   "events": [{"afterMs": 500, "source": "input", "number": 2, "e": "Alarm", "t": "Burglary"}]}]}
// "health", "description", "expires", the element lists, "state" and "events" are optional.
//
// Thread rules: stateless; safe from any thread.

#include "SimPanel.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace CloudSim
{

class CScenarioParser
{
public:
    using PanelList = std::vector<std::unique_ptr<CSimPanel>>;

    // Fills *pPanels and returns true, or leaves it untouched and says why in *pError.
    static bool Parse(const QByteArray& json, PanelList* pPanels, QString* pError);
};

} // namespace CloudSim
