/*
 * Builds the JSON text of a scenario from panels held as JSON objects, which the caller may go on
 * editing until the text is made.
 */
#include "ScenarioBuilder.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace CloudSim
{

namespace
{
QJsonArray MakeElements(const QString& strPrefix, int iCount)
{
    QJsonArray elements;
    // Numbers start at 1, so a count of 0 gives an empty array; "Area %1" with a count of 2 gives
    // "Area 1" and "Area 2".
    for (int i = 1; i <= iCount; ++i)
        elements.append(
            QJsonObject{{QStringLiteral("number"), i}, {QStringLiteral("name"), strPrefix.arg(i)}});
    return elements;
}
} // namespace

QJsonObject& CScenarioBuilder::AddPanel(const QString& strPanelId, const QString& strAppPassword,
                                        const QString& strUserCode, int iAreas, int iZones, int iOutputs)
{
    m_panels.push_back(QJsonObject{
        {QStringLiteral("panelId"), strPanelId},
        {QStringLiteral("appPassword"), strAppPassword},
        {QStringLiteral("userCode"), strUserCode},
        {QStringLiteral("health"), QStringLiteral("ok")},
        {QStringLiteral("description"), QStringLiteral("Simulated panel %1").arg(strPanelId)},
        {QStringLiteral("areas"), MakeElements(QStringLiteral("Area %1"), iAreas)},
        {QStringLiteral("zones"), MakeElements(QStringLiteral("Zone %1"), iZones)},
        {QStringLiteral("outputs"), MakeElements(QStringLiteral("Output %1"), iOutputs)},
    });
    // A deque does not move its elements when more are added at the end, so references handed out
    // earlier keep working.
    return m_panels.back();
}

QByteArray CScenarioBuilder::ToJson() const
{
    // Takes the panels as they are now; edits made later need another call.
    QJsonArray panels;
    for (const QJsonObject& panel : m_panels)
        panels.append(panel);
    return QJsonDocument(QJsonObject{{QStringLiteral("panels"), panels}}).toJson(QJsonDocument::Compact);
}

} // namespace CloudSim
