#pragma once
// CEventBacklog numbers the events of every panel and keeps the newest of them, so that an app
// whose event stream was down gets what it missed when it subscribes again, in order, and is told
// how many it can no longer get. Every event the cloud makes passes through it before any stream
// sees it. A panel's numbers count 1, 2, 3, ... and never go back: forgetting the kept events or a
// cloud restart does not reset them, only a new backlog (a new scenario) does.
//
//   CEventBacklog backlog;
//   const QJsonArray numbered = backlog.Number("AB12CD34", items);   // each item gets its "seq"
//   if (SendOnOpenStreams(numbered))
//       backlog.MarkSent("AB12CD34", CEventBacklog::NumberOf(numbered.last().toObject()));
//   // At a subscribe: what the stream carries before the live events.
//   const CEventBacklog::SReplay replay = backlog.Replay("AB12CD34", iAfter);   // or std::nullopt
//
// Thread rules: not thread-safe; the cloud state uses it on its own thread.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>

#include <deque>
#include <map>
#include <optional>
#include <vector>

namespace CloudSim
{

class CEventBacklog
{
public:
    static constexpr int kDefaultCapacity = 1000;

    struct SItem
    {
        qint64 iNumber = 0;
        QJsonObject item; // with its "seq"
    };

    // The answer to a subscribe: the number the stream carries on from (A), how many events
    // numbered above it are no longer held (K), and the held ones above it, oldest first.
    struct SReplay
    {
        qint64 iAfter = 0;
        qint64 iLost = 0;
        std::vector<SItem> vecItems;
    };

    // How many of each panel's newest events are kept (0: none). Lowering it drops the oldest
    // kept ones at once; a negative value counts as 0.
    void SetCapacity(int iCapacity);
    int Capacity() const { return m_iCapacity; }

    // Gives each item the panel's next number as "seq" (replacing any "seq" it came with: the
    // numbers are the cloud's own) and keeps it. Returns the numbered items in their order.
    QJsonArray Number(const QString& strPanelId, const QJsonArray& items);
    // A stream of the panel took the events up to iNumber.
    void MarkSent(const QString& strPanelId, qint64 iNumber);

    // iAfter: the "after" of the subscribe, a whole number from 0; none when it had none. An
    // "after" above the panel's newest number means the app holds numbers of an earlier
    // numbering: it gets everything held. Without one the stream carries on from the newest number
    // any stream was sent, so it gets what no stream has carried yet.
    SReplay Replay(const QString& strPanelId, std::optional<qint64> iAfter) const;

    // Drops what the panel's backlog holds; its numbering goes on.
    void Forget(const QString& strPanelId);
    // Forgets every panel, numbers included.
    void Clear() { m_panels.clear(); }

    // The "seq" of a numbered item (0 when it has none).
    static qint64 NumberOf(const QJsonObject& item);

private:
    struct SPanel
    {
        qint64 iNewestNumber = 0;
        qint64 iNewestSent = 0;
        std::deque<SItem> items; // oldest first, numbers rising
    };

    void Trim(SPanel& panel) const;

    std::map<QString, SPanel> m_panels;
    int m_iCapacity = kDefaultCapacity;
};

} // namespace CloudSim
