/*
 * Turns scenario JSON into simulated panels, all or nothing: the caller's list is replaced only
 * when the whole text is good. Small typed readers check the members and return false on a
 * problem, after storing a message that names the place. That false runs up through the panel
 * reader to the parse call, which hands the message out. Since reading stops at once, the message
 * is about the first problem met. A panel is checked while it is being built, and a half-built one
 * is dropped with its owner.
 */
#include "ScenarioParser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>
#include <limits>

namespace CloudSim
{

namespace
{

// Collects the first problem; every reader below returns false once one has been found.
class CReader
{
public:
    // Returns false so that a bool reader can store the message and leave in one statement;
    // Panel() calls it and returns null itself.
    bool Fail(const QString& strWhere, const QString& strWhat)
    {
        m_strError = strWhere.isEmpty() ? strWhat : strWhere + QStringLiteral(": ") + strWhat;
        return false;
    }
    const QString& Error() const { return m_strError; }

    bool String(const QJsonObject& object, const QString& strWhere, const char* pszKey, bool bRequired,
                QString* pValue)
    {
        const QJsonValue value = object.value(QLatin1String(pszKey));
        // A missing optional member leaves *pValue alone, so the caller's initial value is the
        // default. A JSON null is not missing and fails as a non-string.
        if (value.isUndefined() && !bRequired)
            return true;
        if (!value.isString())
            return Fail(strWhere, QStringLiteral("\"%1\" must be a string").arg(QLatin1String(pszKey)));
        *pValue = value.toString();
        return true;
    }

    bool Integer(const QJsonObject& object, const QString& strWhere, const char* pszKey, int iMin, int iMax,
                 int* pValue)
    {
        const QJsonValue value = object.value(QLatin1String(pszKey));
        const double dValue = value.toDouble();
        // A missing or non-numeric member reads as 0.0, which may lie inside the range, so the
        // type has to be tested as well. There is no optional form: absence is an error.
        if (!value.isDouble() || std::floor(dValue) != dValue || dValue < iMin || dValue > iMax)
        {
            // With the largest int as upper limit the message names only the lower one, for
            // example "from 0" instead of "from 0 to 255".
            const QString strRange = iMax == std::numeric_limits<int>::max()
                                         ? QStringLiteral("from %1").arg(iMin)
                                         : QStringLiteral("from %1 to %2").arg(iMin).arg(iMax);
            return Fail(
                strWhere,
                QStringLiteral("\"%1\" must be a whole number %2").arg(QLatin1String(pszKey), strRange));
        }
        *pValue = static_cast<int>(dValue);
        return true;
    }

    bool Array(const QJsonObject& object, const QString& strWhere, const char* pszKey, QJsonArray* pValue)
    {
        const QJsonValue value = object.value(QLatin1String(pszKey));
        // An absent array leaves *pValue empty, so a panel may lack zones or events altogether.
        if (value.isUndefined())
            return true;
        if (!value.isArray())
            return Fail(strWhere, QStringLiteral("\"%1\" must be an array").arg(QLatin1String(pszKey)));
        *pValue = value.toArray();
        return true;
    }

    // Reads one of "areas", "zones", "outputs" and hands each element to add().
    template <typename TAdd>
    bool Elements(const QJsonObject& panel, const QString& strWhere, const char* pszKey, int iMaxNumber,
                  const QStringList& listStates, TAdd add)
    {
        QJsonArray elements;
        if (!Array(panel, strWhere, pszKey, &elements))
            return false;
        // The set lives for one call, so numbers are unique within a kind only: area 1 and zone 1
        // can be in the same panel.
        QSet<int> setNumbers;
        for (int i = 0; i < elements.size(); ++i)
        {
            // Gives a path such as panels[0].zones[2]; the index counts from 0 and is not the
            // element's number.
            const QString strItem = QStringLiteral("%1.%2[%3]").arg(strWhere, QLatin1String(pszKey)).arg(i);
            if (!elements[i].isObject())
                return Fail(strItem, QStringLiteral("must be an object"));
            const QJsonObject element = elements[i].toObject();
            int iNumber = 0;
            QString strName;
            // The first listed state is the default for an element without one, so the list must
            // not be empty and its order matters: "Unset", "Normal" and "Off" come first in the
            // calls below.
            QString strState = listStates.first();
            if (!Integer(element, strItem, "number", 0, iMaxNumber, &iNumber) ||
                !String(element, strItem, "name", true, &strName) ||
                !String(element, strItem, "state", false, &strState))
                return false;
            if (!listStates.contains(strState))
                return Fail(
                    strItem,
                    QStringLiteral("\"state\" must be one of %1").arg(listStates.join(QStringLiteral(", "))));
            if (setNumbers.contains(iNumber))
                return Fail(strItem, QStringLiteral("number %1 is used twice").arg(iNumber));
            setNumbers.insert(iNumber);
            // Elements go to the panel one at a time, so those before a bad one are already added
            // when false is returned; the caller then gives up the whole panel.
            add(iNumber, strName, strState);
        }
        return true;
    }

    bool Event(const QJsonValue& value, const QString& strWhere, CSimPanel::SScriptedEvent* pEvent)
    {
        static const QStringList kSources = {QStringLiteral("input"),  QStringLiteral("area"),
                                             QStringLiteral("keypad"), QStringLiteral("device"),
                                             QStringLiteral("user"),   QStringLiteral("event")};
        if (!value.isObject())
            return Fail(strWhere, QStringLiteral("must be an object"));
        const QJsonObject event = value.toObject();
        if (!Integer(event, strWhere, "afterMs", 0, std::numeric_limits<int>::max(), &pEvent->iAfterMs) ||
            !String(event, strWhere, "source", true, &pEvent->strSource) ||
            !String(event, strWhere, "e", true, &pEvent->strE) ||
            !String(event, strWhere, "t", false, &pEvent->strT))
            return false;
        if (!kSources.contains(pEvent->strSource))
            return Fail(
                strWhere,
                QStringLiteral("\"source\" must be one of %1").arg(kSources.join(QStringLiteral(", "))));
        // Zone and area events name their element; the other sources carry no number.
        if (pEvent->strSource == QLatin1String("input") || pEvent->strSource == QLatin1String("area"))
            return Integer(event, strWhere, "number", 0, std::numeric_limits<int>::max(), &pEvent->iNumber);
        // This cannot clash with a number from the scenario, as those start at 0. A "number" given
        // with such a source is ignored.
        pEvent->iNumber = -1;
        return true;
    }

    std::unique_ptr<CSimPanel> Panel(const QJsonValue& value, const QString& strWhere)
    {
        if (!value.isObject())
        {
            Fail(strWhere, QStringLiteral("must be an object"));
            return nullptr;
        }
        const QJsonObject panel = value.toObject();
        QString strPanelId;
        QString strAppPassword;
        QString strUserCode;
        QString strHealth = QStringLiteral("ok");
        QString strDescription;
        QString strExpires;
        if (!String(panel, strWhere, "panelId", true, &strPanelId) ||
            !String(panel, strWhere, "appPassword", true, &strAppPassword) ||
            !String(panel, strWhere, "userCode", true, &strUserCode) ||
            !String(panel, strWhere, "health", false, &strHealth) ||
            !String(panel, strWhere, "description", false, &strDescription) ||
            !String(panel, strWhere, "expires", false, &strExpires))
            return nullptr;
        if (strPanelId.isEmpty() || strPanelId.contains(QLatin1Char(' ')))
        {
            Fail(strWhere, QStringLiteral("\"panelId\" must be a non-empty text without spaces"));
            return nullptr;
        }
        CSimPanel::EHealth health = CSimPanel::EHealth::Ok;
        if (!CSimPanel::HealthFromText(strHealth, &health))
        {
            Fail(strWhere, QStringLiteral("\"health\" must be one of ok, busy, notPolling, comms, expired"));
            return nullptr;
        }
        auto pPanel = std::make_unique<CSimPanel>(strPanelId, strAppPassword, strUserCode);
        pPanel->SetHealth(health);
        pPanel->SetDescription(strDescription);
        // No date, or an empty one, leaves the expiry the panel was constructed with.
        if (!strExpires.isEmpty())
        {
            const QDate expires = QDate::fromString(strExpires, QStringLiteral("yyyy-MM-dd"));
            // A well-formed text for a day that does not exist, such as 30 February, is caught
            // here too.
            if (!expires.isValid())
            {
                Fail(strWhere, QStringLiteral("\"expires\" must be a date yyyy-MM-dd"));
                return nullptr;
            }
            pPanel->SetExpires(expires);
        }

        // The callbacks below need a plain pointer; pPanel stays the owner, and Elements calls
        // them only before it returns.
        CSimPanel* p = pPanel.get();
        const int kAnyNumber = std::numeric_limits<int>::max();
        // Area numbers travel as single bytes in arm and disarm commands.
        if (!Elements(panel, strWhere, "areas", 255, {QStringLiteral("Unset"), QStringLiteral("Set")},
                      [p](int n, const QString& s, const QString& st) { p->AddArea(n, s, st); }) ||
            !Elements(panel, strWhere, "zones", kAnyNumber,
                      {QStringLiteral("Normal"), QStringLiteral("Omitted"), QStringLiteral("Alarm")},
                      [p](int n, const QString& s, const QString& st) { p->AddZone(n, s, st); }) ||
            !Elements(panel, strWhere, "outputs", kAnyNumber, {QStringLiteral("Off"), QStringLiteral("On")},
                      [p](int n, const QString& s, const QString& st) { p->AddOutput(n, s, st); }))
            return nullptr;

        QJsonArray events;
        if (!Array(panel, strWhere, "events", &events))
            return nullptr;
        // Events keep the order of the array but need not be sorted by afterMs, since each delay
        // counts from the start of the timeline and not from the event before.
        for (int i = 0; i < events.size(); ++i)
        {
            CSimPanel::SScriptedEvent event;
            if (!Event(events[i], QStringLiteral("%1.events[%2]").arg(strWhere).arg(i), &event))
                return nullptr;
            pPanel->AddScriptedEvent(event);
        }
        return pPanel;
    }

private:
    QString m_strError;
};

} // namespace

bool CScenarioParser::Parse(const QByteArray& json, PanelList* pPanels, QString* pError)
{
    // One reader serves all panels, which is enough because the loop below ends at the first
    // failure.
    CReader reader;
    auto fail = [&](const QString& strError)
    {
        // pError may be null; on success it is left untouched.
        if (pError)
            *pError = strError;
        return false;
    };

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("scenario is not valid JSON: %1 at offset %2")
                        .arg(parseError.errorString())
                        .arg(parseError.offset));
    if (!document.isObject())
        return fail(QStringLiteral("scenario must be a JSON object"));
    const QJsonValue panelsValue = document.object().value(QLatin1String("panels"));
    // An empty array is accepted and gives a scenario with no panels.
    if (!panelsValue.isArray())
        return fail(QStringLiteral("scenario needs a \"panels\" array"));

    PanelList panels;
    QSet<QString> setIds;
    const QJsonArray panelArray = panelsValue.toArray();
    for (int i = 0; i < panelArray.size(); ++i)
    {
        const QString strWhere = QStringLiteral("panels[%1]").arg(i);
        std::unique_ptr<CSimPanel> pPanel = reader.Panel(panelArray[i], strWhere);
        if (!pPanel)
            return fail(reader.Error());
        // The reader gets one panel at a time and cannot see a repeated ID, so that check is made
        // here.
        if (setIds.contains(pPanel->PanelId()))
            return fail(QStringLiteral("%1: panel ID %2 is used twice").arg(strWhere, pPanel->PanelId()));
        setIds.insert(pPanel->PanelId());
        panels.push_back(std::move(pPanel));
    }
    *pPanels = std::move(panels);
    return true;
}

} // namespace CloudSim
