#pragma once
// CCloudSignals is what the simulated cloud reports to whoever drives it. CCloudState emits these
// as things happen; CCloudServer, the face that tests and the executable see, passes them on
// under the same names. Declaring them once keeps the two lists from drifting apart.
//
// Thread rules: emitted on the thread the object lives on (the server's); Relay() makes direct
// connections, so a relayed signal arrives before the emitting call returns.

#include <QJsonObject>
#include <QObject>
#include <QString>

namespace CloudSim
{

class CCloudSignals : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void SignalCommand(const QString& strPanelId, const QJsonObject& command);
    void SignalPanelLoggedIn(const QString& strPanelId);
    void SignalEventStreamOpened(const QString& strPanelId);
    void SignalEventStreamClosed(const QString& strPanelId);

protected:
    // Emits every signal of pSource again as this object's own.
    void Relay(const CCloudSignals* pSource)
    {
        connect(pSource, &CCloudSignals::SignalCommand, this, &CCloudSignals::SignalCommand);
        connect(pSource, &CCloudSignals::SignalPanelLoggedIn, this, &CCloudSignals::SignalPanelLoggedIn);
        connect(pSource, &CCloudSignals::SignalEventStreamOpened, this,
                &CCloudSignals::SignalEventStreamOpened);
        connect(pSource, &CCloudSignals::SignalEventStreamClosed, this,
                &CCloudSignals::SignalEventStreamClosed);
    }
};

} // namespace CloudSim
