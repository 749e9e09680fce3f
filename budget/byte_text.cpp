/*
 * Turns byte counts into decimal text, the exact form built on the rounded one.
 */
#include "budget/byte_text.h"

#include <cstdio>

std::string byte_text(uint64_t bytes) {
  // The longest text, for 2^64 - 1, is "18446744073.7 GB", 16 characters.
  char text[32];
  if (bytes >= 1000000000)
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
  else
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

std::string byte_text_exact(uint64_t bytes) {
  return byte_text(bytes) + " (" + std::to_string(bytes) + " bytes)";
}
