#include "EventBacklog.h"

#include <algorithm>

namespace CloudSim
{

void CEventBacklog::SetCapacity(int iCapacity)
{
    iCapacity = std::max(iCapacity, 0);
    if (iCapacity == m_iCapacity)
        return;
    m_iCapacity = iCapacity;
    for (auto& entry : m_panels)
        Trim(entry.second);
}

QJsonArray CEventBacklog::Number(const QString& strPanelId, const QJsonArray& items)
{
    SPanel& panel = m_panels[strPanelId];
    QJsonArray numbered;
    for (const QJsonValue& value : items)
    {
        QJsonObject item = value.toObject();
        const qint64 iNumber = ++panel.iNewestNumber;
        item.insert(QStringLiteral("seq"), iNumber);
        numbered.append(item);
        // Even with no room the event is numbered: the gap it leaves is what a later subscribe
        // reports as lost.
        if (m_iCapacity > 0)
            panel.items.push_back({iNumber, item});
    }
    Trim(panel);
    return numbered;
}

void CEventBacklog::MarkSent(const QString& strPanelId, qint64 iNumber)
{
    SPanel& panel = m_panels[strPanelId];
    panel.iNewestSent = std::max(panel.iNewestSent, iNumber);
}

CEventBacklog::SReplay CEventBacklog::Replay(const QString& strPanelId, std::optional<qint64> iAfter) const
{
    SReplay replay;
    const auto it = m_panels.find(strPanelId);
    if (it == m_panels.end())
        return replay; // nothing was ever numbered: A = 0, K = 0 whatever "after" said
    const SPanel& panel = it->second;
    if (!iAfter)
        replay.iAfter = panel.iNewestSent;
    else
        replay.iAfter = *iAfter <= panel.iNewestNumber ? *iAfter : 0;

    const auto first =
        std::upper_bound(panel.items.begin(), panel.items.end(), replay.iAfter,
                         [](qint64 iValue, const SItem& item) { return iValue < item.iNumber; });
    replay.vecItems.assign(first, panel.items.end());
    // Numbers run without gaps, so whatever lies between A and the first one held is gone.
    const qint64 iFirstHeld =
        replay.vecItems.empty() ? panel.iNewestNumber + 1 : replay.vecItems.front().iNumber;
    replay.iLost = iFirstHeld - 1 - replay.iAfter;
    return replay;
}

void CEventBacklog::Forget(const QString& strPanelId)
{
    const auto it = m_panels.find(strPanelId);
    if (it != m_panels.end())
        it->second.items.clear();
}

qint64 CEventBacklog::NumberOf(const QJsonObject& item)
{
    return static_cast<qint64>(item.value(QLatin1String("seq")).toDouble());
}

void CEventBacklog::Trim(SPanel& panel) const
{
    while (panel.items.size() > static_cast<size_t>(m_iCapacity))
        panel.items.pop_front();
}

} // namespace CloudSim
