// Every measured figure that the plans, the memory budgets and the time estimates of both
// programs stand on, each named once, with the measurement that set it. The code that uses a
// figure says what it counts; here is why it has its value.
//
// Unless a figure says otherwise it was measured on the 15-core AMD EPYC with 24 GB of the README
// (Debian 12, g++ 12.2, RelWithDebInfo build). Memory figures are bytes, times seconds.
// The structural sizes that follow from the code (a record's bytes, a table's cells, a huge
// page) are computed where they are used, not kept here.
//
// Nothing here fails: constants only.
#pragma once

#include <cstdint>

inline constexpr uint64_t kKiB = uint64_t{1} << 10;
inline constexpr uint64_t kMiB = uint64_t{1} << 20;

// ---- The machine and the libraries

// Of the machine's available memory, a run counts on this many tenths and leaves the rest to the
// other processes and the page cache: the store's own budget (engine/store.h) and every memory
// budget (budget/memory_budget.h) alike.
inline constexpr uint64_t kMachineShareTenths = 9;

// What the libraries take once a run's work starts, beside what the process holds before: TBB's
// scheduler and its allocator (tbbmalloc, loaded when the first team's task arena starts) and the
// heap's first blocks. Measured at depth 12 on one thread: 1.7 MB resident, 6.8-7.1 MB of data,
// 4.0-6.9 MB of address space. (A sample of 100 boards at 40 on one thread without tables grows
// 2.24-2.32 MB past what the process held at its plan: the libraries, its own share of some 0.17
// MB, and the solver's plain bound tables, 0.5 MB, built at its first candidate.)
inline constexpr uint64_t kLibraryStartResident = 2 * kMiB;
inline constexpr uint64_t kTeamStartBytes = 8 * kMiB;

// The stack of a helper thread of a team, as TBB gives its own workers.
inline constexpr uint64_t kHelperStackBytes = 4 * kMiB;

// Address space and data one worker thread takes when the threads share their malloc arenas:
// its stack, the guard page and TBB's data for a thread in an arena (measured 4.2-4.4 MB a thread
// when idle; a thread of the layer search at depth 16 brings the least data limit up by 5.2-5.6
// MB, on 10 and 15 threads, so that 5 MiB left runs at their figure short).
inline constexpr uint64_t kThreadReservedBytes = 6 * kMiB;

// The stack of a thread that shows progress beside the work (budget/counted_thread.h): a few KB
// of it are used (a formatted line); counted whole, with its guard page, in what a table build
// takes.
inline constexpr uint64_t kCountedThreadStackBytes = 256 * kKiB;
inline constexpr uint64_t kCountedThreadBytes = kCountedThreadStackBytes + 4 * kKiB;

// Resident memory a thread of a table build touches of its own (its stack's used pages, TBB's
// data for it): a few tens of KB measured, counted at 64 KiB.
inline constexpr uint64_t kBuildThreadResident = 64 * kKiB;

// ---- The pattern tables

// A build's working state lives in a few large blocks (tables/huge_pages.h) whose mappings the
// data and address-space limits count whole, and the allocator's blocks around them take up to
// 1/kBuildSlackFraction more than is touched (at least two huge pages are counted for it).
inline constexpr uint64_t kBuildSlackFraction = 8;

// Thread-seconds of the build of a group's table, by the group's size (up to 4 tiles: the last
// entry), from builds on one thread, load about 1: the 7-8 tables in 154 s (the 8-tile table
// 138 s of it), the 6-tile table of 6-6-3 in 1.2 s (BM_BuildTable6), the 5-5-5 tables in 0.3 s.
inline constexpr double kBuildThreadSeconds8 = 138;
inline constexpr double kBuildThreadSeconds7 = 15;
inline constexpr double kBuildThreadSeconds6 = 1.2;
inline constexpr double kBuildThreadSeconds5 = 0.1;
inline constexpr double kBuildThreadSecondsSmall = 0.05;

// Thread-seconds of the breadth-first build of a small size's distance table (small/), by its
// boards: the 3x4 table's 239,500,800 boards in 25.5 s on one thread and 14.2 s on two (load
// about 16 on the 15-core machine), the smaller tables in proportion.
inline constexpr double kDistanceBuildThreadSeconds12 = 25;
inline constexpr double kDistanceBuildBoards12 = 239500800;

// A build's wall time is its thread-seconds over threads^kBuildThreadExponent: the 7-8 tables in
// 82 s on two threads, 1.88 times as fast as on one.
inline constexpr double kBuildThreadExponent = 0.9;

// Bytes a second a kept table is read and checked at: the 7-8 tables (288 MB) loaded in 0.08 s
// (BM_LoadTables78's median, the files in the page cache; 0.10 s for a whole vask run of one
// board), one core, load about 1.
inline constexpr double kLoadBytesPerSecond = 3.5e9;

// ---- The optimal solver

// Nodes a second on one thread under each bound, by strength (bounds/bound_choice.h: the plain
// bound, 5-5-5, 6-6-3, 7-8), measured with vask --optimal -j 1, one core, load about 1 (medians of
// three to five runs): the plain bound 23 M on five boards 45 moves away, 5-5-5 18 M and 6-6-3 17
// M on the first twelve of Korf's 100, 7-8 11 M on the hundred (the larger tables' cache misses
// make a node dearer under them).
inline constexpr double kNodeRate[4] = {22e6, 18e6, 16e6, 11e6};

// ---- The breadth-first layers

// The layer model's time (layers/exact_cost.h), fixed so that --method auto chooses the same
// way on every machine: 130 ns a board of every layer up to D, measured to layer 24.
inline constexpr double kLayerModelSecondsPerBoard = 130e-9;

// The search of the compact layers takes about 50 ns a board on one thread (layer 24: 2.3 s),
// and each thread past the first adds 0.45 of one (layer 28: 14.8 s on 2 threads; layer 30:
// 8.7 s on 15).
inline constexpr double kLayerSecondsPerBoard = 50e-9;
inline constexpr double kLayerThreadGain = 0.45;

// What the layer model counts for the process and its libraries at depth 1 (5 MB measured), and
// for each thread (a 4 MiB stack and its allocator's blocks), beside the layers.
inline constexpr uint64_t kLayerModelBaseBytes = 6 * kMiB;
inline constexpr uint64_t kLayerModelThreadBytes = 6 * kMiB;

// The model's layers, less its fixed part, as runs were measured to take them (peak resident set
// less the process and its libraries, the scratch and the text): 0.71-0.74 of the model from
// depth 20 to 33, on one, two and 15 threads; under a data or address-space limit the search
// needs a few percent more than its resident peak. A thread past the first touches 0.55-0.72 of
// the scratch the model gives it when the threads run side by side, but a loaded machine was seen
// to need more (layer 22 on 15 threads peaked at 45.9 MB, where 0.6 of the scratch had announced
// 44.7 MB and even all of it beside the other peaks measured comes to about 44.7 MB): each
// thread's whole scratch is counted, resident and reserved, since a thread cannot touch more than
// it has mapped. These keep the resident figure some 10-20% above the peak on one or two
// threads, up to 38% above a quiet machine's on 15, and the reserved figure some 15% above what a
// limit must leave.
inline constexpr double kLayerResidentOfModel = 0.82;
inline constexpr double kLayerReservedOfModel = 0.85;
inline constexpr double kLayerThreadScratchResident = 1.0;
inline constexpr double kLayerThreadScratchReserved = 1.0;

// A thread of the layer search touches 100-140 KB of its own (its stack, TBB's and the
// allocator's data for it; at depths 12-16 on 15 threads), and keeps freed pieces of buckets in
// its malloc arena: 1/kLayerThreadKeptFraction of the search's share, up to kLayerThreadKeptBytes.
inline constexpr uint64_t kLayerThreadOwnBytes = 160 * kKiB;
inline constexpr uint64_t kLayerThreadKeptBytes = 256 * kKiB;
inline constexpr uint64_t kLayerThreadKeptFraction = 256;

// The most bytes of record text an exact run formats before writing them (one record when a
// record is longer), and the boards the other formats are formatted for at a time.
inline constexpr uint64_t kTextBufferBytes = 2 * kMiB;
inline constexpr uint64_t kLinesSliceBoards = 65536;

// ---- The sampler

// A thread of the sampler touches 30-70 KB of its own (at depth 40 on 15 threads: 60-70 KB, and
// 30-55 KB in runs of 100 boards), besides the searches of its tests of candidates
// (optimal/distance_test.h).
inline constexpr uint64_t kSampleThreadBytes = 72 * kKiB;

// A board kept by a sample: 8 bytes in the sample, about 64 in the set that keeps them distinct.
inline constexpr uint64_t kSampleBoardBytes = 72;

// A round of candidates holds a slot of 8 bytes each. Its size is the boards still missing over
// the share of candidates accepted, kRoundMargin times, plus kRoundPerThread a thread, between
// kRoundMin and kRoundMax: so that most samples take one round, and the round's slots stay small.
inline constexpr uint64_t kCandidateSlotBytes = 8;
inline constexpr double kRoundMargin = 1.1;
inline constexpr double kRoundPerThread = 64;
inline constexpr double kRoundMin = 1024;
inline constexpr double kRoundMax = 4194304;

// The measured cost of one candidate on one thread, in microseconds, its draw and its test, at
// some depths, under each bound (sampler/sampler.cpp interpolates in the logarithm between them,
// and follows the last measured slope past the last depth). Thread time of the candidates of
// seeds 5 to 8 tested as the sampler tests them (64 at a time, their weighted searches taking
// turns, optimal/distance_test.h) by bench/candidate_profile --no-distances, the four seeds at
// once on four pinned cores beside other work (load 6-40; the mean of the four). Enough
// candidates at each depth for tens of boards at D and near it, which cost the most below 70:
// under the 7-8 tables 200 000 a seed at 35-40, down to 20 000 at 55-62, then 100 000 at 66,
// 500 000 at 70 and a million at 72-76; fewer under the weaker bounds, down to 300 at 55 on the
// plain bound (docs/performance.md has every figure). Up to 30 the figures are those of whole
// sampler runs measured before (seed 1), kept as they were: there the draw and the first lower
// bound dominate, and the 7-8 ones decide between the layer and rejection
// (sample_by_rejection), which must not move.
struct CandidateCost {
  int depth;
  double micros;
};

// The plain bound.
inline constexpr CandidateCost kCandidateCostPlain[] = {
    {20, 0.30}, {25, 0.31}, {30, 0.50}, {35, 2.1}, {40, 47}, {45, 910}, {50, 8770}, {55, 34000},
};

// The 7-8 pattern tables.
inline constexpr CandidateCost kCandidateCost78[] = {
    {20, 0.30}, {25, 0.31}, {30, 0.50}, {35, 0.42}, {40, 1.37}, {45, 12.3},
    {50, 78},   {55, 305},  {58, 328},  {60, 277},  {62, 198},  {65, 79},
    {66, 58},   {68, 28.7}, {70, 14.0}, {72, 8.8},  {74, 6.9},  {76, 6.3},
};

// The 6-6-3 and the 5-5-5 pattern tables.
inline constexpr CandidateCost kCandidateCost663[] = {
    {20, 0.30}, {25, 0.31}, {30, 0.50}, {35, 0.43}, {40, 4.6},  {45, 68},  {50, 598}, {55, 2490},
    {60, 3200}, {62, 2960}, {65, 2210}, {66, 1670}, {68, 1100}, {70, 649}, {72, 378}, {74, 206},
};
inline constexpr CandidateCost kCandidateCost555[] = {
    {20, 0.30}, {25, 0.31}, {30, 0.50}, {35, 0.56}, {40, 8.1},  {45, 132},
    {50, 1350}, {55, 4860}, {60, 7890}, {65, 7070}, {70, 2830},
};
