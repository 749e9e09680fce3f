// Decimal numbers with a point, as options of seconds take them: what strtod alone would also
// take (a sign, an exponent, hexadecimal, infinity, blanks) is refused, and a refusal leaves the
// value as it was.
#include "cli/option_values.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives read_fraction one text at a time with the range 0.5 to 600, and checks both the verdict it
// returns and what it leaves in the caller's variable. Each case pairs a text with its verdict;
// `value` counts only when the verdict is kValue, and the 0 in the other cases is not compared.
struct FractionCase {
  const char* name;
  std::string text;
  DecimalRead read;
  double value;  // kValue: the value stored
};

void PrintTo(const FractionCase& c, std::ostream* os) {
  *os << c.name;
}

class ReadFraction : public testing::TestWithParam<FractionCase> {};

TEST_P(ReadFraction, ReadsOrRefuses) {
  const FractionCase& c = GetParam();
  // -7 lies outside the accepted range, so no valid text could store it and a write made despite a
  // refusal shows up.
  double value = -7;
  EXPECT_EQ(read_fraction(c.text, 0.5, 600, &value), c.read);
  EXPECT_DOUBLE_EQ(value, c.read == DecimalRead::kValue ? c.value : -7);
}

// Both ends of the range are accepted: "0.5" and "600" are values, "0.25" is below and "600.001"
// above. The form is judged before the range, so "-1" is not a number rather than below. A 1 with
// 400 zeros is too large for a double but well formed, so it counts as above.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadFraction,
    testing::Values(FractionCase{"Whole", "2", DecimalRead::kValue, 2},
                    FractionCase{"Point", "0.75", DecimalRead::kValue, 0.75},
                    FractionCase{"PointFirst", ".5", DecimalRead::kValue, 0.5},
                    FractionCase{"PointLast", "3.", DecimalRead::kValue, 3},
                    FractionCase{"Low", "0.5", DecimalRead::kValue, 0.5},
                    FractionCase{"High", "600", DecimalRead::kValue, 600},
                    FractionCase{"Below", "0.25", DecimalRead::kBelow, 0},
                    FractionCase{"Zero", "0", DecimalRead::kBelow, 0},
                    FractionCase{"Above", "600.001", DecimalRead::kAbove, 0},
                    FractionCase{"PastADouble", "1" + std::string(400, '0'), DecimalRead::kAbove,
                                 0},
                    FractionCase{"Empty", "", DecimalRead::kNotANumber, 0},
                    FractionCase{"PointAlone", ".", DecimalRead::kNotANumber, 0},
                    FractionCase{"TwoPoints", "1.2.3", DecimalRead::kNotANumber, 0},
                    FractionCase{"Sign", "+1", DecimalRead::kNotANumber, 0},
                    FractionCase{"Negative", "-1", DecimalRead::kNotANumber, 0},
                    FractionCase{"Exponent", "1e2", DecimalRead::kNotANumber, 0},
                    FractionCase{"Hexadecimal", "0x10", DecimalRead::kNotANumber, 0},
                    FractionCase{"Infinity", "inf", DecimalRead::kNotANumber, 0},
                    FractionCase{"Blank", " 1", DecimalRead::kNotANumber, 0},
                    FractionCase{"Comma", "1,5", DecimalRead::kNotANumber, 0}),
    [](const testing::TestParamInfo<FractionCase>& info) { return std::string(info.param.name); });

}  // namespace
