// Memory as the kernel counts it, measured apart from any figure of the code under test.
#pragma once

#include <cstdint>
#include <functional>

struct PatternTables;

// The anonymous memory of the calling process mapped now, in bytes (0 when it cannot be read):
// its heap, stacks and private mappings, what a search's allocations and stack add to. The
// pages of files (the program's code, its libraries) are left out: a child after fork maps them
// again as it runs, a few at a time as the page cache's read-around has them, by more or less
// from one run to the next, which says nothing of what the measured code allocates.
uint64_t anonymous_bytes_now();

// The value `measure` returns when run in a child process of its own (fork), so that what it
// allocates and frees leaves the test's process as it was; kUnmeasured when the child fails.
inline constexpr uint64_t kUnmeasured = ~uint64_t{0};
uint64_t measure_in_child(const std::function<uint64_t()>& measure);

// The memory that a DistanceTest (optimal/distance_test.h) under `tables` takes for its tests
// at `depth` (anonymous_bytes_now), measured in a child from its making to after tests of four
// candidates of the depth's parity. What every test reaches besides (the solver's tables built at
// first use, the stack its searches reach) is had before, by the same tests in the calling process.
uint64_t distance_test_bytes(int depth, const PatternTables* tables);
