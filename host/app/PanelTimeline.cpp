/*
 * Keeps a bounded log of one panel's samples and turns it into text lines. Record compares each
 * sample with the one before and stamps a new entry with the error that SetLastError stored, so an
 * error must be set before the sample it explains. Lines formats the entries without changing
 * them.
 */
#include "PanelTimeline.h"

namespace NolvekHost
{

namespace
{

QString CauseName(CPanelTimeline::ECause eCause)
{
    switch (eCause)
    {
    case CPanelTimeline::ECause::kStart:
        return QStringLiteral("start");
    case CPanelTimeline::ECause::kPoll:
        return QStringLiteral("poll");
    case CPanelTimeline::ECause::kData:
        return QStringLiteral("data");
    case CPanelTimeline::ECause::kError:
        return QStringLiteral("error");
    case CPanelTimeline::ECause::kDisconnected:
        return QStringLiteral("disconnected");
    }
    return QString();
}

} // namespace

bool CPanelTimeline::Record(const SSample& sample, ECause eCause, const QDateTime& time)
{
    // Before the first sample m_last holds only defaults, so even a progress of 0 counts as a
    // change then.
    const bool bProgressChanged = !m_bHasSample || sample.iProgress != m_last.iProgress;
    const bool bChanged =
        bProgressChanged || sample.bOnline != m_last.bOnline || sample.bStreamOpen != m_last.bStreamOpen;
    // A notification is worth a line even when the panel looks the same: an error that changed
    // nothing visible is still the answer to "why".
    if (bChanged || eCause != ECause::kPoll)
    {
        m_entries.push_back({time, eCause, sample, m_iErrorKind, m_iErrorCode});
        if (m_entries.size() > kMaxEntries)
            m_entries.pop_front();
    }
    m_last = sample;
    m_bHasSample = true;
    // Only the progress counts here: going from {7, true, true} to {7, false, true} adds an entry
    // but returns false.
    return bProgressChanged;
}

void CPanelTimeline::SetLastError(int32_t iKind, int32_t iCode)
{
    // The pair stays until the next call, so later entries, polls included, show it too.
    m_iErrorKind = iKind;
    m_iErrorCode = iCode;
}

QStringList CPanelTimeline::Lines() const
{
    QStringList listLines;
    for (const SEntry& entry : m_entries)
    {
        listLines << QStringLiteral("timeline %1 %2 progress %3 %4 stream %5 error %6 %7")
                         .arg(entry.time.toUTC().toString(Qt::ISODateWithMs), CauseName(entry.eCause))
                         .arg(entry.sample.iProgress)
                         .arg(entry.sample.bOnline ? QStringLiteral("online") : QStringLiteral("offline"),
                              entry.sample.bStreamOpen ? QStringLiteral("open") : QStringLiteral("closed"))
                         .arg(entry.iErrorKind)
                         .arg(entry.iErrorCode);
    }
    return listLines;
}

} // namespace NolvekHost
