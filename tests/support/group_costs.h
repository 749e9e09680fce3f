// The fewest moves of a group's tiles that bring them home, by an independent search: a 0-1
// breadth-first search over the group's tiles and the blank (a move of a group tile costs 1, any
// other move of the blank 0), from every state with the group home and the blank anywhere,
// every other tile ignored. What a pattern table of the group holds (tables/pattern_tables.h),
// found without its code.
#pragma once

#include <cstdint>
#include <vector>

#include "tables/pattern_tables.h"

// The cost of each placement of `group`'s tiles (up to 5 tiles), indexed by the squares of the
// tiles in group order, 4 bits each, the first tile's in the highest bits: the least over the
// blank's squares. 255 for a code whose squares are not distinct.
std::vector<uint8_t> group_costs(const PatternGroup& group);

// The code of group_costs for the squares `square` of the group's `size` tiles.
uint32_t group_code(const uint8_t* square, int size);
