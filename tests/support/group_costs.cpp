#include "support/group_costs.h"

#include <algorithm>
#include <deque>

#include "engine/board.h"

uint32_t group_code(const uint8_t* square, int size) {
  uint32_t c = 0;
  for (int i = 0; i < size; ++i)
    c = c << 4 | square[i];
  return c;
}

std::vector<uint8_t> group_costs(const PatternGroup& group) {
  const int n = group.size;
  // A state: the blank's square above the group's squares, 4 bits each.
  const auto code = [&](const uint8_t* sq, int blank) {
    return static_cast<uint32_t>(blank) << (4 * n) | group_code(sq, n);
  };
  std::vector<uint8_t> dist(size_t{1} << (4 * (n + 1)), 255);
  std::deque<uint32_t> queue;
  uint8_t home[kMaxGroupTiles];
  for (int i = 0; i < n; ++i)
    home[i] = static_cast<uint8_t>(group.tiles[i] - 1);
  for (int blank = 0; blank < 16; ++blank) {
    if (std::find(home, home + n, blank) != home + n) continue;
    dist[code(home, blank)] = 0;
    queue.push_back(code(home, blank));
  }
  while (!queue.empty()) {
    const uint32_t c = queue.front();
    queue.pop_front();
    const int d = dist[c];
    uint8_t sq[kMaxGroupTiles];
    for (int i = n - 1, x = static_cast<int>(c); i >= 0; --i, x >>= 4)
      sq[i] = static_cast<uint8_t>(x & 15);
    const int blank = static_cast<int>(c >> (4 * n));
    for (int dir = 0; dir < 4; ++dir) {
      if ((move_mask[blank] & (1 << dir)) == 0) continue;
      const int to = blank + move_offset[dir];
      uint8_t next[kMaxGroupTiles];
      std::copy(sq, sq + n, next);
      int cost = 0;
      for (int i = 0; i < n; ++i) {
        if (next[i] == to) {
          next[i] = static_cast<uint8_t>(blank);
          cost = 1;
        }
      }
      const uint32_t nc = code(next, to);
      if (d + cost < dist[nc]) {
        dist[nc] = static_cast<uint8_t>(d + cost);
        if (cost == 0)
          queue.push_front(nc);
        else
          queue.push_back(nc);
      }
    }
  }
  std::vector<uint8_t> costs(size_t{1} << (4 * n), 255);
  for (uint32_t c = 0; c < dist.size(); ++c)
    costs[c & ((1u << (4 * n)) - 1)] = std::min(costs[c & ((1u << (4 * n)) - 1)], dist[c]);
  return costs;
}
