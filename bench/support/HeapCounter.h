#pragma once
// The heap that a benchmark's own code allocates, counted by replacing operator new and delete for
// the whole program: linking a benchmark against this file's object (it is pulled in as soon as the
// benchmark calls one of these functions) counts every C++ allocation of the process. Heap that Qt
// or SQLite take with malloc directly (string buffers, the page cache) is not counted.
//
//   size_t nPeak = 0, nHeld = 0;
//   Bench::HeapOf([&] { manager.Load(); }, &nPeak, &nHeld);  // peak above the start, still held
//
// The heap in use is always counted (so that a block freed while the peak is watched is taken
// off); the peak only while a HeapOf runs, so that the timed figures pay one relaxed add.
//
// Thread rules: allocations from any thread; HeapOf from one thread at a time.

#include <cstddef>
#include <functional>

namespace Bench
{

void HeapOf(const std::function<void()>& fn, size_t* pnPeak, size_t* pnHeld);
// The peak alone.
size_t PeakHeapOf(const std::function<void()>& fn);

} // namespace Bench
