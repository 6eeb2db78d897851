/*
 * Parses one control line and carries it out on the cloud state. Execute cuts off the line end,
 * takes the command word and panel ID, and checks the arguments against a table before anything is
 * changed. After that, restart acts on the whole cloud, while the other commands need a known
 * panel and act on it, its backlog or its open connections. Each path returns the answer text, and
 * a refused line leaves the state as it was.
 */
#include "ControlLineInterpreter.h"

#include "CloudState.h"
#include "EventConnection.h"
#include "PanelConnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace CloudSim
{

namespace
{
// The values index the usage texts in Execute, so the order here and there must match.
enum class EArguments
{
    None,
    Panel,
    PanelAndText
};

struct SCommand
{
    const char* pszName;
    EArguments arguments;
};

// A new entry also needs its own branch in Execute ahead of the stream lookup at the end, because
// the last else there takes whatever is left as end-events.
const SCommand kCommands[] = {
    {"event", EArguments::PanelAndText},
    {"raw-data", EArguments::PanelAndText},
    {"raw-event", EArguments::PanelAndText},
    {"health", EArguments::PanelAndText},
    {"drop", EArguments::Panel},
    {"end-events", EArguments::Panel},
    {"forget-events", EArguments::Panel},
    {"restart", EArguments::None},
};

QString Error(const QString& strReason)
{
    return QStringLiteral("error ") + strReason;
}

QString Ok()
{
    return QStringLiteral("ok");
}

// The word that starts at *piPos (after any white space), moving *piPos past it.
QString TakeWord(const QString& strText, int* piPos)
{
    // With only white space left, the result is empty, which Execute reads as a missing word.
    // Otherwise the position ends on the character after the word, not beyond the separator.
    int i = *piPos;
    while (i < strText.size() && strText[i].isSpace())
        ++i;
    const int iStart = i;
    while (i < strText.size() && !strText[i].isSpace())
        ++i;
    *piPos = i;
    return strText.mid(iStart, i - iStart);
}

QString CommandNames()
{
    QStringList list;
    for (const SCommand& command : kCommands)
        list.append(QLatin1String(command.pszName));
    return list.join(QStringLiteral(", "));
}
} // namespace

QString CControlLineInterpreter::Execute(const QString& strLine)
{
    int iEnd = strLine.size();
    // Only line ends are cut, since trailing spaces may belong to a raw text.
    while (iEnd > 0 && (strLine[iEnd - 1] == QLatin1Char('\n') || strLine[iEnd - 1] == QLatin1Char('\r')))
        --iEnd;
    const QString strText = strLine.left(iEnd);

    int iPos = 0;
    const QString strCommand = TakeWord(strText, &iPos);
    if (strCommand.isEmpty())
        return Error(QStringLiteral("empty line"));
    const SCommand* pCommand = nullptr;
    for (const SCommand& command : kCommands)
    {
        if (strCommand == QLatin1String(command.pszName))
            pCommand = &command;
    }
    if (!pCommand)
        return Error(QStringLiteral("unknown command %1 (%2)").arg(strCommand, CommandNames()));

    const QString strPanelId = TakeWord(strText, &iPos);
    // One separator, then the text as it stands (JSON or raw text may start with spaces).
    const QString strRest = iPos < strText.size() ? strText.mid(iPos + 1) : QString();
    // For "raw-data p1  x" with two spaces, the panel ID ends at 11 and the rest starts at 12,
    // giving " x". Text commands need a rest that is not empty, though spaces alone pass; panel
    // commands tolerate nothing but white space there, and restart takes no further word at all.
    const bool bBadArguments = pCommand->arguments == EArguments::None
                                   ? !strPanelId.isEmpty()
                                   : strPanelId.isEmpty() || (pCommand->arguments == EArguments::PanelAndText
                                                                  ? strRest.isEmpty()
                                                                  : !strRest.trimmed().isEmpty());
    if (bBadArguments)
    {
        static const char* const kUsage[] = {"", " <panelId>", " <panelId> <text>"};
        return Error(QStringLiteral("usage: %1%2")
                         .arg(strCommand, QLatin1String(kUsage[static_cast<int>(pCommand->arguments)])));
    }

    if (strCommand == QLatin1String("restart"))
    {
        m_state.Restart();
        return Ok();
    }

    // Checked once for all commands below, so a mistyped ID gives an error instead of an "ok" that
    // did nothing.
    CSimPanel* pPanel = m_state.FindPanel(strPanelId);
    if (!pPanel)
        return Error(QStringLiteral("unknown panel %1").arg(strPanelId));
    const CConnectionRegistry& connections = m_state.Connections();

    if (strCommand == QLatin1String("health"))
    {
        CSimPanel::EHealth health = CSimPanel::EHealth::Ok;
        // The health is set only once the word is recognized, so a bad one leaves the panel
        // unchanged.
        if (!CSimPanel::HealthFromText(strRest.trimmed(), &health))
            return Error(QStringLiteral("health must be one of ok, busy, notPolling, comms, expired"));
        pPanel->SetHealth(health);
        return Ok();
    }
    if (strCommand == QLatin1String("drop"))
    {
        // Each drop takes the connection out of the registry at once but deletes it later, so the
        // pointers in these copies stay valid through both loops. Having nothing to drop is still
        // "ok".
        const QList<CPanelConnection*> listConnections = connections.PanelConnectionsOf(strPanelId);
        const QList<CEventConnection*> listStreams = connections.EventStreamsOf(strPanelId);
        for (CPanelConnection* pConnection : listConnections)
            pConnection->Drop();
        for (CEventConnection* pStream : listStreams)
            pStream->Drop();
        return Ok();
    }
    if (strCommand == QLatin1String("raw-data"))
    {
        const QList<CPanelConnection*> listConnections = connections.PanelConnectionsOf(strPanelId);
        // Connections that have not logged in or resumed are not found here, nor are closing ones,
        // which would ignore the text.
        if (listConnections.isEmpty())
            return Error(QStringLiteral("no panel-data connection open for %1").arg(strPanelId));
        for (CPanelConnection* pConnection : listConnections)
            pConnection->SendText(strRest);
        return Ok();
    }

    if (strCommand == QLatin1String("forget-events"))
    {
        // Forgotten events count as lost in a later replay: with 3 numbered, 1 sent and the rest
        // forgotten, a replay without a start number reports 4 - 1 - 1 = 2 lost.
        m_state.Backlog().Forget(strPanelId);
        return Ok();
    }
    if (strCommand == QLatin1String("event"))
    {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(strRest.toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            return Error(QStringLiteral("the event item must be one JSON object"));
        QJsonObject item = document.object();
        // A "dt" given in the line is kept, so a test can date an event itself.
        if (!item.contains(QLatin1String("dt")))
            item.insert(QStringLiteral("dt"), CCloudState::NowText());
        // The history entry is made before PublishEvents numbers the item, and is written whether
        // or not a stream is open.
        pPanel->AddHistory(CCloudState::DescribeEventItem(item));
        // An event is the panel's whether an app listens or not: without a stream it waits in the
        // backlog, and the answer says so.
        return m_state.PublishEvents(strPanelId, QJsonArray{item}) > 0 ? Ok() : QStringLiteral("ok queued");
    }

    // raw-event and end-events are about the streams themselves, not events: nothing to keep.
    const QList<CEventConnection*> listStreams = connections.EventStreamsOf(strPanelId);
    if (listStreams.isEmpty())
        return Error(QStringLiteral("no event stream open for %1").arg(strPanelId));
    if (strCommand == QLatin1String("raw-event"))
    {
        for (CEventConnection* pStream : listStreams)
            pStream->SendText(strRest);
    }
    else // end-events
    {
        // Walks a copy, so streams that finish meanwhile do not disturb the loop.
        for (CEventConnection* pStream : listStreams)
            pStream->EndEvents();
    }
    return Ok();
}

} // namespace CloudSim
