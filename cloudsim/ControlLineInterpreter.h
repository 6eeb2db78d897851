#pragma once
// CControlLineInterpreter carries out the control lines that tests and operators steer the
// simulated cloud with, one line at a time, and answers each with "ok" or "error <reason>":
//
//   event <panelId> <json event item>   one batch of one item on the panel's open event streams;
//                                       without one the event is kept ("ok queued")
//   raw-data <panelId> <text>           the text as one frame on its panel-data connections
//   raw-event <panelId> <text>          the text as one frame on its event streams
//   health <panelId> <ok|busy|notPolling|comms|expired>   for the logins that follow
//   drop <panelId>                      abort its connections (no close frame)
//   end-events <panelId>                {"count":-1} on its event streams, then close them
//   forget-events <panelId>             the backlog drops the panel's kept events (numbers go on)
//   restart                             a cloud restart: every connection dropped, every
//                                       session token forgotten; panels keep their state
//                                       and their numbered events
//
// The text after the panel ID starts after one separating space and is taken verbatim. A line is
// read once, left to right, so its cost grows with its length only.
//
// Thread rules: not thread-safe; used on the cloud state's thread.

#include <QString>

namespace CloudSim
{

class CCloudState;

class CControlLineInterpreter
{
public:
    explicit CControlLineInterpreter(CCloudState& state) : m_state(state) {}

    QString Execute(const QString& strLine);

private:
    CCloudState& m_state;
};

} // namespace CloudSim
