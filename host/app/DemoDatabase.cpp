/*
 * Fills an empty plug-in database with the scenario's panels by way of a database file that the
 * plug-in imports. ProvideIfEmpty drives it: it checks that no panel is loaded or stored, has
 * ReadPanels turn the JSON into SPanel entries, has Write store them in a temporary SQLite file,
 * and then runs the import between Uninit and Init. The helpers return false and put the reason in
 * the caller's string, which ends up as strMessage. The order matters: whatever can be refused
 * beforehand is refused while the plug-in is still initialised.
 */
#include "DemoDatabase.h"

#include <Base/Encrypt.h>
#include <Base/FileUtil.h>
#include <Sqlite3DO/SQLite3Conn.h>
#include <Sqlite3DO/SQLite3Row.h>
#include <UiDataController/DBTemplate.h>
#include <nolvek/DeviceInfo.h>
#include <nolvek/IAbstractCorvaneDeviceManager.h>
#include <nolvek/IAbstractDBOperation.h>
#include <nolvek/IClientManagerPluginAPI.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <exception>

namespace NolvekHost
{

namespace
{

// One name with three uses: the file in the host's data folder, the key of the template that Write
// looks up, and the entry expected in GetDBNames. The SQL texts spell the table of the same name
// themselves, so a change here does not reach them.
const char kDatabaseName[] = "CorvaneDevice";
const char kKeyFileName[] = "credential.key";
// What a panel added by a user starts with: its alarm linkage for panel events (sound 6, e-mail
// and video on), and its alarm guard off.
constexpr int kPanelEventType = 2613;
constexpr int kDefaultAlarmSound = 6;

// Returns false in all cases, so that a bool function can set its reason and leave in one return
// statement.
bool Fail(QString& strError, const QString& strReason)
{
    strError = strReason;
    return false;
}

// The panel rows of the plug-in's database in the host's data folder, as stored.
bool CountStoredPanels(int64_t& iCount, QString& strError)
{
    // The name is appended without a separator, so the folder string has to end with one.
    const std::string strPath = Base::FileUtil::GetCurExeDirUtf8() + kDatabaseName;
    try
    {
        Sqlite3DO::CSQLite3Conn connection;
        connection.Open(strPath, false, "");
        // COUNT(*) without GROUP BY yields exactly one row, with 0 for an empty table, so iCount
        // is set whenever the query succeeds.
        connection.Query("SELECT COUNT(*) FROM CorvaneDevice", {},
                         [&](const Sqlite3DO::CSQLite3Row& row)
                         {
                             iCount = row.GetInt64(0);
                             return false;
                         });
    }
    catch (const std::exception& error)
    {
        // A failed open or query must not look like zero rows: ProvideIfEmpty takes zero as leave
        // to import.
        return Fail(strError,
                    QStringLiteral("cannot read the panels of %1: %2")
                        .arg(QString::fromStdString(strPath), QString::fromLocal8Bit(error.what())));
    }
    return true;
}

} // namespace

bool CDemoDatabase::ReadPanels(const QByteArray& scenario, std::vector<SPanel>& vecPanels, QString& strError)
{
    // Old entries go first. After a failure further down, the panels read before the bad one are
    // still in the vector, so its content counts only when the result is true.
    vecPanels.clear();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(scenario, &parseError);
    // Malformed text gives a null document, so this one test refuses it as well as a top-level
    // array.
    if (!document.isObject())
        return Fail(
            strError,
            QStringLiteral("the demo scenario is not a JSON object: %1").arg(parseError.errorString()));
    // A missing "panels" key, or one that is not an array, gives an empty array: the result is
    // then true with no panels, not an error.
    const QJsonArray panels = document.object().value(QStringLiteral("panels")).toArray();
    for (int i = 0; i < panels.size(); ++i)
    {
        // An entry that is not an object becomes an empty object here and is refused below for its
        // missing panelId.
        const QJsonObject panel = panels.at(i).toObject();
        SPanel entry;
        // Only a JSON string counts: a panelId written as the number 123 reads as empty and is
        // refused.
        entry.strPanelId = panel.value(QStringLiteral("panelId")).toString();
        // The defaults apply to a missing or non-string value, not to an empty string. For
        // example, {"panelId":"P1"} gives nickname "P1", user name "demo", and an empty user code
        // and app password, while "nickname":"" stays empty.
        entry.strNickname = panel.value(QStringLiteral("nickname")).toString(entry.strPanelId);
        entry.strUserName = panel.value(QStringLiteral("userName")).toString(QStringLiteral("demo"));
        entry.strUserCode = panel.value(QStringLiteral("userCode")).toString();
        entry.strAppPassword = panel.value(QStringLiteral("appPassword")).toString();
        if (entry.strPanelId.isEmpty())
            return Fail(strError, QStringLiteral("panel %1 of the demo scenario has no panelId").arg(i));
        vecPanels.push_back(entry);
    }
    return true;
}

// Creates the tables from the template, then adds three rows per panel, all in one transaction.
// strFile is set only after the commit, so a failure leaves it as the caller passed it.
bool CDemoDatabase::Write(const QString& strFolder, const std::string& strDBName,
                          const std::vector<SPanel>& vecPanels, QString& strFile, QString& strError)
{
    // The lookup comes before anything touches the disk, so an unknown name leaves no file behind.
    const UiDataController::CDBTemplate* pTemplate = UiDataController::FindDBTemplate(strDBName);
    if (!pTemplate)
        return Fail(
            strError,
            QStringLiteral("the host knows no database template %1").arg(QString::fromStdString(strDBName)));
    const QString strPath = QDir(strFolder).filePath(QString::fromStdString(strDBName));
    const std::string strKeyFile = QDir(strFolder).filePath(QLatin1String(kKeyFileName)).toStdString();
    try
    {
        // Local to the try block, so the connection is gone before the path is handed back and the
        // plug-in opens the file.
        Sqlite3DO::CSQLite3Conn connection;
        connection.Open(QFile::encodeName(strPath).toStdString(), true, "");
        connection.Begin();
        for (const UiDataController::CDBTableTemplate& table : pTemplate->vecTables)
        {
            // The table has to exist before its indexes and seed rows, which refer to it.
            connection.Execute(table.strCreateSql);
            for (const UiDataController::CDBIndexTemplate& index : table.vecIndexes)
                connection.Execute(index.strCreateSql);
            for (const std::string& strSeed : table.vecSeedSql)
                connection.Execute(strSeed);
        }
        int64_t iID = 0;
        for (const SPanel& panel : vecPanels)
        {
            // IDs count from 1 in scenario order, so two panels get 1 and 2. The number is chosen
            // here rather than generated by the database because the event and guard rows below
            // need it too.
            ++iID;
            // Encoded under the demo file's own key; the import encodes them again under the host's.
            std::string strUserName;
            std::string strUserCode;
            std::string strAppPassword;
            // The three encodings share one key file, and the first that fails skips the rest.
            if (!Base::Encrypt::Base64AndAESEncode(strUserName, panel.strUserName.toStdString(),
                                                   strKeyFile) ||
                !Base::Encrypt::Base64AndAESEncode(strUserCode, panel.strUserCode.toStdString(),
                                                   strKeyFile) ||
                !Base::Encrypt::Base64AndAESEncode(strAppPassword, panel.strAppPassword.toStdString(),
                                                   strKeyFile))
            {
                // This exit is a plain return, not an exception, so the open transaction is ended
                // explicitly.
                connection.Rollback();
                return Fail(strError, QStringLiteral("cannot encode the demo panels' credentials with %1")
                                          .arg(QString::fromStdString(strKeyFile)));
            }
            // The column names do not match the panel's fields one to one: the panel ID goes into
            // LoginAddress, the user code into UserPwd and the app password into LoginServerID.
            // Name and LoginAddress are stored as plain text; the three credentials are stored
            // encoded. The bound values must keep the order of the question marks.
            connection.Execute(
                "INSERT INTO CorvaneDevice (ID, Name, LoginMode, LoginAddress, LoginPort, UserName, "
                "UserPwd, LoginServerID, SN) VALUES (?, ?, 0, ?, 0, ?, ?, ?, '')",
                {iID, panel.strNickname.toStdString(), panel.strPanelId.toStdString(), strUserName,
                 strUserCode, strAppPassword});
            // There is one event row per panel, so the panel's ID can serve as the row's ID as
            // well. The second panel gets (2, 2, 2613, 1, 1, 6, 0, 1, 0).
            connection.Execute(
                "INSERT INTO DeviceEvent (ID, DeviceID, EventType, TriggerAlarmSound, TriggerSendEmail, "
                "AlarmSoundID, TriggerEMap, TriggerVideo, TriggerTVWall) VALUES (?, ?, ?, 1, 1, ?, 0, 1, "
                "0)",
                {iID, iID, int64_t(kPanelEventType), int64_t(kDefaultAlarmSound)});
            connection.Execute("INSERT INTO DeviceGuard (DeviceID, AutoGuard) VALUES (?, 0)", {iID});
        }
        connection.Commit();
    }
    catch (const std::exception& error)
    {
        return Fail(strError, QStringLiteral("cannot write the demo database %1: %2")
                                  .arg(strPath, QString::fromLocal8Bit(error.what())));
    }
    strFile = strPath;
    return true;
}

// pApi must not be null. Up to Uninit, a return leaves the plug-in initialised as it was found;
// after Uninit, Init is called whatever became of the import.
CDemoDatabase::EOutcome CDemoDatabase::ProvideIfEmpty(nolvek::IClientManagerPluginAPI* pApi,
                                                      const QByteArray& scenario, QString& strMessage)
{
    nolvek::IAbstractCorvaneDeviceManager* pManager = pApi->GetDeviceManager();
    nolvek::IAbstractDBOperation* pOperation = pApi->GetDBOperation();
    if (!pManager || !pOperation)
        return EOutcome::kNotNeeded;
    std::vector<nolvek::DeviceInfo> vecInfos;
    // A failed query counts as "not needed" too, since it does not show that the plug-in is empty.
    // strMessage stays untouched on this path.
    if (!pManager->GetDeviceInfos(vecInfos) || !vecInfos.empty())
        return EOutcome::kNotNeeded;
    // The import replaces the rows it imports: a panel the plug-in stored but could not load (a
    // credential that does not decode) would be lost. Only a database without panel rows gets them.
    int64_t iStoredPanels = 0;
    if (!CountStoredPanels(iStoredPanels, strMessage))
        return EOutcome::kFailed;
    if (iStoredPanels > 0)
    {
        strMessage =
            QStringLiteral("the plug-in loaded none of the %1 panel(s) its database holds (the log says "
                           "why); the demo panels are not given, as they would replace them")
                .arg(iStoredPanels);
        return EOutcome::kFailed;
    }

    std::vector<std::string> vecNames;
    pOperation->GetDBNames(vecNames);
    // Asked before Uninit, so that a plug-in without this database is not shut down for nothing.
    if (std::find(vecNames.begin(), vecNames.end(), kDatabaseName) == vecNames.end())
    {
        strMessage = QStringLiteral("the plug-in keeps no %1 database; the demo panels are not given")
                         .arg(QLatin1String(kDatabaseName));
        return EOutcome::kFailed;
    }
    std::vector<SPanel> vecPanels;
    if (!ReadPanels(scenario, vecPanels, strMessage))
        return EOutcome::kFailed;
    // Private (mode 0700) and gone once the import is done: it holds the demo credentials' key.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/nolvek-host-demo-XXXXXX"));
    QString strFile;
    if (!folder.isValid())
    {
        strMessage =
            QStringLiteral("cannot make a folder for the demo database: %1").arg(folder.errorString());
        return EOutcome::kFailed;
    }
    // The folder object deletes its directory when it goes out of scope, so the file and key last
    // through the import and the second Init, and disappear on an early return as well.
    if (!Write(folder.path(), kDatabaseName, vecPanels, strFile, strMessage))
        return EOutcome::kFailed;

    // The plug-in imports only while no panel is loaded. Its database operation outlives Uninit;
    // it is asked for again all the same, as the interface promises nothing across it.
    pApi->Uninit();
    pOperation = pApi->GetDBOperation();
    // A null operation counts as a failed import instead of ending the function here, because Init
    // still has to run. pManager dates from before Uninit and is not used again.
    const bool bImported = pOperation && pOperation->ImportDB(strFile);
    if (!pApi->Init())
    {
        strMessage =
            QStringLiteral("Init failed again after the import of the demo panels; the reason is in the "
                           "log entry above (tag \"vbk\")");
        return EOutcome::kInitFailed;
    }
    // Looked at only after Init, so a plug-in that is down is reported as kInitFailed even if the
    // import failed too.
    if (!bImported)
    {
        strMessage =
            QStringLiteral("the plug-in did not import the demo panels; its reason is in the log entry "
                           "above (tag \"vbk\")");
        return EOutcome::kFailed;
    }
    return EOutcome::kImported;
}

} // namespace NolvekHost
