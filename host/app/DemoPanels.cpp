/*
 * Turns the demo scenario's JSON into add commands for the management page and counts the panel
 * rows already stored in the plug-in's database. The two functions share no state and do not call
 * each other. Both report failure as false with a reason in strError.
 */
#include "DemoPanels.h"

#include <Base/FileUtil.h>
#include <Sqlite3DO/SQLite3Conn.h>
#include <Sqlite3DO/SQLite3Row.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <exception>

namespace NolvekHost
{

bool CDemoPanels::Read(const QByteArray& scenario, std::vector<SPageCommand>& vecAdds, QString& strError)
{
    vecAdds.clear();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(scenario, &parseError);
    if (!document.isObject())
    {
        strError = QStringLiteral("the demo scenario is not a JSON object: %1").arg(parseError.errorString());
        return false;
    }
    // A missing "panels" array reads as an empty one, so the result is true with no commands.
    const QJsonArray panels = document.object().value(QStringLiteral("panels")).toArray();
    for (int i = 0; i < panels.size(); ++i)
    {
        const QJsonObject panel = panels.at(i).toObject();
        SPageCommand add;
        add.eKind = SPageCommand::EKind::kAdd;
        add.strPanelId = panel.value(QStringLiteral("panelId")).toString();
        // Covers a missing panelId, one that is not a string, and an entry that is not an object.
        // The number in the message counts from 0.
        if (add.strPanelId.isEmpty())
        {
            strError = QStringLiteral("panel %1 of the demo scenario has no panelId").arg(i);
            // Drops the commands built so far, so a caller never adds half a scenario.
            vecAdds.clear();
            return false;
        }
        // The default replaces a missing or non-string nickname; an empty string is kept.
        add.strNickname = panel.value(QStringLiteral("nickname")).toString(add.strPanelId);
        add.strUserName = panel.value(QStringLiteral("userName")).toString(QStringLiteral("demo"));
        add.strAppPassword = panel.value(QStringLiteral("appPassword")).toString();
        add.strUserCode = panel.value(QStringLiteral("userCode")).toString();
        add.bNewGroup = true;
        vecAdds.push_back(add);
    }
    return true;
}

bool CDemoPanels::CountStoredPanels(int64_t& iCount, QString& strError)
{
    // Set before the file is opened, so the count is 0, not a stale value, when the read fails.
    iCount = 0;
    const std::string strPath = Base::FileUtil::GetCurExeDirUtf8() + "CorvaneDevice";
    try
    {
        Sqlite3DO::CSQLite3Conn connection;
        connection.Open(strPath, false, "");
        connection.Query("SELECT COUNT(*) FROM CorvaneDevice", {},
                         [&](const Sqlite3DO::CSQLite3Row& row)
                         {
                             iCount = row.GetInt64(0);
                             return false;
                         });
    }
    catch (const std::exception& error)
    {
        strError = QStringLiteral("cannot read the panels of %1: %2")
                       .arg(QString::fromStdString(strPath), QString::fromLocal8Bit(error.what()));
        return false;
    }
    return true;
}

} // namespace NolvekHost
