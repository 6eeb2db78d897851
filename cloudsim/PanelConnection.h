#pragma once
// CPanelConnection serves one panel-data connection (/panel): the login walk (hello, welcome,
// login, then password, subscription and handshake answers with the cloud's checks in that
// order), a resume with a session token, the full data pass, and the commands of a logged-in
// app (arm, disarm, omit, output, log).
//
// Thread rules: lives on the cloud state's thread; not thread-safe.

#include "Connection.h"

namespace CloudSim
{

class CCloudState;
class CSimPanel;

class CPanelConnection : public CConnection
{
    Q_OBJECT

public:
    CPanelConnection(std::unique_ptr<QWebSocket> pSocket, CCloudState& state, int iIdleTimeoutMs,
                     QObject* pParent);

    void SendPass(CSimPanel& panel);

protected:
    void HandleMessage(const QJsonObject& message, const QString& strKind) override;

private:
    enum class EStage
    {
        AwaitHello,
        AwaitLogin,
        LoggedIn
    };

    // The panel that a login or resume names, which this connection serves from then on; refuses
    // and gives null when the cloud has no such panel.
    CSimPanel* TakePanel(const QJsonObject& message);
    void HandleLogin(const QJsonObject& message);
    void HandleResume(const QJsonObject& message);
    // Refuses with the health's code and returns false when the panel cannot be reached.
    bool CheckSubscription(const CSimPanel& panel);
    bool CheckReachable(const CSimPanel& panel);
    void HandleCommand(const QJsonObject& message);
    void HandleAreaCommand(CSimPanel& panel, const QJsonObject& message, int iId, bool bArm);
    void HandleElementCommand(CSimPanel& panel, const QJsonObject& message, int iId, bool bOutput);
    void SendAck(int iId);
    void SendNak(int iId, const QString& strCode);

    CCloudState& m_state;
    EStage m_stage = EStage::AwaitHello;
    // The app user of this session: from hello, or from the token on resume. Used as the "t"
    // (who did it) of the events that commands cause.
    QString m_strAppUser;
};

} // namespace CloudSim
