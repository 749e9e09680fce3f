// The estimated durations of the announcements: each form up to its edge, and no figure that
// rounds into the next form's range ("10.0 s", "120 s", "120 minutes") or to nothing ("0 s"),
// and no exponent however long ("6.28e+05 hours").
#include "budget/duration_text.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

class DurationText : public testing::TestWithParam<std::pair<double, const char*>> {};

TEST_P(DurationText, IsTheFormOfItsRange) {
  EXPECT_EQ(duration_text(GetParam().first), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, DurationText,
    testing::Values(std::pair{0.0, "0.1 s"}, std::pair{0.04, "0.1 s"}, std::pair{0.26, "0.3 s"},
                    std::pair{9.94, "9.9 s"}, std::pair{9.97, "10 s"}, std::pair{85.2, "85 s"},
                    std::pair{119.4, "119 s"}, std::pair{119.7, "2 minutes"},
                    std::pair{154.0, "3 minutes"}, std::pair{7150.0, "119 minutes"},
                    std::pair{7180.0, "1.99 hours"}, std::pair{7200.0, "2 hours"},
                    std::pair{45000.0, "12.5 hours"}, std::pair{3.5964e6, "999 hours"},
                    std::pair{3.5983e6, "1000 hours"}, std::pair{2.2608e9, "628000 hours"}));

}  // namespace
