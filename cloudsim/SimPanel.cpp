/*
 * Keeps a simulated panel's state and renders it as JSON frames. Methods that alter something a
 * frame shows also clear the cached text of that frame, and BuildPass rebuilds just the texts it
 * finds empty before returning all five in a fixed order. A new mutator must clear every text that
 * shows what it changes, or clients keep getting the old state. The log frame stands apart: it is
 * built from the history on each call.
 */
#include "SimPanel.h"

#include "JsonText.h"

namespace CloudSim
{

namespace
{
// Compares without an early exit, so the time taken does not tell how much of a secret matched.
bool SecretEquals(const QString& strA, const QString& strB)
{
    const QByteArray a = strA.toUtf8();
    const QByteArray b = strB.toUtf8();
    // Starting from the sizes matters because the loop pads a shorter b with zeros and never looks
    // past the end of a: "12" against "123456" finds no differing byte, yet fails through this
    // initial 1.
    unsigned char uDiff = a.size() == b.size() ? 0 : 1;
    // Both callers pass the supplied text as a, so the number of rounds follows its length and not
    // the stored secret's.
    for (int i = 0; i < a.size(); ++i)
        uDiff |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
    return uDiff == 0;
}

// A panel-data frame is the panel-data message itself with "msg" as its first member (protocol 2),
// so that a client can hand the frame on as it came.
const char kDataPrefix[] = "{\"msg\":\"data\",";

// Works on const and non-const lists alike; elements are few enough that a scan beats an index.
template <typename TElements> auto FindIn(TElements& vecElements, int iNumber) -> decltype(&vecElements[0])
{
    // The first match wins, so an element added later under the same number is never found. The
    // pointer refers into the vector, and adding another element can invalidate it.
    for (auto& element : vecElements)
    {
        if (element.iNumber == iNumber)
            return &element;
    }
    return nullptr;
}
} // namespace

// The expiry date and the health are independent: reaching the date does not turn m_health into
// Expired.
CSimPanel::CSimPanel(const QString& strPanelId, const QString& strAppPassword, const QString& strUserCode)
    : m_strPanelId(strPanelId), m_strAppPassword(strAppPassword), m_strUserCode(strUserCode),
      m_expires(QDate::currentDate().addYears(1))
{
}

// The match is exact and case-sensitive; for an unknown text *pHealth keeps its value.
bool CSimPanel::HealthFromText(const QString& strText, EHealth* pHealth)
{
    static const struct
    {
        const char* pszText;
        EHealth health;
    } kHealths[] = {{"ok", EHealth::Ok},
                    {"busy", EHealth::Busy},
                    {"notPolling", EHealth::NotPolling},
                    {"comms", EHealth::Comms},
                    {"expired", EHealth::Expired}};
    for (const auto& entry : kHealths)
    {
        if (strText == QLatin1String(entry.pszText))
        {
            *pHealth = entry.health;
            return true;
        }
    }
    return false;
}

bool CSimPanel::CheckAppPassword(const QString& strAppPassword) const
{
    return SecretEquals(strAppPassword, m_strAppPassword);
}

bool CSimPanel::CheckUserCode(const QString& strUserCode) const
{
    return SecretEquals(strUserCode, m_strUserCode);
}

void CSimPanel::SetDescription(const QString& strDescription)
{
    m_strDescription = strDescription;
    m_strPanelMessage.clear();
}

void CSimPanel::AddArea(int iNumber, const QString& strName, const QString& strState)
{
    m_vecAreas.push_back({iNumber, strName, strState});
    m_strPanelMessage.clear(); // it carries the area count
    m_strAreaMessage.clear();
    // The user message lists area numbers by state, so a new area changes it too.
    m_strUserMessage.clear();
}

void CSimPanel::AddZone(int iNumber, const QString& strName, const QString& strState)
{
    m_vecZones.push_back({iNumber, strName, strState});
    // The panel message counts areas only, so it stays valid here.
    m_strInputMessage.clear();
}

void CSimPanel::AddOutput(int iNumber, const QString& strName, const QString& strState)
{
    m_vecOutputs.push_back({iNumber, strName, strState});
    m_strOutputMessage.clear();
}

const CSimPanel::SElement* CSimPanel::FindArea(int iNumber) const
{
    return FindIn(m_vecAreas, iNumber);
}

const CSimPanel::SElement* CSimPanel::FindZone(int iNumber) const
{
    return FindIn(m_vecZones, iNumber);
}

const CSimPanel::SElement* CSimPanel::FindOutput(int iNumber) const
{
    return FindIn(m_vecOutputs, iNumber);
}

bool CSimPanel::SetAreaSet(int iNumber, bool bSet)
{
    SElement* pArea = FindIn(m_vecAreas, iNumber);
    if (!pArea)
        return false;
    pArea->strState = bSet ? QStringLiteral("Set") : QStringLiteral("Unset");
    // Both messages show the area's state; the panel message holds just the count, which has not
    // changed.
    m_strAreaMessage.clear();
    m_strUserMessage.clear();
    return true;
}

bool CSimPanel::SetZoneOmitted(int iNumber, bool bOmitted)
{
    SElement* pZone = FindIn(m_vecZones, iNumber);
    if (!pZone)
        return false;
    // The earlier state is not remembered: a zone in "Alarm" that is omitted and then restored
    // reads "Normal".
    pZone->strState = bOmitted ? QStringLiteral("Omitted") : QStringLiteral("Normal");
    m_strInputMessage.clear();
    return true;
}

bool CSimPanel::SetOutputOn(int iNumber, bool bOn)
{
    SElement* pOutput = FindIn(m_vecOutputs, iNumber);
    if (!pOutput)
        return false;
    pOutput->strState = bOn ? QStringLiteral("On") : QStringLiteral("Off");
    m_strOutputMessage.clear();
    return true;
}

void CSimPanel::AddHistory(const QString& strText, const QDateTime& time)
{
    // Order follows the calls, not the times: an entry passed with an older time still goes to the
    // front.
    m_history.push_front({time, strText});
    while (m_history.size() > static_cast<size_t>(kMaxHistory))
        m_history.pop_back();
}

QString CSimPanel::BuildListMessage(const char* pszType, const std::vector<SElement>& vecElements)
{
    QString strText;
    // A size hint to limit reallocation: 10 elements reserve 64 + 480 = 544 characters, and longer
    // names still fit because the string grows.
    strText.reserve(64 + static_cast<int>(vecElements.size()) * 48);
    strText += QLatin1String(kDataPrefix);
    strText += QLatin1String("\"type\":\"");
    strText += QLatin1String(pszType);
    strText += QLatin1String("\",\"isnew\":1,\"Detail\":[");
    bool bFirst = true;
    for (const SElement& element : vecElements)
    {
        if (!bFirst)
            strText += QLatin1Char(',');
        bFirst = false;
        strText += QLatin1String("{\"N\":");
        JsonText::AppendString(strText, element.strName);
        strText += QLatin1String(",\"R\":");
        strText += QString::number(element.iNumber);
        strText += QLatin1String(",\"S\":");
        JsonText::AppendString(strText, element.strState);
        strText += QLatin1Char('}');
    }
    // An empty list still yields a complete frame with "Detail":[], so a built text is never
    // mistaken for a cleared one.
    strText += QLatin1String("]}");
    return strText;
}

QStringList CSimPanel::BuildPass()
{
    if (m_strPanelMessage.isEmpty())
    {
        m_strPanelMessage = QLatin1String(kDataPrefix);
        m_strPanelMessage += QLatin1String("\"type\":\"panel\",\"Panel\":");
        JsonText::AppendString(m_strPanelMessage, m_strDescription);
        m_strPanelMessage += QLatin1String(",\"Areas\":");
        m_strPanelMessage += QString::number(m_vecAreas.size());
        m_strPanelMessage += QLatin1Char('}');
    }
    if (m_strAreaMessage.isEmpty())
        m_strAreaMessage = BuildListMessage("area", m_vecAreas);
    if (m_strInputMessage.isEmpty())
        m_strInputMessage = BuildListMessage("input", m_vecZones);
    if (m_strOutputMessage.isEmpty())
        m_strOutputMessage = BuildListMessage("output", m_vecOutputs);
    if (m_strUserMessage.isEmpty())
    {
        QString strSet;
        QString strUnset;
        // Areas 1 and 3 "Set" and 2 "Unset" give strSet "1,3" and strUnset "2". Any state other
        // than exactly "Set" lands in the unset list.
        for (const SElement& area : m_vecAreas)
        {
            QString& strList = area.strState == QLatin1String("Set") ? strSet : strUnset;
            if (!strList.isEmpty())
                strList += QLatin1Char(',');
            strList += QString::number(area.iNumber);
        }
        m_strUserMessage = QLatin1String(kDataPrefix);
        m_strUserMessage += QLatin1String("\"type\":\"user\",\"SetAreas\":{\"R\":[") + strSet +
                            QLatin1String("]},\"UnsetAreas\":{\"R\":[") + strUnset + QLatin1String("]}}");
    }
    // The list holds its own QString values, so clearing a cached text later does not alter a pass
    // already handed out.
    return {m_strPanelMessage, m_strAreaMessage, m_strInputMessage, m_strOutputMessage, m_strUserMessage};
}

QString CSimPanel::BuildLogMessage(int iCount) const
{
    QString strText = QLatin1String(kDataPrefix);
    strText += QLatin1String("\"type\":\"log\",\"Detail\":[");
    int iWritten = 0;
    for (const SHistoryEntry& entry : m_history)
    {
        // Tested before writing, so a count of 0 gives an empty "Detail"; a count above the
        // history's size simply ends with the history.
        if (iWritten == iCount)
            break;
        if (iWritten > 0)
            strText += QLatin1Char(',');
        ++iWritten;
        strText += QLatin1String("{\"D\":");
        // Day comes first and hours run to 23: 5 March 2024, 2:07:09 pm becomes "05/03/24
        // 14:07:09".
        JsonText::AppendString(strText, entry.time.toString(QStringLiteral("dd/MM/yy hh:mm:ss")));
        strText += QLatin1String(",\"I\":");
        JsonText::AppendString(strText, entry.strText);
        strText += QLatin1Char('}');
    }
    strText += QLatin1String("]}");
    return strText;
}

} // namespace CloudSim
