#pragma once
// CScenarioBuilder writes scenarios in code, for tests and benchmarks that need panels of a
// given size without a file per case:
//
//   CScenarioBuilder builder;
//   builder.AddPanel("BIG00001", "app-pw", "123456", 32, 512, 64);   // areas, zones, outputs
//   builder.AddPanel("BUSY0001", "app-pw", "123456")["health"] = "busy";
//   server.LoadScenario(builder.ToJson());
//
// Elements are numbered from 1 and named "Area 1", "Zone 1", "Output 1", ...
//
// Thread rules: a plain value object; use one instance from one thread at a time.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <deque>

namespace CloudSim
{

class CScenarioBuilder
{
public:
    // The returned object stays valid while the builder lives, so callers can add or change
    // members ("health", "events", ...) after the fact.
    QJsonObject& AddPanel(const QString& strPanelId, const QString& strAppPassword,
                          const QString& strUserCode, int iAreas = 1, int iZones = 1, int iOutputs = 1);
    QByteArray ToJson() const;

private:
    std::deque<QJsonObject> m_panels;
};

} // namespace CloudSim
