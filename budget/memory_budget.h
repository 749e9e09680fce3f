// The memory a run may take, made once and asked by every decision of the run that depends on
// memory: the plan of an exact run, the tables a job stands on, the threads beside them, the
// builds of the tables. So the run decides at run time what its plan announced, in the same
// figures.
//
// A budget holds, kind by kind (budget/footprint.h), the process's limits and what the process
// held when the budget was made. The limit on resident memory is the machine's available memory
// (budget/memory_probe.h) less the tenth kept free for everything else (kMachineShareTenths of
// budget/figures.h, the same share the store's own budget leaves); the data and address-space
// limits are RLIMIT_DATA and RLIMIT_AS; a kind without a limit is kUnlimited. A footprint asked
// about (`more`) is what the run will take beyond what the process held: a kind fits when
// used + more is within its limit. A budget made of fixed figures stands in for the machine in
// tests.
//
// Nothing here fails; of_this_process reads /proc with no heap.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "budget/footprint.h"

// The first limit a footprint does not fit, with the process's figure that it would have to
// allow.
struct Shortfall {
  enum class Limit { kMemory, kData, kAddress };
  Limit limit = Limit::kMemory;
  uint64_t needed = 0;   // what the whole process would need of that kind
  uint64_t allowed = 0;  // what the limit allows
};

// What the shortfall counts, for a sentence: "memory" (resident or data) or "address space".
const char* shortfall_kind(const Shortfall& shortfall);

// "about 12.3 MB (12345678 bytes) of memory, but only 10.0 MB (10000000 bytes) is allowed (the
// data limit)": the figures of `shortfall` in one unit (budget/byte_text.h).
std::string shortfall_text(const Shortfall& shortfall);

class MemoryBudget {
 public:
  // The budget of the calling process now: its limits, and what it holds (VmRSS, VmData,
  // VmSize).
  static MemoryBudget of_this_process();

  // A budget of fixed figures: `limits` kind by kind (kUnlimited for none) and `used`.
  MemoryBudget(const Footprint& limits, const Footprint& used) : limits_(limits), used_(used) {}

  const Footprint& limits() const { return limits_; }
  const Footprint& used() const { return used_; }

  // What is left beside `more`: limits - used - more, kind by kind (kUnlimited where there is no
  // limit, 0 where `more` does not fit).
  Footprint left(const Footprint& more = {}) const;

  // True when `more` fits beside what the process held, in every kind.
  bool fits(const Footprint& more) const;

  // The most threads, from `most` down to 1, such that `more` with `per_thread` for each thread
  // past the first fits; 1 when not even two do (whether `more` alone fits is fits' to say).
  int threads_that_fit(const Footprint& more, const Footprint& per_thread, int most) const;

  // The first kind (resident memory, then data, then address space) in which `more` does not
  // fit, with the figures; std::nullopt when it fits.
  std::optional<Shortfall> shortfall(const Footprint& more) const;

 private:
  Footprint limits_;
  Footprint used_;
};
