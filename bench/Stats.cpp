/*
 * Computes the nearest-rank percentile, median, sum and mean of per-frame values; an empty vector
 * gives 0 for each.
 */
#include "Stats.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace bench {

double Percentile(std::vector<double> Values, double P) {
    if (Values.empty()) return 0;
    // Values is taken by copy so nth_element may reorder it. For example, 200 values at P = 99
    // give rank ceil(198) = 198 and index 197, and a P near 0 gives rank 0, which is clamped up to
    // the first.
    const auto rank = static_cast<std::size_t>(std::ceil(P / 100 * static_cast<double>(Values.size())));
    const std::size_t index = std::clamp<std::size_t>(rank, 1, Values.size()) - 1;
    std::nth_element(Values.begin(), Values.begin() + static_cast<std::ptrdiff_t>(index), Values.end());
    return Values[index];
}

double Median(const std::vector<double>& Values) {
    return Percentile(Values, 50);
}

double Sum(const std::vector<double>& Values) {
    return std::accumulate(Values.begin(), Values.end(), 0.0);
}

double Mean(const std::vector<double>& Values) {
    return Values.empty() ? 0 : Sum(Values) / static_cast<double>(Values.size());
}

} // namespace bench
