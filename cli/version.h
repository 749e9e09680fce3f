// The version of the toolkit, which puzzles --version and vask --version both print in one
// format: "PROGRAM (puzzles toolkit) VERSION".
#pragma once

#include <string>

inline constexpr char kToolkitVersion[] = "1.1";

// The version line of `program`, without its line feed.
inline std::string version_line(const char* program) {
  return std::string(program) + " (puzzles toolkit) " + kToolkitVersion;
}
