// The published number of boards at each distance, read from the committed copies of the tables
// (tests/data/layer-counts*.txt: "DISTANCE COUNT" lines, '#' comments), never from the code.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The counts of tests/data/`name`, by distance; empty when it cannot be read. The test program
// defines PUZZLES_TEST_DATA_DIR.
inline std::vector<uint64_t> published_counts(const std::string& name) {
  std::ifstream in(std::string(PUZZLES_TEST_DATA_DIR) + "/" + name);
  std::vector<uint64_t> counts;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    size_t distance = 0;
    uint64_t count = 0;
    fields >> distance >> count;
    if (counts.size() <= distance) counts.resize(distance + 1);
    counts[distance] = count;
  }
  return counts;
}
