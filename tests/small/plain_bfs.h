// The distance of every board of a small size from a breadth-first search that shares nothing
// with small/: it works on board strings ("12345678-"), finds the blank with std::string::find,
// moves it by row and column arithmetic and keeps distances in a hash map, so a fault in the
// rank, the table's moves or its transposition cannot show up in its answers.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

struct PlainDistances {
  std::unordered_map<std::string, int> distance;  // every board reachable from the goal
  std::vector<uint64_t> layers;                   // layers[d]: the boards d moves away
};

// The goal of R x C: the tiles 1-9, A, B in order, then '-'.
std::string plain_goal(int rows, int cols);

// Every board of R x C reachable from the goal, by breadth-first search; computed once per size
// and kept for the rest of the test program.
const PlainDistances& plain_distances(int rows, int cols);
