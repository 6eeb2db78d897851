#pragma once
// CDemoPanels reads the panels of the demo scenario as the add operations a user would make on
// the management page for them (nickname, client user name, panel ID, app password, user code,
// with a new group each), so that the host's first start on its embedded cloud adds them through
// the page, as a newcomer would, rather than behind the plug-in's back.
//
//   std::vector<SPageCommand> vecAdds;
//   if (CDemoPanels::Read(scenario, vecAdds, strError))
//       for (const SPageCommand& add : vecAdds) driver.Execute(add);
//
// Thread rules: any thread; CountStoredPanels after the plug-in's Init (it made the file).

#include "PageCommand.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace NolvekHost
{

class CDemoPanels
{
public:
    CDemoPanels() = delete;

    // False, with the reason, for a scenario that is not a JSON object or names a panel without
    // its panelId.
    static bool Read(const QByteArray& scenario, std::vector<SPageCommand>& vecAdds, QString& strError);
    // The panel rows the plug-in's database in the host's data folder holds, loaded or not (a
    // panel whose credentials do not decode stays stored, unloaded); false, with the reason, when
    // the file cannot be read.
    static bool CountStoredPanels(int64_t& iCount, QString& strError);
};

} // namespace NolvekHost
