// Order statistics of per-frame figures.
#pragma once

#include <vector>

namespace bench {

// The nearest-rank percentile (0 < P ≤ 100) of Values; 0 for no values.
double Percentile(std::vector<double> Values, double P);
double Median(const std::vector<double>& Values);
double Mean(const std::vector<double>& Values);
double Sum(const std::vector<double>& Values);

} // namespace bench
