// The published number of boards at each true distance (OEIS A089484, by Korf and others): the
// exact layers and the sampler use it to plan their work and to refuse impossible requests.
// The counts sum to 16!/2, the boards of the solvable half. Nothing here fails.
#pragma once

#include <cstdint>

// The largest distance of any board.
inline constexpr int kMaxDistance = 80;

// The boards of the solvable half: 16!/2.
inline constexpr uint64_t kSolvableBoards = 10461394944000ull;

// The number of boards whose shortest solution has d moves (0 outside 0..80).
uint64_t boards_at_distance(int d);

// The median distance: the least d whose boards and those nearer make at least half the
// solvable half (53). Past it most boards are nearer the goal than farther from it.
int median_distance();
