// Pearson's statistic, for the tests that judge a draw uniform. Nothing here can fail.
#pragma once

#include <vector>

// The sum over `counts` of (observed - expected)^2 / expected, every cell expecting `expected`.
// For independent draws into k cells it follows chi-square of k - 1 degrees of freedom; for
// samples of m distinct items of k drawn again and again, (k - m)/(k - 1) times that.
inline double chi_square(const std::vector<double>& counts, double expected) {
  double sum = 0;
  for (const double c : counts)
    sum += (c - expected) * (c - expected) / expected;
  return sum;
}
