// vask's command line, read with CLI11.
//
//   vask [--optimal] [-j N] [-q] [--tables T] [--table-dir DIR] [--] [BOARD [Level_N]]
//   vask --build-tables [--tables T] [--table-dir DIR]
//   vask -h | --help        vask --version
//
// `--` ends the options, so that a board starting with '-' can follow it.
//
// Nothing here fails unless marked.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "run/table_options.h"

struct VaskOptions {
  bool help = false;
  bool version = false;
  bool optimal = false;
  int threads = 1;                      // -j: records of an --optimal batch solved at once
  bool quiet = false;                   // -q: no progress on stderr
  bool build_tables = false;            // --build-tables: make the tables ready, say where
  TableOptions tables;                  // --tables, --table-dir
  std::vector<std::string> positional;  // BOARD and Level_N, as given (any number)
};

// The usage text (the text of --help).
void print_usage(std::FILE* out);

// The version line of --version.
void print_version(std::FILE* out);

// Reads argv into *options. On an unknown option, a bad option value or a missing one, prints
// "vask: " and the reason, then the usage text, on stderr and returns false.
// Does not judge the positional arguments.
bool parse_vask_options(int argc, char** argv, VaskOptions* options);
