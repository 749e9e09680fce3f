// The typed depth: the line buffer never overruns, and the conversion agrees with a simple
// reference for random lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "puzzles/generation.h"

namespace {

// Reads `text` as standard input would deliver it and returns the kept line.
std::string read_line_of(const std::string& text, bool* got = nullptr) {
  std::string storage = text;
  std::FILE* in = fmemopen(storage.data(), storage.size(), "r");
  if (storage.empty()) in = std::fopen("/dev/null", "r");
  char buffer[17 + 8];
  std::memset(buffer, '#', sizeof buffer);
  const bool ok = read_depth_line(in, buffer);
  std::fclose(in);
  if (got != nullptr) *got = ok;
  for (size_t i = 17; i < sizeof buffer; ++i)
    EXPECT_EQ(buffer[i], '#') << "overrun";
  return buffer;
}

TEST(DepthLine, KeepsSixteenCharactersAndDropsTheLineEnd) {
  bool got = false;
  EXPECT_EQ(read_line_of("12\nrest", &got), "12");
  EXPECT_TRUE(got);
  EXPECT_EQ(read_line_of(std::string(40, '9') + "\n"), std::string(16, '9'));
  EXPECT_EQ(read_line_of("7"), "7");  // end of input ends the line too
  EXPECT_EQ(read_line_of("", &got), "");
  EXPECT_FALSE(got);
}

TEST(DepthLine, RestOfALongLineIsConsumed) {
  std::string storage = std::string(100, 'x') + "\nk";
  std::FILE* in = fmemopen(storage.data(), storage.size(), "r");
  char buffer[17];
  read_depth_line(in, buffer);
  EXPECT_EQ(std::getc(in), 'k');
  std::fclose(in);
}

TEST(DepthConversion, KnownValues) {
  struct Case {
    const char* text;
    uint16_t depth;
  };
  const Case cases[] = {
      {"13", 13},
      {"  \t 5", 5},
      {"+7", 7},
      {"-1", 65535},
      {"65536", 0},
      {"70000", 4464},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"- 3", 0},
      {"\n3", 0},
      {"0009", 9},
      {"+-2", 0},
      {"-32768", 32768},
      {"9999999999999999", static_cast<uint16_t>(9999999999999999ull % 65536)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(convert_depth(c.text), c.depth) << '"' << c.text << '"';
}

// Reference: blanks and tabs skipped, then the C library's conversion of what follows when it
// starts with a sign or a digit (strtoll would skip other white space too), kept to 16 bits.
uint16_t reference_depth(const std::string& line) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos) return 0;
  const char c = line[at];
  if (c != '+' && c != '-' && (c < '0' || c > '9')) return 0;
  return static_cast<uint16_t>(std::strtoll(line.c_str() + at, nullptr, 10));
}

TEST(DepthConversion, AgreesWithReferenceOnRandomLines) {
  std::mt19937 random(20261222);
  const std::string alphabet = "  \t\t+-0123456789012345678901234567890123456789ax\r";
  for (int round = 0; round < 20000; ++round) {
    std::string line(random() % 24, ' ');
    for (char& ch : line)
      ch = alphabet[random() % alphabet.size()];
    const std::string kept = read_line_of(line + "\n");
    ASSERT_EQ(kept, line.substr(0, 16));
    ASSERT_EQ(convert_depth(kept.c_str()), reference_depth(kept)) << '"' << line << '"';
  }
}

}  // namespace
