/*
 * Keeps a running total of the bytes held through the replaced operators and reports how far a
 * callback raises it. The operators lead to CountedAlloc and CountedFree, which update that total;
 * HeapOf compares it before, during and after the callback. The counters belong to the whole
 * process, so other threads' allocations are included, and a nested HeapOf would reset the peak
 * and end the outer watch.
 */
#include "HeapCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{

std::atomic<size_t> g_nHeapBytes{0};
std::atomic<size_t> g_nHeapPeak{0};
std::atomic<bool> g_bWatchPeak{false};

void* CountedAlloc(size_t nBytes)
{
    // malloc(0) may return null, which would look like exhausted memory.
    void* p = std::malloc(nBytes ? nBytes : 1);
    if (!p)
        throw std::bad_alloc();
    // The usable size is counted, not nBytes, because CountedFree can ask for it again from the
    // pointer alone.
    const size_t nSize = malloc_usable_size(p);
    const size_t nNow = g_nHeapBytes.fetch_add(nSize, std::memory_order_relaxed) + nSize;
    if (g_bWatchPeak.load(std::memory_order_relaxed))
    {
        size_t nPeak = g_nHeapPeak.load(std::memory_order_relaxed);
        // A failed exchange reloads nPeak, so the loop ends once this total is stored or another
        // thread's peak is at least as high.
        while (nNow > nPeak && !g_nHeapPeak.compare_exchange_weak(nPeak, nNow, std::memory_order_relaxed))
        {
        }
    }
    return p;
}

void CountedFree(void* p) noexcept
{
    if (!p)
        return;
    // The size must be read while the block is still allocated.
    g_nHeapBytes.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}

} // namespace

void* operator new(size_t nBytes)
{
    return CountedAlloc(nBytes);
}
void* operator new[](size_t nBytes)
{
    return CountedAlloc(nBytes);
}
// The nothrow forms too: a library that takes a block with one of them (std::stable_sort's buffer
// does) frees it with the plain delete, which must meet a block of the same allocator.
void* operator new(size_t nBytes, const std::nothrow_t&) noexcept
{
    try
    {
        return CountedAlloc(nBytes);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
void* operator new[](size_t nBytes, const std::nothrow_t& tag) noexcept
{
    return operator new(nBytes, tag);
}
void operator delete(void* p) noexcept
{
    CountedFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    CountedFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    CountedFree(p);
}
void operator delete[](void* p) noexcept
{
    CountedFree(p);
}
void operator delete(void* p, size_t) noexcept
{
    CountedFree(p);
}
void operator delete[](void* p, size_t) noexcept
{
    CountedFree(p);
}

namespace Bench
{

void HeapOf(const std::function<void()>& fn, size_t* pnPeak, size_t* pnHeld)
{
    const size_t nStart = g_nHeapBytes.load();
    // Starting at 1000 bytes, rising to 1500 and ending at 1200 gives a peak of 500 and 200 held.
    g_nHeapPeak.store(nStart);
    g_bWatchPeak.store(true);
    fn();
    g_bWatchPeak.store(false);
    *pnPeak = g_nHeapPeak.load() - nStart;
    // The callback may free older blocks; the unsigned difference would then wrap, so 0 is
    // reported.
    const size_t nEnd = g_nHeapBytes.load();
    *pnHeld = nEnd > nStart ? nEnd - nStart : 0;
}

size_t PeakHeapOf(const std::function<void()>& fn)
{
    size_t nPeak = 0, nHeld = 0;
    HeapOf(fn, &nPeak, &nHeld);
    return nPeak;
}

} // namespace Bench
