// The bounds the optimal solver can stand on, which of them a table folder keeps, what their
// tables take of memory, and the strongest that fits a run's memory budget.
//
// A bound is a split's pattern tables (tables/pattern_tables.h), or std::nullopt for the plain
// bound (Manhattan distance and linear conflicts). By strength, weakest first: the plain bound,
// 5-5-5, 6-6-3, 7-8.
//
// What a split's tables take (table_footprint) is that of loading them when the folder keeps
// them, else that of building them: for a load, their cells, whole huge pages for a large table
// (tables/huge_pages.h); for a build, the most its working state and the tables already made
// hold at once, in the order the builds go (the largest group first), with the allocator's slack
// and the stack of the thread that shows the build's progress (budget/figures.h) in the data and
// address-space figures.
//
// The steps down where a split does not fit: 7-8 -> 6-6-3 -> none; 6-6-3 -> none; 5-5-5 ->
// none. strongest_table_fit takes the strongest split from the one asked for down that fits the
// budget beside the rest of the run, with the most threads that fit beside it; the answer only
// sizes the bound (and the threads beside it) to the memory. Which bound a job repays is
// bounds/bound_choice.h's question, and bounds/table_decision.h puts the two together.
//
// Nothing here fails.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "budget/footprint.h"
#include "budget/memory_budget.h"
#include "tables/pattern_tables.h"

// A bound: a split's tables, or std::nullopt for the plain bound.
using Bound = std::optional<PatternSplit>;

// The number of bounds, and each one's place in the order of strength (0: the plain bound,
// 3: the 7-8 tables).
inline constexpr int kBounds = 4;
int bound_strength(const Bound& bound);
Bound bound_of_strength(int strength);

// "none", "5-5-5", "6-6-3" or "7-8", as --tables names them.
const char* bound_name(const Bound& bound);

// Which splits have all their tables in a folder, by strength; the plain bound (index 0) counts
// as kept (tables/pattern_source.h: kept_splits reads a folder).
using KeptSplits = std::array<bool, kBounds>;

// The memory the tables of `split` take once loaded, in bytes (their cells, whole huge pages
// for a large table).
uint64_t table_bytes(PatternSplit split);

// The peak resident memory of building the tables of `split`: the most that the tables already
// made and the working state of the one being built hold at once, the largest group first.
uint64_t table_build_bytes(PatternSplit split);

// What the tables of `split` take: loading them when `kept`, else building them (see above).
Footprint table_footprint(PatternSplit split, bool kept);

// The next split down from `split` (7-8 -> 6-6-3), std::nullopt past the last (no tables).
Bound weaker_step(PatternSplit split);

struct TableFitRequest {
  Bound asked = PatternSplit::k78;  // the strongest bound wanted; std::nullopt: no tables
  KeptSplits kept{true, false, false, false};  // the splits whose tables are loaded, not built
  int threads = 1;                             // the threads the run would have, at least 1
  bool may_lower_threads = false;              // false when they were asked for (-j)
  Footprint per_thread;                        // what each thread past the first takes
  Footprint beside;  // the rest of the run: what it takes besides the tables and those threads
};

struct TableFit {
  bool fits = false;  // some choice fits (else bound is `asked` and threads theirs)
  Bound bound;        // the strongest bound that fits; std::nullopt: no tables
  int threads = 1;    // the most threads that fit beside it
  Footprint tables;   // what its tables take (table_footprint; nothing for no tables)
};

// The strongest bound from request.asked down (weaker_step, then no tables) whose tables fit
// `budget` beside request.beside with the request's threads or, when they may be lowered, with
// the most threads down to one that let them fit. The strongest split wins over more threads: a
// thread takes a few MB, a step of the tables a hundredfold more, and a step down costs more
// time than most machines' threads make up for (the 6-6-3 tables take 11-17 times as long as
// the 7-8 tables on deep samples).
TableFit strongest_table_fit(const TableFitRequest& request, const MemoryBudget& budget);
