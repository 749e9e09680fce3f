// The true distance of boards near the goal, from a breadth-first search that shares nothing with
// the engine: it works on board strings, finds the blank with std::string::find and moves it by
// row and column arithmetic, so a fault in the engine's move tables, hashing or pruning cannot
// show up in its answers. Its layer sizes are checked against the published counts.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

struct TrueDistances {
  int max_depth;
  std::unordered_map<std::string, int> distance;  // every board within max_depth moves
  std::vector<std::vector<std::string>> layers;   // layers[d]: the boards exactly d moves away
};

// Every board within `max_depth` moves of the goal "123456789ABCDEF-", by breadth-first search.
// The result is computed once per depth and kept for the rest of the test program.
const TrueDistances& true_distances(int max_depth);

// The distance of `board`, or -1 when it is farther than max_depth.
int true_distance(const TrueDistances& d, const std::string& board);

// The published number of boards at each distance, read from the committed copies of the tables
// (tests/data/layer-counts*.txt: "DISTANCE COUNT" lines, '#' comments), never from the code.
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
