// Which pattern tables fit the memory a run has left: the strongest split, from the one asked
// for down, whose tables fit beside the run's threads, or none (Manhattan distance and linear
// conflicts).
//
// The steps down: 7-8 -> 6-6-3 -> none; 6-6-3 -> none; 5-5-5 -> none. What a split needs is the
// caller's to give (tables/pattern_source.h: table_need, table_fit_request): that of loading
// its tables when they are kept, else that of building them, counted three ways as the limits
// count it, resident memory, data (RLIMIT_DATA) and address space (RLIMIT_AS). The answer only
// sizes the bound (and the threads beside it) to the limits; which bound a job repays is another
// question, and the two combine by the weaker (weaker_split).
//
// Nothing here fails.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "tables/pattern_tables.h"

// No limit on one kind of room.
inline constexpr uint64_t kNoRoomLimit = ~uint64_t{0};

// What is left for the tables, each kind after everything else the run needs.
struct TableRoom {
  uint64_t memory = kNoRoomLimit;   // resident memory (the machine's available memory)
  uint64_t data = kNoRoomLimit;     // what the data limit leaves
  uint64_t address = kNoRoomLimit;  // what the address-space limit leaves
};

// What something takes, as each limit counts it: the tables of a split, or a thread.
struct TableNeed {
  bool kept = false;     // for tables: every file is in the folder, so they are loaded, not built
  uint64_t memory = 0;   // peak resident bytes
  uint64_t data = 0;     // peak private writable bytes
  uint64_t address = 0;  // peak address space
};

// True when `need` fits `room` in every kind.
bool need_fits(const TableNeed& need, const TableRoom& room);

// The next split down from `split` (7-8 -> 6-6-3), std::nullopt past the last (no tables).
std::optional<PatternSplit> weaker_step(PatternSplit split);

struct TableFitRequest {
  PatternSplit asked = PatternSplit::k78;  // the strongest split wanted
  std::array<TableNeed, 3> needs{};        // what each split takes, indexed by PatternSplit
  int threads = 1;                         // the threads the run would have, at least 1
  bool may_lower_threads = false;          // false when they were asked for (-j)
  TableNeed per_thread;                    // what each thread past the first takes
  TableRoom room;                          // left for the tables and those threads
};

struct TableFit {
  bool fits = false;                  // some choice fits (else split is `asked`, threads theirs)
  std::optional<PatternSplit> split;  // the strongest split that fits; std::nullopt: no tables
  int threads = 1;                    // the most threads that fit beside it
};

// The strongest split from `asked` down (weaker_step), then no tables, that fits the room with
// the request's threads or, when they may be lowered, with the most threads down to one that
// let it fit. The strongest split wins over more threads: a thread takes a few MB, a step of
// the tables a hundredfold more, and a step down costs more time than most machines' threads
// make up for (the 6-6-3 tables take 11-17 times as long as the 7-8 tables on deep samples).
TableFit strongest_table_fit(const TableFitRequest& request);

// The strength of a bound, higher pruning more: 0 for none (Manhattan distance and linear
// conflicts), 1 for 5-5-5, 2 for 6-6-3, 3 for 7-8.
int split_strength(std::optional<PatternSplit> split);

// The weaker of two bounds, std::nullopt (no tables) the weakest of all, and 5-5-5 weaker than
// 6-6-3, which is weaker than 7-8.
std::optional<PatternSplit> weaker_split(std::optional<PatternSplit> a,
                                         std::optional<PatternSplit> b);
