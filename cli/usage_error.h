// Usage errors of puzzles and vask in the toolkit's own words: one line naming what is wrong,
// then a line pointing at --help, on stderr; an unknown option close to a known one gets a
// suggestion. The wording of the option library (CLI11) never reaches the user.
//
// Nothing here fails.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

// Prints "PROGRAM: REASON" and "Try 'PROGRAM --help'." on stderr; returns kExitUsage.
int usage_error(const char* program, const std::string& reason);

// The known option closest to `typed` (its "=VALUE" part ignored) by edit distance, when close
// enough to be a slip (one edit for names up to
// five characters, two for longer ones; never for one-letter options); "" when none is.
std::string closest_option(const std::string& typed, const std::vector<std::string>& known);

// The reason for the first of the arguments CLI11 left over (App::remaining()): an unknown
// option, with "did you mean ...?" when one of `known` is close, or an unexpected argument.
// `--` is skipped, and what follows it is never an option; "" when nothing is left over.
std::string leftover_reason(const std::vector<std::string>& left,
                            const std::vector<std::string>& known);

// The reason of a CLI11 parse error in our words: a missing value, an option given twice or a
// value given to a flag, the option named; anything else as "bad command line".
std::string parse_error_reason(const CLI::ParseError& error);
