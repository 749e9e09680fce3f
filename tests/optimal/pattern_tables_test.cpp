// The pattern tables: the placement index, the bound against exact distances, the solver and
// the sampler on the tables against the plain bound, Korf's 100 instances against their
// published lengths, and the files: kept, checked, rebuilt when damaged.
#include "tables/pattern_tables.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "engine/board.h"
#include "optimal/ida_star.h"
#include "optimal/moves.h"
#include "optimal/reference_bfs.h"
#include "optimal/shared_inputs.h"
#include "sampler/sampler.h"
#include "support/files.h"
#include "tables/heuristic.h"
#include "tables/pattern_file.h"
#include "tables/pattern_source.h"

namespace {

std::string text(PackedBoard board) {
  char s[kBoardSize];
  unpack_board(board, s);
  return s;
}

TEST(PlacementIndex, NumbersEveryPlacementOnceWithinItsRange) {
  for (const int size : {1, 2, 3, 4}) {
    std::set<uint64_t> seen;
    uint8_t square[4];
    const uint64_t count = placement_count(size);
    for (uint64_t code = 0; code < (uint64_t{1} << (4 * size)); ++code) {
      unsigned used = 0;
      bool distinct = true;
      for (int i = 0; i < size; ++i) {
        square[i] = static_cast<uint8_t>((code >> (4 * i)) & 15u);
        distinct = distinct && (used & (1u << square[i])) == 0;
        used |= 1u << square[i];
      }
      if (!distinct) continue;
      const uint64_t index = placement_index(square, size);
      ASSERT_LT(index, count);
      EXPECT_TRUE(seen.insert(index).second) << "size " << size << " code " << code;
    }
    EXPECT_EQ(seen.size(), count);
  }
}

// The table of a small group against an independent search: a 0-1 breadth-first search over
// the group's tiles and the blank (a move of a group tile costs 1, any other move of the blank
// 0), from every state with the group home, the blank anywhere. An entry is the least over the
// blank's squares; the table holds it as Manhattan distance plus twice the entry.
TEST(PatternTable, EveryEntryIsTheFewestMovesOfItsTiles) {
  for (const PatternGroup group : {PatternGroup{2, {1, 6}}, PatternGroup{3, {4, 11, 13}}}) {
    const PatternTable table = build_pattern_table(group);
    const int n = group.size;
    // A state: the squares of the group's tiles and the blank's, 4 bits each.
    const auto code = [&](const uint8_t* sq, int blank) {
      uint32_t c = static_cast<uint32_t>(blank);
      for (int i = 0; i < n; ++i)
        c = c << 4 | sq[i];
      return c;
    };
    std::vector<int> dist(1u << (4 * (n + 1)), -1);
    std::deque<std::pair<uint32_t, int>> queue;
    uint8_t home[3];
    for (int i = 0; i < n; ++i)
      home[i] = static_cast<uint8_t>(group.tiles[i] - 1);
    for (int blank = 0; blank < 16; ++blank) {
      if (std::find(home, home + n, blank) != home + n) continue;
      dist[code(home, blank)] = 0;
      queue.push_back({code(home, blank), 0});
    }
    while (!queue.empty()) {
      const auto [c, d] = queue.front();
      queue.pop_front();
      if (d != dist[c]) continue;
      uint8_t sq[3];
      for (int i = n - 1, x = static_cast<int>(c); i >= 0; --i, x >>= 4)
        sq[i] = static_cast<uint8_t>(x & 15);
      const int blank = static_cast<int>(c >> (4 * n));
      for (int dir = 0; dir < 4; ++dir) {
        if ((move_mask[blank] & (1 << dir)) == 0) continue;
        const int to = blank + move_offset[dir];
        uint8_t next[3];
        std::copy(sq, sq + n, next);
        int cost = 0;
        for (int i = 0; i < n; ++i) {
          if (next[i] == to) {
            next[i] = static_cast<uint8_t>(blank);
            cost = 1;
          }
        }
        const uint32_t nc = code(next, to);
        if (dist[nc] < 0 || d + cost < dist[nc]) {
          dist[nc] = d + cost;
          if (cost == 0) {
            queue.push_front({nc, d});
          } else {
            queue.push_back({nc, d + 1});
          }
        }
      }
    }
    uint64_t checked = 0;
    for (uint32_t c = 0; c < dist.size(); ++c) {
      uint8_t sq[3];
      for (int i = n - 1, x = static_cast<int>(c); i >= 0; --i, x >>= 4)
        sq[i] = static_cast<uint8_t>(x & 15);
      const int blank = static_cast<int>(c >> (4 * n));
      unsigned used = 1u << blank;
      bool distinct = true;
      for (int i = 0; i < n; ++i) {
        distinct = distinct && (used & (1u << sq[i])) == 0;
        used |= 1u << sq[i];
      }
      if (!distinct) continue;
      int best = dist[c];
      for (int b = 0; b < 16; ++b) {
        if ((used & ~(1u << blank)) & (1u << b)) continue;
        if (dist[code(sq, b)] >= 0 && dist[code(sq, b)] < best) best = dist[code(sq, b)];
      }
      int md = 0;
      for (int i = 0; i < n; ++i)
        md += heuristic_tables().distance[group.tiles[i]][sq[i]];
      const uint64_t index = placement_index(sq, n);
      ASSERT_EQ(md + 2 * static_cast<int>(table.excess_half(index)), best)
          << "group of " << n << ", placement " << index;
      ++checked;
    }
    EXPECT_EQ(checked, placement_count(n) * static_cast<uint64_t>(16 - n));
  }
}

TEST(PatternBound, MirrorKeepsTheGoalAndIsItsOwnInverse) {
  EXPECT_EQ(mirror_board(kGoalKey), kGoalKey);
  for (const PackedBoard board : goal_layers()[9])
    ASSERT_EQ(mirror_board(mirror_board(board)), board) << text(board);
}

class SplitBound : public testing::TestWithParam<PatternSplit> {};

// Admissible with the parity of the distance on every board within 15 moves, at least the
// Manhattan distance, and symmetric under the mirror.
TEST_P(SplitBound, NeverAboveTheTrueDistance) {
  const PatternTables& tables = tables_of(GetParam());
  const std::vector<std::vector<PackedBoard>>& layers = goal_layers();
  for (int d = 0; d < static_cast<int>(layers.size()); ++d) {
    for (const PackedBoard board : layers[static_cast<size_t>(d)]) {
      const int h = pattern_bound(tables, board);
      ASSERT_LE(h, d) << text(board);
      ASSERT_EQ(h % 2, d % 2) << text(board);
      ASSERT_GE(h, manhattan_distance(board)) << text(board);
      ASSERT_EQ(h, pattern_bound(tables, mirror_board(board))) << text(board);
    }
  }
}

// Far boards get a far better bound than Manhattan distance plus linear conflicts.
TEST_P(SplitBound, TighterThanTheConflictsOnFarBoards) {
  const PatternTables& tables = tables_of(GetParam());
  int sum_tables = 0;
  int sum_conflicts = 0;
  for (uint64_t n = 0; n < 200; ++n) {
    const PackedBoard board = candidate_board(99, n);
    sum_tables += pattern_bound(tables, board);
    sum_conflicts += lower_bound(board);
  }
  EXPECT_GT(sum_tables, sum_conflicts);
}

// Twice the stored entries of `board` over the tables' groups, read straight from the tables.
int table_excess(const PatternTables& tables, PackedBoard board) {
  uint8_t square_of[16];
  for (int k = 0; k < 16; ++k)
    square_of[tile_at(board, k)] = static_cast<uint8_t>(k);
  int sum = 0;
  for (const PatternTable& table : tables.tables) {
    uint8_t square[kMaxGroupTiles];
    for (int i = 0; i < table.group.size; ++i)
      square[i] = square_of[table.group.tiles[i]];
    sum += static_cast<int>(table.excess_half(placement_index(square, table.group.size)));
  }
  return 2 * sum;
}

// The bound takes the larger of the sums of the board and of its mirror image, never the
// smaller (which gives the same answers, only slower); far boards where the two differ show it.
TEST_P(SplitBound, IsTheLargerOfTheBoardsAndTheMirrorsSums) {
  const PatternTables& tables = tables_of(GetParam());
  int differ = 0;
  for (uint64_t n = 0; n < 200; ++n) {
    const PackedBoard board = candidate_board(98, n);
    const int own = table_excess(tables, board);
    const int mirrored = table_excess(tables, mirror_board(board));
    differ += own != mirrored;
    ASSERT_EQ(pattern_bound(tables, board), manhattan_distance(board) + std::max(own, mirrored))
        << text(board);
  }
  EXPECT_GT(differ, 20);
}

// IDA* with pattern_bound computed afresh on every board, in the solver's order (U, D, R, L,
// never straight back) with its count of nodes (every board expanded, the root of each pass
// included).
class PlainSearch {
 public:
  explicit PlainSearch(const PatternTables& tables) : tables_(tables) {}

  // The moves of the first shortest solution; nodes() then counts the nodes of every pass.
  std::string solve(PackedBoard board) {
    for (limit_ = pattern_bound(tables_, board);; limit_ = next_) {
      next_ = 1000;
      moves_.clear();
      if (descend(board, 0, -1)) return moves_;
    }
  }
  uint64_t nodes() const { return nodes_; }

 private:
  bool descend(PackedBoard board, int g, int back) {
    ++nodes_;
    if (board == kGoalKey) return true;
    const int blank = blank_position(board);
    for (int d = 0; d < 4; ++d) {
      if ((move_mask[blank] & (1 << d)) == 0 || d == back) continue;
      const PackedBoard child = apply_move(board, d);
      const int f = g + 1 + pattern_bound(tables_, child);
      if (f > limit_) {
        next_ = std::min(next_, f);
        continue;
      }
      moves_ += kMoveLetters[d];
      if (descend(child, g + 1, d ^ 1)) return true;
      moves_.pop_back();
    }
    return false;
  }

  const PatternTables& tables_;
  int limit_ = 0;
  int next_ = 0;
  uint64_t nodes_ = 0;
  std::string moves_;
};

// The solver keeps its bound up to date move by move (indexes, entries, the mirror image); on
// every board it must be pattern_bound itself, so the solver expands exactly the nodes of the
// plain search and finds the same moves. Boards: random walks of 60 moves from the goal.
TEST_P(SplitBound, SolverExpandsTheNodesOfThePlainSearch) {
  const PatternTables& tables = tables_of(GetParam());
  uint64_t state = 12345;
  for (int b = 0; b < 6; ++b) {
    PackedBoard board = kGoalKey;
    for (int step = 0, back = -1; step < 60;) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      const int d = static_cast<int>(state >> 62);
      if ((move_mask[blank_position(board)] & (1 << d)) == 0 || d == back) continue;
      board = apply_move(board, d);
      back = d ^ 1;
      ++step;
    }
    PlainSearch plain(tables);
    const std::string moves = plain.solve(board);
    const std::optional<OptimalSolution> solution = solve_optimal(board, {}, &tables);
    ASSERT_TRUE(solution.has_value()) << text(board);
    EXPECT_EQ(solution->moves, moves) << text(board);
    EXPECT_EQ(solution->nodes, plain.nodes()) << text(board);
  }
}

INSTANTIATE_TEST_SUITE_P(Splits, SplitBound,
                         testing::Values(PatternSplit::k555, PatternSplit::k663),
                         [](const testing::TestParamInfo<PatternSplit>& info) {
                           return info.param == PatternSplit::k555 ? "Split555" : "Split663";
                         });

void expect_published_length(const PatternTables& tables, const KorfInstance& k) {
  const PackedBoard board = pack_board(k.board.c_str());
  const std::optional<OptimalSolution> solution = solve_optimal(board, {}, &tables);
  ASSERT_TRUE(solution.has_value()) << k.number;
  EXPECT_EQ(solution->length, k.length) << "instance " << k.number << " " << k.board;
  EXPECT_EQ(replay_moves(board, solution->moves), std::optional<PackedBoard>(kGoalKey)) << k.number;
}

TEST(KorfHundred, FileHoldsTheHundred) {
  ASSERT_EQ(korf_instances().size(), 100u);
}

// The instances at most 50 moves long, on the small tables, and the same moves as under the
// plain bound for the shortest of them (the first shortest path in direction order is never
// cut by an admissible bound, so the answer does not depend on the bound).
TEST(KorfHundred, ShortInstancesOnTheSmallTables) {
  const PatternTables& tables = tables_of(PatternSplit::k663);
  for (const KorfInstance& k : korf_instances()) {
    if (k.length > 50) continue;
    expect_published_length(tables, k);
    if (k.length <= 45) {
      const PackedBoard board = pack_board(k.board.c_str());
      EXPECT_EQ(solve_optimal(board, {}, &tables)->moves, solve_optimal(board)->moves) << k.number;
    }
  }
}

// Whether a board is exactly D moves away, where D is past the median distance: a pass within
// D - 2 must fail first, for a pass within D can reach the goal by a longer path than the
// shortest. The instances of 52-56 moves, on the small tables, are at their length and not two
// moves farther.
TEST(KorfHundred, AtTheirLengthAndNotTwoMovesFarther) {
  const PatternTables& tables = tables_of(PatternSplit::k663);
  int checked = 0;
  for (const KorfInstance& k : korf_instances()) {
    if (k.length < 52 || k.length > 56) continue;
    const PackedBoard board = pack_board(k.board.c_str());
    EXPECT_TRUE(is_at_distance(board, k.length, nullptr, &tables)) << k.number;
    EXPECT_FALSE(is_at_distance(board, k.length + 2, nullptr, &tables)) << k.number;
    ++checked;
  }
  EXPECT_GT(checked, 30);
}

// All 100 on the 7-8 tables; they take minutes to build on two cores, so the sanitizer build,
// ten times slower, leaves them out.
TEST(KorfHundred, EveryInstanceOnTheSevenEightTables) {
#ifdef PUZZLES_SANITIZED
  GTEST_SKIP() << "the 7-8 tables are built in the plain builds only";
#endif
  const PatternTables& tables = tables_of(PatternSplit::k78);
  ASSERT_EQ(tables.split, PatternSplit::k78);
  for (const KorfInstance& k : korf_instances())
    expect_published_length(tables, k);
}

TEST(PatternSampler, SameSampleWithAndWithoutTables) {
  for (const int depth : {38, 46}) {
    SampleOptions plain{depth, 12, 2027, 4, false};
    SampleOptions tabled = plain;
    tabled.tables = &tables_of(PatternSplit::k555);
    const SampleResult a = sample_at_distance(plain);
    const SampleResult b = sample_at_distance(tabled);
    EXPECT_EQ(a.boards, b.boards) << depth;
    for (const PackedBoard board : b.boards)
      EXPECT_EQ(solve_optimal(board)->length, depth) << text(board);
  }
}

// Damaged files of one table: each is found out when read, rebuilt with one line on stderr,
// and the rebuilt file is whole again.
struct Damage {
  const char* name;
  void (*apply)(const std::string& path, const std::string& dir);
};

const Damage kDamages[] = {
    {"CellFlipped", [](const std::string& p,
                       const std::string&) { ASSERT_TRUE(patch_file(p, 64 + 4000, "\x5a")); }},
    {"Truncated",
     [](const std::string& p, const std::string&) { ASSERT_EQ(truncate(p.c_str(), 64 + 99), 0); }},
    {"Empty",
     [](const std::string& p, const std::string&) { ASSERT_EQ(truncate(p.c_str(), 0), 0); }},
    {"OtherVersion",
     [](const std::string& p, const std::string&) {
       ASSERT_TRUE(patch_file(p, 8, std::string("\x07\0\0\0", 4)));
     }},
    // Another format version whose header is otherwise sound, its checksum made anew.
    {"OtherVersionWithItsHeaderChecksum",
     [](const std::string& p, const std::string&) {
       std::string header = file_content(p).substr(0, 64);
       const uint32_t version = kPatternFileVersion + 1;
       std::memcpy(header.data() + 8, &version, sizeof version);
       const uint64_t sum = table_checksum(reinterpret_cast<const uint8_t*>(header.data()), 48);
       std::memcpy(header.data() + 48, &sum, sizeof sum);
       ASSERT_TRUE(patch_file(p, 0, header));
     }},
    // Names that are no file: read without waiting (a FIFO without a writer would hold a
    // blocking open for ever), reported as damage, and replaced by the rebuilt file, never
    // written into.
    {"Fifo",
     [](const std::string& p, const std::string&) {
       ASSERT_EQ(std::remove(p.c_str()), 0);
       ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
     }},
    {"LinkToADevice",
     [](const std::string& p, const std::string&) {
       ASSERT_EQ(std::remove(p.c_str()), 0);
       ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0);
     }},
    {"OtherGroupsFile",
     [](const std::string& p, const std::string& dir) {
       ASSERT_EQ(std::rename((dir + "/pattern-478BC.tbl").c_str(), p.c_str()), 0);
     }},
};

class DamagedTable : public testing::TestWithParam<Damage> {};

TEST_P(DamagedTable, IsRebuiltNeverUsed) {
  const std::string dir = new_temp_dir();
  TableRequest request;
  request.split = PatternSplit::k555;
  request.dir = dir;
  request.threads = 2;
  request.program = "test";
  ASSERT_NE(obtain_pattern_tables(request), nullptr);
  const PatternGroup& group = split_layout(PatternSplit::k555).group[0];
  const std::string path = dir + "/" + pattern_file_name(group);
  PatternTable original{group, 0, {}};
  std::string why;
  ASSERT_EQ(load_pattern_file(path, group, &original, &why), LoadOutcome::kLoaded) << why;

  GetParam().apply(path, dir);
  PatternTable damaged{group, 0, {}};
  EXPECT_EQ(load_pattern_file(path, group, &damaged, &why), LoadOutcome::kDamaged);
  EXPECT_TRUE(damaged.cells.empty());

  testing::internal::CaptureStderr();
  const std::unique_ptr<const PatternTables> rebuilt = obtain_pattern_tables(request);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_NE(err.find("is damaged"), std::string::npos) << err;
  PatternTable again{group, 0, {}};
  ASSERT_EQ(load_pattern_file(path, group, &again, &why), LoadOutcome::kLoaded) << why;
  EXPECT_EQ(again.cells, original.cells);
  EXPECT_EQ(rebuilt->tables[0].cells, original.cells);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedTable, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& info) {
                           return std::string(info.param.name);
                         });

// A folder where a table's file should be cannot be replaced by the file: the tables are built
// for the run, with lines that name the real causes.
TEST(PatternFile, FolderInATablesPlaceIsDamageNamedAsSuch) {
  const std::string dir = new_temp_dir();
  const PatternGroup& group = split_layout(PatternSplit::k555).group[0];
  const std::string path = dir + "/" + pattern_file_name(group);
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  TableRequest request;
  request.split = PatternSplit::k555;
  request.dir = dir;
  request.program = "test";
  testing::internal::CaptureStderr();
  const std::unique_ptr<const PatternTables> tables = obtain_pattern_tables(request);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(tables, nullptr);
  EXPECT_EQ(tables->split, PatternSplit::k555);
  EXPECT_NE(err.find("test: pattern table " + path +
                     " is damaged (it is a directory, not a file); building it again\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("test: cannot keep pattern table " + path + ": Is a directory"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("bytes"), std::string::npos) << err;
}

TEST(PatternFile, MissingIsNotDamagedAndKeptTablesLoadQuietly) {
  const std::string dir = new_temp_dir();
  const PatternGroup& group = split_layout(PatternSplit::k555).group[1];
  PatternTable table{group, 0, {}};
  std::string why;
  EXPECT_EQ(load_pattern_file(dir + "/" + pattern_file_name(group), group, &table, &why),
            LoadOutcome::kMissing);
  EXPECT_FALSE(pattern_tables_kept(PatternSplit::k555, dir));
  TableRequest request;
  request.split = PatternSplit::k555;
  request.dir = dir;
  request.threads = 2;
  testing::internal::CaptureStderr();
  ASSERT_NE(obtain_pattern_tables(request), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("building the 5-5-5"), std::string::npos);
  EXPECT_TRUE(pattern_tables_kept(PatternSplit::k555, dir));
  testing::internal::CaptureStderr();
  ASSERT_NE(obtain_pattern_tables(request), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
