/*
 * Describes the known databases as data: their tables with columns, CREATE statements, indexes and
 * seed rows. The list is built at the first lookup and then shared, and FindDBTemplate hands out
 * pointers into it. The database check compares a present file with it column by column, in order,
 * so changing a column list here makes files made earlier fail that check. A whole new table can
 * reach such files when it is marked as added later.
 */
#include <UiDataController/DBTemplate.h>

namespace UiDataController
{

namespace
{

// Builds a table's CREATE statement from its column list, so that the list that checks a file and
// the statement that makes one can never disagree.
CDBTableTemplate MakeTable(const std::string& strName, std::vector<CDBColumnTemplate> vecColumns,
                           const std::string& strKeyColumn)
{
    CDBTableTemplate table;
    table.strName = strName;
    // For DeviceGuard with the key DeviceID this gives "CREATE TABLE DeviceGuard (DeviceID INTEGER
    // PRIMARY KEY, AutoGuard INTEGER)". Names go in without quotes, so they must be ones SQLite
    // accepts bare.
    table.strCreateSql = "CREATE TABLE " + strName + " (";
    for (size_t i = 0; i < vecColumns.size(); ++i)
    {
        if (i > 0)
            table.strCreateSql += ", ";
        table.strCreateSql += vecColumns[i].strName + " " + vecColumns[i].strType;
        // An empty key name matches no column and so makes a table without a primary key, as
        // SystemMode does.
        if (vecColumns[i].strName == strKeyColumn)
            table.strCreateSql += " PRIMARY KEY";
    }
    table.strCreateSql += ")";
    // Moved only now, because the loop above still reads the list.
    table.vecColumns = std::move(vecColumns);
    return table;
}

// An index for a lookup the readers make ("... WHERE DeviceID = ?", "... AND EventType ...").
void AddIndex(CDBTableTemplate& table, const std::vector<std::string>& vecColumns)
{
    // Zone with DeviceID gives IX_Zone_DeviceID, and DeviceEvent with DeviceID and EventType gives
    // IX_DeviceEvent_DeviceID_EventType. The check looks for an index by this name alone, so other
    // columns mean another name and a new index in present files.
    std::string strName = "IX_" + table.strName;
    std::string strList;
    for (const std::string& strColumn : vecColumns)
    {
        strName += "_" + strColumn;
        strList += (strList.empty() ? "" : ", ") + strColumn;
    }
    table.vecIndexes.push_back(
        {strName, "CREATE INDEX IF NOT EXISTS " + strName + " ON " + table.strName + " (" + strList + ")"});
}

CDBTemplate MakeCorvaneDevice()
{
    const std::string I = "INTEGER";
    const std::string T = "TEXT";

    CDBTemplate db;
    db.strName = "CorvaneDevice";

    // The columns marked true hold credentials: once one of them has a non-empty value, the check
    // refuses the file while the key file is missing.
    db.vecTables.push_back(MakeTable("CorvaneDevice",
                                     {{"ID", I},
                                      {"Name", T},
                                      {"LoginMode", I},
                                      {"LoginAddress", T},
                                      {"LoginPort", I},
                                      {"UserName", T, true},
                                      {"UserPwd", T, true},
                                      {"LoginServerID", T, true},
                                      {"SN", T}},
                                     "ID"));

    CDBTableTemplate zone = MakeTable("Zone", {{"ID", I}, {"DeviceID", I}, {"Name", T}, {"No", I}}, "ID");
    // Indexes go in before the table is moved into the list, since the local one is not usable as
    // a table afterwards.
    AddIndex(zone, {"DeviceID"});
    db.vecTables.push_back(std::move(zone));

    CDBTableTemplate subSystem =
        MakeTable("SubSystem", {{"ID", I}, {"DeviceID", I}, {"Name", T}, {"No", I}, {"Visible", I}}, "ID");
    AddIndex(subSystem, {"DeviceID"});
    db.vecTables.push_back(std::move(subSystem));

    CDBTableTemplate output =
        MakeTable("AlarmOutput", {{"ID", I}, {"DeviceID", I}, {"Name", T}, {"No", I}}, "ID");
    AddIndex(output, {"DeviceID"});
    db.vecTables.push_back(std::move(output));

    // A settings table without a key that is meant to hold one row: when the check finds it empty,
    // it runs the seed statement again and the mode is back at 0.
    CDBTableTemplate systemMode = MakeTable("SystemMode", {{"Mode", I}}, "");
    systemMode.bSingleRow = true;
    systemMode.vecSeedSql.push_back("INSERT INTO SystemMode (Mode) VALUES (0)");
    db.vecTables.push_back(std::move(systemMode));

    CDBTableTemplate deviceEvent = MakeTable("DeviceEvent",
                                             {{"ID", I},
                                              {"DeviceID", I},
                                              {"EventType", I},
                                              {"TriggerAlarmSound", I},
                                              {"TriggerSendEmail", I},
                                              {"AlarmSoundID", I},
                                              {"TriggerEMap", I},
                                              {"TriggerVideo", I},
                                              {"TriggerTVWall", I}},
                                             "ID");
    AddIndex(deviceEvent, {"DeviceID", "EventType"});
    db.vecTables.push_back(std::move(deviceEvent));

    // The event's ID is the primary key, so a device event can have one row here and thus one
    // camera.
    db.vecTables.push_back(
        MakeTable("DeviceEventTriggerCamera", {{"DeviceEventID", I}, {"CameraID", I}}, "DeviceEventID"));

    // AlarmSoundID comes last here but sixth in DeviceEvent. The check compares positions, so the
    // two lists must not be brought into line.
    CDBTableTemplate zoneEvent = MakeTable("ZoneEvent",
                                           {{"ID", I},
                                            {"ZoneID", I},
                                            {"EventType", I},
                                            {"TriggerAlarmSound", I},
                                            {"TriggerSendEmail", I},
                                            {"TriggerEMap", I},
                                            {"TriggerVideo", I},
                                            {"TriggerTVWall", I},
                                            {"AlarmSoundID", I}},
                                           "ID");
    AddIndex(zoneEvent, {"ZoneID", "EventType"});
    db.vecTables.push_back(std::move(zoneEvent));

    db.vecTables.push_back(
        MakeTable("ZoneEventTriggerCamera", {{"ZoneEventID", I}, {"CameraIDs", T}}, "ZoneEventID"));
    db.vecTables.push_back(MakeTable("DeviceGuard", {{"DeviceID", I}, {"AutoGuard", I}}, "DeviceID"));

    // The number of the last event of each panel handed to the host, with the panel ID it counts
    // for, so that a restart resumes the panel's events where they stopped.
    CDBTableTemplate eventNumber = MakeTable(
        "DeviceEventNumber", {{"DeviceID", I}, {"LoginAddress", T}, {"EventNumber", I}}, "DeviceID");
    // Lets the check create the table in a file that lacks it instead of refusing the file. Once
    // the table is there, its columns must match like those of the others.
    eventNumber.bAddedLater = true;
    db.vecTables.push_back(std::move(eventNumber));
    return db;
}

const std::vector<CDBTemplate>& Templates()
{
    // Made once, even when several threads ask first at the same time, and not changed afterwards,
    // so pointers to its elements stay valid until the process ends.
    static const std::vector<CDBTemplate> s_vecTemplates{MakeCorvaneDevice()};
    return s_vecTemplates;
}

} // namespace

const CDBTemplate* FindDBTemplate(const std::string& strDBName)
{
    for (const CDBTemplate& db : Templates())
    {
        // The match is exact, letter case included. An unknown name gives null, which callers turn
        // into their own error text.
        if (db.strName == strDBName)
            return &db;
    }
    return nullptr;
}

} // namespace UiDataController
