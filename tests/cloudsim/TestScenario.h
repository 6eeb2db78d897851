#pragma once
// The scenario that the simulator tests share: one ordinary panel with a mixed state, one panel
// per unhealthy state, a panel with a scripted timeline, and a second ordinary panel for
// "someone else's token" cases. Every panel has the same credentials unless noted.

#include <QByteArray>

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
} // namespace TestScenario
