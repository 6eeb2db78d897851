#pragma once
// The scenario that the simulator tests share: one ordinary panel with a mixed state, one panel
// per unhealthy state, a panel with a scripted timeline, and a second ordinary panel for
// "someone else's token" cases. Every panel has the same credentials unless noted. Also the
// steps that nearly every simulator test starts with: serving the scenario and logging a client in.
//
// Thread rules: test main thread only.

#include "SimClient.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QUrl>

namespace TestScenario
{
inline const char* const kAppPassword = "app-secret";
inline const char* const kUserCode = "123456";

inline QByteArray Json()
{
    return R"({"panels": [
  {"panelId": "AB12CD34", "appPassword": "app-secret", "userCode": "123456", "description": "Home",
   "expires": "2031-05-17",
   "areas": [{"number": 1, "name": "House"}, {"number": 2, "name": "Garage", "state": "Set"}],
   "zones": [{"number": 1, "name": "Front door"}, {"number": 2, "name": "Back door", "state": "Omitted"},
             {"number": 5, "name": "Kitchen"}],
   "outputs": [{"number": 1, "name": "Siren"}]},
  {"panelId": "OTHER001", "appPassword": "app-secret", "userCode": "123456",
   "areas": [{"number": 1, "name": "Shop"}]},
  {"panelId": "BUSY0001", "appPassword": "app-secret", "userCode": "123456", "health": "busy"},
  {"panelId": "NOPOLL01", "appPassword": "app-secret", "userCode": "123456", "health": "notPolling"},
  {"panelId": "COMMS001", "appPassword": "app-secret", "userCode": "123456", "health": "comms"},
  {"panelId": "EXPIRED1", "appPassword": "app-secret", "userCode": "123456", "health": "expired"},
  {"panelId": "EVENTS01", "appPassword": "app-secret", "userCode": "123456",
   "zones": [{"number": 2, "name": "Hall"}],
   "events": [{"afterMs": 40, "source": "input", "number": 2, "e": "Alarm", "t": "Burglary"},
              {"afterMs": 80, "source": "keypad", "e": "Panic", "t": "Keypad 1"}]}
]})";
}

// Loads the scenario into the server and has it listen on loopback over plain ws. A template so
// that this header needs nothing of the simulator's library: the executable's test runs the
// simulator as a program and does not link it.
template <class TServer> bool Serve(TServer& server, QString* pError)
{
    return server.LoadScenario(Json(), pError) && server.Listen(QHostAddress::LocalHost, 0, {}, {}, pError);
}

// Logs the client in to one of the scenario's panels with the shared credentials; the session
// token, or an empty text when the login failed.
inline QString Login(CSimClient& client, const QUrl& server,
                     const QString& strPanelId = QStringLiteral("AB12CD34"))
{
    return client.Login(server, strPanelId, kAppPassword, kUserCode);
}
} // namespace TestScenario
