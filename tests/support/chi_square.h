// Pearson's statistic for the tests of uniform draws.
#pragma once

#include <vector>

// The statistic of observed counts against equal expected counts.
inline double chi_square(const std::vector<double>& counts, double expected) {
  double sum = 0;
  for (const double c : counts)
    sum += (c - expected) * (c - expected) / expected;
  return sum;
}
