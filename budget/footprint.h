// What something takes of memory, counted the three ways the limits on a process count it:
// resident memory (what the machine's available memory gives), private writable mappings (what
// RLIMIT_DATA counts) and address space (what RLIMIT_AS counts). A thread, for instance, touches a
// few KB but maps a whole stack, which both limits count.
//
// Sums and multiples saturate at kUnlimited instead of wrapping, so a figure too large to hold
// stays too large to fit, and room without a limit (kUnlimited) stays without one whatever is
// added to it or taken from it. A difference stops at 0.
//
// Nothing here fails.
#pragma once

#include <cstdint>

// The count of a kind without a limit, or of a figure too large to hold.
inline constexpr uint64_t kUnlimited = ~uint64_t{0};

struct Footprint {
  uint64_t resident = 0;  // bytes touched: counted against the machine's available memory
  uint64_t data = 0;      // private writable bytes mapped: counted by RLIMIT_DATA
  uint64_t address = 0;   // address space mapped: counted by RLIMIT_AS

  friend constexpr bool operator==(const Footprint&, const Footprint&) = default;
};

// `resident` touched of `reserved` mapped (data and address space alike).
constexpr Footprint mapped(uint64_t resident, uint64_t reserved) {
  return Footprint{resident, reserved, reserved};
}

constexpr uint64_t saturating_add(uint64_t a, uint64_t b) {
  return a > kUnlimited - b ? kUnlimited : a + b;
}

constexpr uint64_t saturating_mul(uint64_t a, uint64_t b) {
  return b != 0 && a > kUnlimited / b ? kUnlimited : a * b;
}

// a - b, or 0 when b is larger; kUnlimited less anything stays kUnlimited.
constexpr uint64_t saturating_sub(uint64_t a, uint64_t b) {
  return a == kUnlimited ? kUnlimited : a > b ? a - b : 0;
}

constexpr Footprint operator+(const Footprint& a, const Footprint& b) {
  return Footprint{saturating_add(a.resident, b.resident), saturating_add(a.data, b.data),
                   saturating_add(a.address, b.address)};
}

constexpr Footprint& operator+=(Footprint& a, const Footprint& b) {
  return a = a + b;
}

constexpr Footprint operator*(const Footprint& a, uint64_t n) {
  return Footprint{saturating_mul(a.resident, n), saturating_mul(a.data, n),
                   saturating_mul(a.address, n)};
}

// What is left of `room` once `taken` is: kind by kind, never below 0.
constexpr Footprint operator-(const Footprint& room, const Footprint& taken) {
  return Footprint{saturating_sub(room.resident, taken.resident),
                   saturating_sub(room.data, taken.data),
                   saturating_sub(room.address, taken.address)};
}
