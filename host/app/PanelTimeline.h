#pragma once
// CPanelTimeline is one panel's connection history as the host saw it: every change of its
// progress, of its online state and of its event stream, and every connection error or drop its
// observers were told of, each with the time and the last error known then. It answers the
// question a user asks when a panel "keeps going offline": when, how far it got, and why.
//
//   CPanelTimeline timeline;
//   timeline.Record({7, true, true}, CPanelTimeline::ECause::kPoll);   // true: the progress changed
//   timeline.SetLastError(18, 11);                                       // a kind-1 notification
//   timeline.Record({11, false, false}, CPanelTimeline::ECause::kError);
//   for (const QString& strLine : timeline.Lines()) ...   // oldest first
//
// A sample equal to the last one is recorded only when it comes with a notification (an error, a
// drop, a pass of data): polling adds nothing while nothing changes. The oldest entries go beyond
// kMaxEntries.
//
// Thread rules: not thread-safe; its owner (CPanelWatcher) guards it.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>

namespace NolvekHost
{

class CPanelTimeline
{
public:
    struct SSample
    {
        int32_t iProgress = 0;
        bool bOnline = false;
        bool bStreamOpen = false;
    };

    enum class ECause
    {
        kStart,
        kPoll,
        kData,
        kError,
        kDisconnected,
    };

    static constexpr size_t kMaxEntries = 256;

    // True when the progress differs from the last sample (or there was none). The time is kept and
    // shown in UTC: taking or showing local time reads the time zone, which the C library guards
    // by a lock of its own that the thread sanitizer cannot see, and the plug-in reads it on the
    // user-interface thread meanwhile.
    bool Record(const SSample& sample, ECause eCause,
                const QDateTime& time = QDateTime::currentDateTimeUtc());
    void SetLastError(int32_t iKind, int32_t iCode);

    // "timeline <UTC time> <cause> progress <n> online|offline stream open|closed error <kind> <code>",
    // the time as 2024-05-17T10:11:12.345Z.
    QStringList Lines() const;
    bool HasSample() const { return m_bHasSample; }
    const SSample& LastSample() const { return m_last; }

private:
    struct SEntry
    {
        QDateTime time;
        ECause eCause = ECause::kPoll;
        SSample sample;
        int32_t iErrorKind = 0;
        int32_t iErrorCode = 0;
    };

    std::deque<SEntry> m_entries;
    SSample m_last;
    bool m_bHasSample = false;
    int32_t m_iErrorKind = 0;
    int32_t m_iErrorCode = 0;
};

} // namespace NolvekHost
