/*
 * Turns the command line into a PuzzlesOptions, or into a printed answer and an exit status. The
 * raw arguments are first tested for the interactive run without CLI11; other command lines go
 * through the parser, which gathers option values as strings. The checks after it convert those
 * strings and stop at the first that fails. Their order matters, because later checks read what
 * earlier ones stored: the size decides which options and distances are allowed, --format comes
 * before --numbers, and --sample before --seed and --method.
 */
#include "puzzles/puzzles_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <vector>

#include "cli/option_values.h"
#include "cli/stdout_error.h"
#include "cli/usage_error.h"
#include "cli/version.h"
#include "engine/exit_status.h"
#include "engine/layer_counts.h"
#include "small/board_rank.h"

namespace {

// --numbers, the frame of --format numbers: why it cannot be used, or "" (*options set).
std::string numbers_option(const CLI::App& app, const std::string& name, PuzzlesOptions* options) {
  // The count, not an empty name, tells that the option is absent, so an empty value typed after
  // --numbers still reaches the parser of names.
  if (app.count("--numbers") == 0) return "";
  if (!parse_numbers_frame(name, &options->numbers))
    return std::string("--numbers needs ") + kNumbersFrameNames + ", not '" + name + "'";
  // Without --format the field still holds kRecords, so --numbers blank-last alone is refused
  // here.
  if (options->format != OutputFormat::kNumbers) return "--numbers needs --format numbers";
  return "";
}

int refuse(const CLI::App&, const std::string& reason) {
  return usage_error("puzzles", reason);
}

// These are the spellings registered with the parser below, with its built-in -h and --help.
// leftover_reason gets this list, so an option added below needs its spellings here too.
const std::vector<std::string> kKnownOptions = {
    "--help",    "--version", "--depth",  "--exact",  "--output",    "--threads", "--quiet",
    "--sample",  "--seed",    "--method", "--format", "--max-hours", "--tables",  "--table-dir",
    "--numbers", "--size",    "-h",       "-o",       "-j",          "-q"};

}  // namespace

// Removes at most one --size naming 4x4 from a copy of the arguments, then looks at what is left.
// With --size 4x4 -- the pair goes and the lone -- remains: true. With --size 4x4 given twice, the
// second pair remains: false, and the parser takes over.
bool asks_for_interactive_run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const auto dashes = std::find(args.begin(), args.end(), "--");
  const auto is_four = [](const std::string& text) {
    BoardSize size;
    return parse_board_size(text, &size) && size == BoardSize{4, 4};
  };
  for (auto it = args.begin(); it != dashes; ++it) {
    // When --size is the last argument before the dashes or the end, it + 1 equals dashes and no
    // value is read.
    if (*it == "--size" && it + 1 != dashes && is_four(*(it + 1))) {
      // Erasing invalidates both it and dashes, so the loop has to end at once.
      args.erase(it, it + 2);
      break;
    }
    // The prefix is 7 characters long, so --size=4x4 leaves 4x4 to be parsed.
    if (it->rfind("--size=", 0) == 0 && is_four(it->substr(7))) {
      args.erase(it);
      break;
    }
  }
  return args.empty() || (args.size() == 1 && args[0] == "--");
}

std::string sample_too_large_line(const std::string& count, int depth) {
  // The count stays text because it may be too large for 64 bits; only the layer's own size is
  // looked up as a number.
  const uint64_t layer = boards_at_distance(depth);
  return "--sample " + count + " is more than the " + std::to_string(layer) +
         (layer == 1 ? " board" : " boards") + " of layer " + std::to_string(depth);
}

// On a refusal *options may already be partly filled, so its contents count only when -1 is
// returned.
int parse_puzzles_options(int argc, char** argv, PuzzlesOptions* options) {
  try {
    CLI::App app(
        "Without options: the interactive run (asks for a depth, writes Puzzles.dat).\n"
        "With --depth N: the same run at depth N without the screen or the key wait.\n"
        "With --exact D: every board whose shortest solution takes exactly D moves, each once,\n"
        "as records of Puzzles.dat, found by breadth-first search.",
        "puzzles");
    app.set_version_flag("--version", version_line("puzzles"));
    // Extras do not make parse throw; they wait in app.remaining() until leftover_reason looks at
    // them.
    app.allow_extras();  // unknown options and stray arguments are named in our words below
    app.footer(
        "Exit status: 0 done; 1 Puzzles.dat (or FILE) could not be written, or the depth could\n"
        "not be read; 2 bad command line, or a sample larger than its layer; 3 memory ran out;\n"
        "6 --exact would not fit in memory or on disk, or a sample would take longer than\n"
        "--max-hours.");
    // Values are kept as typed, so that the range checks are made below and each refusal can quote
    // the exact text.
    std::string depth, exact, output, threads, sample, seed, method, format, hours, tables,
        table_dir, numbers, size;
    app.add_option("--depth", depth,
                   "the interactive run's pass at depth N, without the screen (0-80)")
        ->type_name("N");
    app.add_option("--exact", exact, "write every board exactly D moves from the goal (0-80)")
        ->type_name("D");
    app.add_option("-o,--output", output, "write FILE instead of Puzzles.dat; - is standard output")
        ->type_name("FILE");
    app.add_option("-j,--threads", threads, "use N threads (default: every core)")->type_name("N");
    app.add_flag("-q,--quiet", options->quiet, "no progress lines on standard error");
    app.add_option("--sample", sample, "write N distinct boards of the layer, drawn at random")
        ->type_name("N");
    app.add_option("--seed", seed, "the seed of --sample (default: chosen and printed)")
        ->type_name("S");
    app.add_option("--method", method,
                   "how --sample draws: auto (default), layer (from the\n"
                   "breadth-first layer) or rejection (optimal solver)")
        ->type_name("M");
    app.add_option("--format", format,
                   "how --exact writes: records (default), lines (BOARD D),\n"
                   "json (JSON Lines) or numbers (16 numbers, blank 0)")
        ->type_name("F");
    app.add_option("--numbers", numbers,
                   "the frame of --format numbers: blank-first (default, goal\n"
                   "0 1 ... 15, as published sets) or blank-last (goal 1 2 ... 15 0)")
        ->type_name("N");
    app.add_option("--max-hours", hours,
                   "refuse samples estimated to take longer (default 1; 0: no limit)")
        ->type_name("H");
    app.add_option("--tables", tables,
                   "the optimal solver's bound, whatever the sample: the 7-8,\n"
                   "6-6-3 or 5-5-5 pattern tables, or none (Manhattan distance and\n"
                   "linear conflicts); default $PUZZLES_TABLES, else the bound the\n"
                   "sample repays")
        ->type_name("T");
    app.add_option("--table-dir", table_dir,
                   "where pattern tables are kept (default $PUZZLES_TABLE_DIR,\n"
                   "else $XDG_CACHE_HOME/puzzles, else ~/.cache/puzzles)")
        ->type_name("DIR");
    app.add_option("--size", size,
                   "boards of R rows and C columns (default 4x4): 2x2 up to 3x4\n"
                   "and 4x3, from their table of exact distances")
        ->type_name("RxC");
    try {
      app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
      // The help and version exceptions derive from ParseError, so their handlers must stand
      // before its own; otherwise a request for help would be refused as a bad command line.
      // app.exit prints the text, and its result is passed on to finish_standard_output.
      errno = 0;
      return finish_standard_output("puzzles", app.exit(e));
    } catch (const CLI::CallForVersion& e) {
      errno = 0;
      return finish_standard_output("puzzles", app.exit(e));
    } catch (const CLI::ParseError& e) {
      return refuse(app, parse_error_reason(e));
    }
    // Leftovers are judged before missing options, so a misspelt --exact is reported as itself and
    // not as a run without --exact.
    const std::string left = leftover_reason(app.remaining(), kKnownOptions);
    if (!left.empty()) return refuse(app, left);
    uint64_t value = 0;
    if (app.count("--size") > 0) {
      BoardSize asked;
      if (!parse_board_size(size, &asked) ||
          (!is_served_size(asked) && !(asked == BoardSize{4, 4})))
        return refuse(app, std::string("--size needs 4x4 or one of ") + kServedSizes + ", not '" +
                               size + "'");
      options->size = asked;
      if (!(asked == BoardSize{4, 4})) {
        if (app.count("--depth") > 0)
          return refuse(
              app, "--depth is the generator of 4x4 boards; --size " + size + " needs --exact");
        // --table-dir is not in this list: run_small_exact passes that directory on in its request
        // for the distance table.
        for (const char* option : {"--method", "--max-hours", "--tables"}) {
          if (app.count(option) > 0)
            return refuse(app, std::string(option) + " does not go with --size " + size +
                                   " (its boards come from their table of distances)");
        }
      }
    }
    if (app.count("--depth") > 0) {
      if (app.count("--exact") > 0) return refuse(app, "--depth and --exact exclude each other");
      if (read_decimal(depth, 0, kMaxDistance, &value) != DecimalRead::kValue)
        return refuse(app, "--depth needs a depth 0-80, not '" + depth + "'");
      options->depth = static_cast<int>(value);
      // --quiet is left out because the run at a depth uses it, and --size because only 4x4 can
      // get this far with --depth.
      for (const char* option :
           {"--output", "--threads", "--sample", "--seed", "--method", "--format", "--numbers",
            "--max-hours", "--tables", "--table-dir"}) {
        if (app.count(option) > 0) return refuse(app, std::string(option) + " needs --exact");
      }
      // options->exact stays -1 here; main picks the run by whether depth is negative.
      return -1;
    }
    if (app.count("--exact") == 0) return refuse(app, "--exact D or --depth N is required");
    // Messages quote this text, since the number stored for a small size may have been cut down to
    // INT_MAX.
    options->exact_text = exact;
    if (options->size == BoardSize{4, 4}) {
      if (read_decimal(exact, 0, kMaxDistance, &value) != DecimalRead::kValue)
        return refuse(app, "--exact needs a distance 0-80, not '" + exact + "'");
      options->exact = static_cast<int>(value);
    } else {
      // A small size's range is 0 up to its diameter, known once its table is had: any D past
      // it, however large, is refused there with the diameter (puzzles/small_exact_run.h).
      const DecimalRead read = read_decimal(exact, 0, INT_MAX, &value);
      if (read != DecimalRead::kValue && read != DecimalRead::kAbove)
        return refuse(app, "--exact needs a distance 0 or more, not '" + exact + "'");
      // With --size 3x3, --exact 5000000000 reads as kAbove and becomes INT_MAX, which the run
      // then finds greater than the table's diameter.
      options->exact = read == DecimalRead::kAbove ? INT_MAX : static_cast<int>(value);
    }
    if (app.count("--format") > 0) {
      if (const std::string why = read_format(format, &options->format); !why.empty())
        return refuse(app, why);
    }
    if (const std::string why = numbers_option(app, numbers, options); !why.empty())
      return refuse(app, why);
    if (app.count("--output") > 0) {
      if (output.empty()) return refuse(app, "--output needs a file name");
      options->output = output;
    }
    if (app.count("--threads") > 0) {
      if (const std::string why = read_threads(threads, &options->threads); !why.empty())
        return refuse(app, why);
    }
    if (app.count("--sample") > 0) {
      // The lower bound of 1 keeps 0 free to mean that no sample was asked for, which the checks
      // of --seed and --method rely on.
      const DecimalRead read = read_decimal(sample, 1, ~uint64_t{0}, &value);
      // A count past what 64 bits hold is more than any layer holds, and refused as such.
      if (read == DecimalRead::kAbove) {
        if (options->size == BoardSize{4, 4}) {
          // options->exact has already passed its 0-80 check, so the layer's size can be looked
          // up.
          std::fprintf(stderr, "puzzles: %s\n",
                       sample_too_large_line(sample, options->exact).c_str());
        } else {  // more than all the size's boards, whatever its layers hold
          std::fprintf(stderr, "puzzles: --sample %s is more than the %llu boards of %s\n",
                       sample.c_str(),
                       static_cast<unsigned long long>(rank_layout(options->size).count),
                       size_name(options->size).c_str());
        }
        return kExitUsage;
      }
      if (read != DecimalRead::kValue)
        return refuse(app, "--sample needs a count of at least 1, not '" + sample + "'");
      // For a small size, a count that fits in 64 bits is compared with its layer later, in
      // run_small_exact, once the table is there.
      options->sample = value;
    }
    if (app.count("--seed") > 0) {
      if (options->sample == 0) return refuse(app, "--seed needs --sample");
      if (read_decimal(seed, 0, ~uint64_t{0}, &value) != DecimalRead::kValue)
        return refuse(app, "--seed needs a number 0-18446744073709551615, not '" + seed + "'");
      // Every 64-bit value is a valid seed, 0 included, so a separate flag has to record that one
      // was given. Without it run_small_exact draws a seed and prints it.
      options->seed_given = true;
      options->seed = value;
    }
    if (app.count("--method") > 0) {
      if (options->sample == 0) return refuse(app, "--method needs --sample");
      if (method == "auto") {
        options->method = SampleMethod::kAuto;
      } else if (method == "layer") {
        options->method = SampleMethod::kLayer;
      } else if (method == "rejection") {
        options->method = SampleMethod::kRejection;
      } else {
        return refuse(app, "--method needs auto, layer or rejection, not '" + method + "'");
      }
    }
    if (app.count("--max-hours") > 0) {
      char* end = nullptr;
      const double h = std::strtod(hours.c_str(), &end);
      // An empty string leaves end on its terminator, so it needs its own test. Trailing text, as
      // in 2h, stops end early. The negated comparison refuses NaN along with negative numbers,
      // and the upper limit refuses infinity; 1e6 itself passes.
      if (hours.empty() || *end != '\0' || !(h >= 0) || h > 1e6)
        return refuse(app,
                      "--max-hours needs a number of hours, 0 for no limit, not '" + hours + "'");
      options->max_hours = h;
    }
    if (app.count("--tables") > 0) {
      if (const std::string why = read_tables(tables, &options->tables); !why.empty())
        return refuse(app, why);
    }
    if (app.count("--table-dir") > 0) {
      if (const std::string why = read_table_dir(table_dir, &options->tables); !why.empty())
        return refuse(app, why);
    }
    // Called whether or not either table option was given, and only after both have been stored.
    // The --depth path has returned before this point.
    resolve_table_options(&options->tables);
    return -1;
  } catch (const std::exception& e) {
    // Anything derived from std::exception that gets past the handlers above, such as
    // std::bad_alloc, ends as a message and a status, because main calls this function without a
    // try block.
    std::fprintf(stderr, "puzzles: %s\n", e.what());
    return kExitUsage;
  }
}
