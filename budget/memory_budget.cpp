/*
 * Measures the process once, then answers each question from the stored limits and use. The one
 * comparison of need against limit is in shortfall, which fits and threads_that_fit go through;
 * left gives the room that threads_that_fit divides among threads. The text functions turn a
 * Shortfall into a sentence.
 */
#include "budget/memory_budget.h"

#include <algorithm>

#include "budget/byte_text.h"
#include "budget/figures.h"
#include "budget/memory_probe.h"

const char* shortfall_kind(const Shortfall& shortfall) {
  return shortfall.limit == Shortfall::Limit::kAddress ? "address space" : "memory";
}

std::string shortfall_text(const Shortfall& shortfall) {
  const char* what = shortfall.limit == Shortfall::Limit::kMemory ? "the available memory"
                     : shortfall.limit == Shortfall::Limit::kData ? "the data limit"
                                                                  : "the address-space limit";
  return "about " + byte_text_exact(shortfall.needed) + " of " + shortfall_kind(shortfall) +
         ", but only " + byte_text_exact(shortfall.allowed) + " is allowed (" + what + ")";
}

MemoryBudget MemoryBudget::of_this_process() {
  const ProcessMemory now = process_memory();
  const uint64_t available = memory_available_bytes();
  // The probes give 0 for no figure or no limit, so a kind starts unlimited and is lowered only by
  // a nonzero one.
  Footprint limits{kUnlimited, kUnlimited, kUnlimited};
  // Dividing first keeps the product from overflowing: 1005 bytes give 100 * 9 = 900.
  if (available != 0) limits.resident = available / 10 * kMachineShareTenths;
  if (now.data_limit != 0) limits.data = now.data_limit;
  if (now.address_limit != 0) limits.address = now.address_limit;
  return MemoryBudget(limits, Footprint{now.resident_bytes, now.data_bytes, now.address_bytes});
}

Footprint MemoryBudget::left(const Footprint& more) const {
  return limits_ - used_ - more;
}

bool MemoryBudget::fits(const Footprint& more) const {
  return !shortfall(more).has_value();
}

int MemoryBudget::threads_that_fit(const Footprint& more, const Footprint& per_thread,
                                   int most) const {
  if (most <= 1 || !fits(more)) return 1;
  const Footprint room = left(more);
  uint64_t others = static_cast<uint64_t>(most - 1);
  const auto within = [&](uint64_t left, uint64_t each) {
    // A kind that a thread takes none of, or that has no limit, does not bound the count.
    if (each != 0 && left != kUnlimited) others = std::min(others, left / each);
  };
  within(room.resident, per_thread.resident);
  within(room.data, per_thread.data);
  within(room.address, per_thread.address);
  // With `most` 8, 20 MiB left and 6 MiB a thread, others is min(7, 3) = 3, so 4 threads.
  return 1 + static_cast<int>(others);
}

std::optional<Shortfall> MemoryBudget::shortfall(const Footprint& more) const {
  const Footprint need = used_ + more;
  // A need equal to the limit fits, so even one saturated at kUnlimited passes where there is no
  // limit.
  if (need.resident > limits_.resident)
    return Shortfall{Shortfall::Limit::kMemory, need.resident, limits_.resident};
  if (need.data > limits_.data) return Shortfall{Shortfall::Limit::kData, need.data, limits_.data};
  if (need.address > limits_.address)
    return Shortfall{Shortfall::Limit::kAddress, need.address, limits_.address};
  return std::nullopt;
}
