#pragma once
// The figure every benchmark reports of its rounds: the median, which one round slowed down by
// other work on the machine does not move.
//
//   const double dMs = Bench::Median(vecRoundMs);   // 0 for no rounds
//
// Thread rules: a pure function; any thread.

#include <algorithm>
#include <vector>

namespace Bench
{

inline double Median(std::vector<double> vecValues)
{
    std::sort(vecValues.begin(), vecValues.end());
    return vecValues.empty() ? 0.0 : vecValues[vecValues.size() / 2];
}

} // namespace Bench
