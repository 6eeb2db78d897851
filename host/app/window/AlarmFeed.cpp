/*
 * Moves alarm texts from the posting thread into the list model in batches. Post stamps and queues
 * each text under m_mutex and wakes the feed; OnWoken then calls Flush at once or arms
 * m_batchTimer to call it later. Flush swaps the queue out under the same mutex and hands the
 * model one row per text, in posting order.
 */
#include "AlarmFeed.h"

#include "AlarmText.h"

#include <nolvek/DeviceInfo.h>
#include <nolvek/IAbstractCorvaneDeviceManager.h>
#include <nolvek/RegionInfo.h>

#include <QDateTime>

#include <unordered_map>
#include <utility>
#include <vector>

namespace NolvekHost
{

CAlarmFeed::CAlarmFeed(nolvek::IAbstractCorvaneDeviceManager* pManager, CAlarmListModel& model,
                       QObject* pParent)
    : QObject(pParent), m_pManager(pManager), m_model(model)
{
    connect(&m_waker, &CThreadWaker::SignalWoken, this, &CAlarmFeed::OnWoken);
    m_batchTimer.setObjectName(QStringLiteral("CAlarmFeed::m_batchTimer"));
    m_batchTimer.setSingleShot(true);
    connect(&m_batchTimer, &QTimer::timeout, this, &CAlarmFeed::Flush);
    // elapsed() needs a started timer; an alarm in the first 200 ms therefore waits for
    // m_batchTimer.
    m_sinceFlush.start();
}

CAlarmFeed::~CAlarmFeed() = default;

void CAlarmFeed::Post(const QByteArray& text)
{
    bool bWake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_posted.push_back({text, QDateTime::currentMSecsSinceEpoch()});
        // Each call adds one entry, so dropping one is enough to keep the limit.
        if (m_posted.size() > static_cast<size_t>(m_model.GetCapacity()))
            m_posted.pop_front();
        // Only the first Post after a Flush wakes the feed; the flag stays set until Flush takes
        // the queue.
        bWake = !m_bWakePending;
        m_bWakePending = true;
    }
    if (bWake)
        m_waker.Wake();
}

void CAlarmFeed::OnWoken()
{
    if (m_batchTimer.isActive())
        return;
    // A batch at most every kBatchMs: the list is laid out again per batch, not per alarm.
    const qint64 iSince = m_sinceFlush.elapsed();
    // With 60 ms gone since the last flush the timer runs 140 ms; with 200 or more the batch goes
    // at once.
    if (iSince >= kBatchMs)
        Flush();
    else
        m_batchTimer.start(static_cast<int>(kBatchMs - iSince));
}

void CAlarmFeed::Flush()
{
    m_batchTimer.stop();
    m_sinceFlush.restart();
    std::deque<SPosted> posted;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The queue is emptied and the flag cleared under one lock, so a later Post wakes the feed
        // again and no text is left waiting. Lookups and model changes come after the lock is
        // released and don't hold up Post.
        posted.swap(m_posted);
        m_bWakePending = false;
    }
    if (posted.empty())
        return;
    // A batch names each panel and zone once.
    std::unordered_map<nolvek::ID, QString> mapPanels;
    std::unordered_map<nolvek::ID, QString> mapZones;
    // A failed lookup is cached too, as the ID's digits; the cache ends with this Flush, so the
    // next batch asks again.
    const auto fnPanel = [&](nolvek::ID id)
    {
        auto it = mapPanels.find(id);
        if (it != mapPanels.end())
            return it->second;
        nolvek::DeviceInfo info;
        QString strName = m_pManager && m_pManager->GetDeviceInfoByID(info, id)
                              ? QString::fromStdString(info.device.strDeviceName)
                              : QString::number(id);
        return mapPanels.emplace(id, std::move(strName)).first->second;
    };
    const auto fnZone = [&](nolvek::ID id)
    {
        auto it = mapZones.find(id);
        if (it != mapZones.end())
            return it->second;
        nolvek::RegionInfo info;
        QString strName = m_pManager && m_pManager->GetZoneInfoByID(info, id)
                              ? QString::fromStdString(info.strName)
                              : QString::number(id);
        return mapZones.emplace(id, std::move(strName)).first->second;
    };

    std::vector<CAlarmListModel::SRow> vecRows;
    vecRows.reserve(posted.size());
    for (SPosted& one : posted)
    {
        CAlarmListModel::SRow row;
        row.iReceivedMs = one.iReceivedMs;
        row.strRaw = QString::fromUtf8(one.text);
        const SAlarmText alarm = SAlarmText::Parse(one.text);
        if (alarm.bValid)
        {
            row.strPanel = fnPanel(alarm.idPanel);
            if (alarm.bZone)
                row.strZone = fnZone(alarm.idZone);
            row.strEvent =
                alarm.strText.isEmpty() ? alarm.strEvent : tr("%1: %2").arg(alarm.strEvent, alarm.strText);
        }
        else
        {
            row.strEvent = row.strRaw;
        }
        vecRows.push_back(std::move(row));
    }
    m_model.AddBatch(std::move(vecRows));
}

} // namespace NolvekHost
