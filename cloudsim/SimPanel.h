#pragma once
// CSimPanel is one simulated alarm panel: its credentials and health, its areas, zones and
// outputs with their states, its scripted event timeline and its history (the event log). It
// turns its state into the panel-data messages of the cloud protocol and keeps those texts
// cached, so a pass of a big panel costs a string copy unless something changed.
//
//   CSimPanel panel("AB12CD34", strAppPassword, strUserCode);
//   panel.AddArea(1, "House");
//   panel.SetAreaSet(1, true);
//   const QStringList pass = panel.BuildPass();   // "panel", "area", "input", "output", "user"
//
// Thread rules: not thread-safe; the cloud state owns its panels and uses them on its thread.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

namespace CloudSim
{

class CSimPanel
{
public:
    enum class EHealth
    {
        Ok,
        Busy,
        NotPolling,
        Comms,
        Expired
    };

    struct SElement
    {
        int iNumber = 0;
        QString strName;
        QString strState;
    };

    // One entry of the scripted timeline; iNumber is -1 for sources that carry no number.
    struct SScriptedEvent
    {
        int iAfterMs = 0;
        QString strSource;
        int iNumber = -1;
        QString strE;
        QString strT;
    };

    struct SHistoryEntry
    {
        QDateTime time;
        QString strText;
    };

    // The history is a log, not an archive: older entries fall off beyond this.
    static constexpr int kMaxHistory = 1000;

    CSimPanel(const QString& strPanelId, const QString& strAppPassword, const QString& strUserCode);

    static bool HealthFromText(const QString& strText, EHealth* pHealth);

    const QString& PanelId() const { return m_strPanelId; }
    bool CheckAppPassword(const QString& strAppPassword) const;
    bool CheckUserCode(const QString& strUserCode) const;

    EHealth Health() const { return m_health; }
    void SetHealth(EHealth health) { m_health = health; }
    QDate Expires() const { return m_expires; }
    void SetExpires(const QDate& expires) { m_expires = expires; }
    void SetDescription(const QString& strDescription);

    // States are the protocol's texts: areas "Set"/"Unset", zones "Normal"/"Omitted"/"Alarm",
    // outputs "On"/"Off".
    void AddArea(int iNumber, const QString& strName, const QString& strState = QStringLiteral("Unset"));
    void AddZone(int iNumber, const QString& strName, const QString& strState = QStringLiteral("Normal"));
    void AddOutput(int iNumber, const QString& strName, const QString& strState = QStringLiteral("Off"));
    const std::vector<SElement>& Areas() const { return m_vecAreas; }
    const std::vector<SElement>& Zones() const { return m_vecZones; }
    const std::vector<SElement>& Outputs() const { return m_vecOutputs; }
    const SElement* FindArea(int iNumber) const;
    const SElement* FindZone(int iNumber) const;
    const SElement* FindOutput(int iNumber) const;

    // Each returns false, changing nothing, when the panel has no element with that number.
    bool SetAreaSet(int iNumber, bool bSet);
    bool SetZoneOmitted(int iNumber, bool bOmitted);
    bool SetOutputOn(int iNumber, bool bOn);

    void AddScriptedEvent(const SScriptedEvent& event) { m_vecScript.push_back(event); }
    const std::vector<SScriptedEvent>& Script() const { return m_vecScript; }

    void AddHistory(const QString& strText, const QDateTime& time = QDateTime::currentDateTime());
    const std::deque<SHistoryEntry>& History() const { return m_history; }

    // The five messages of a full pass, each a complete {"msg":"data","type":...} frame.
    QStringList BuildPass();
    // A {"msg":"data","type":"log",...} frame with at most iCount entries, newest first.
    QString BuildLogMessage(int iCount) const;

private:
    static QString BuildListMessage(const char* pszType, const std::vector<SElement>& vecElements);

    QString m_strPanelId;
    QString m_strAppPassword;
    QString m_strUserCode;
    QString m_strDescription;
    EHealth m_health = EHealth::Ok;
    QDate m_expires;

    std::vector<SElement> m_vecAreas;
    std::vector<SElement> m_vecZones;
    std::vector<SElement> m_vecOutputs;
    std::vector<SScriptedEvent> m_vecScript;
    std::deque<SHistoryEntry> m_history; // newest first

    // Cached message texts; empty means "rebuild". The "user" message follows the areas.
    QString m_strPanelMessage;
    QString m_strAreaMessage;
    QString m_strInputMessage;
    QString m_strOutputMessage;
    QString m_strUserMessage;
};

} // namespace CloudSim
