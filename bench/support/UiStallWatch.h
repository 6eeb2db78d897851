#pragma once
// CUiStallWatch measures how long the user-interface thread's event loop is kept from running: a
// 1 ms repeating timer on that thread notes the time between two of its ticks, and every gap
// longer than a frame is a stall the user would see.
//
//   Bench::CUiStallWatch watch;
//   watch.Start();                       // ticks flow before the work begins
//   startTheWork();
//   Bench::WaitFor([&] { return done(); });
//   watch.Stop();
//   std::printf("%.2f ms, %d gaps over 16 ms\n", watch.LongestMs(), watch.GapsOver(16));
//
// A gap includes the timer's own millisecond, so an idle loop shows gaps of about 1 ms.
//
// Thread rules: the benchmark's main (user-interface) thread; the watch and its timer live there.

#include "BenchLoop.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <vector>

namespace Bench
{

class CUiStallWatch
{
public:
    CUiStallWatch()
    {
        m_heartbeat.setTimerType(Qt::PreciseTimer);
        m_heartbeat.setInterval(1);
        QObject::connect(&m_heartbeat, &QTimer::timeout, [this] { OnTick(); });
    }
    CUiStallWatch(const CUiStallWatch&) = delete;
    CUiStallWatch& operator=(const CUiStallWatch&) = delete;

    // Starts the ticks and runs the loop until they flow, so that the first gap noted is the
    // work's, not the timer's start; what was noted before is forgotten.
    void Start()
    {
        m_clock.start();
        m_heartbeat.start();
        WaitFor([&] { return m_clock.elapsed() > 20; });
        m_vecGapsNs.clear();
        m_iLongestNs = 0;
        m_iLongestAtNs = 0;
        m_iLastNs = m_iStartNs = m_clock.nsecsElapsed();
    }
    void Stop() { m_heartbeat.stop(); }

    double LongestMs() const { return static_cast<double>(m_iLongestNs) / 1e6; }
    // When the longest gap began, from Start.
    double LongestAtMs() const { return static_cast<double>(m_iLongestAtNs) / 1e6; }
    // Gaps of 4 ms or less are not kept, so dMs must be above that.
    int GapsOver(double dMs) const
    {
        int n = 0;
        for (qint64 iNs : m_vecGapsNs)
            n += static_cast<double>(iNs) / 1e6 > dMs;
        return n;
    }

private:
    void OnTick()
    {
        const qint64 iNowNs = m_clock.nsecsElapsed();
        const qint64 iGapNs = iNowNs - m_iLastNs;
        // Only gaps worth counting are kept: an idle minute would otherwise keep 60,000.
        if (iGapNs > kKeptAboveNs)
            m_vecGapsNs.push_back(iGapNs);
        if (iGapNs > m_iLongestNs)
        {
            m_iLongestNs = iGapNs;
            m_iLongestAtNs = m_iLastNs - m_iStartNs;
        }
        m_iLastNs = iNowNs;
    }

    static constexpr qint64 kKeptAboveNs = 4000000;
    QElapsedTimer m_clock;
    QTimer m_heartbeat;
    std::vector<qint64> m_vecGapsNs; // the gaps above kKeptAboveNs
    qint64 m_iLastNs = 0;
    qint64 m_iStartNs = 0;
    qint64 m_iLongestNs = 0;
    qint64 m_iLongestAtNs = 0;
};

} // namespace Bench
