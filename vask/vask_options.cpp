/*
 * Turns the command line into a VaskOptions, or prints one reason on stderr and returns false. The
 * board size is looked for first, since it decides which arguments count as boards; boards that
 * start with the blank are then disguised so that CLI11 does not read them as options. After the
 * parse the disguise is undone, leftovers are refused, and the options are checked against each
 * other in an order that matters: the mode flags are settled before the options that depend on
 * them. Values that need checking are taken as plain strings and read only after the parse, so
 * their refusals are in vask's own words.
 */
#include "vask/vask_options.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cli/option_values.h"
#include "cli/usage_error.h"
#include "cli/version.h"
#include "engine/search_context.h"
#include "judge/move_text.h"

namespace {

// Stands in for the leading '-' of a board while CLI11 reads the line: no board or option holds
// it, so CLI11 takes the argument as a positional one.
constexpr char kBlankStandIn = '\x01';

// Limits, defaults and the list of sizes are written out here by hand, so a change to an option
// below has to be made in this text too.
constexpr char kUsage[] =
    "usage: vask BOARD [Level_N]   solve one board\n"
    "       vask < Puzzles.dat     solve every record \"vask BOARD Level_N\" of a batch file\n"
    "       vask FILE...           solve every record of the files (- is standard input)\n"
    "       vask --help            show this text\n"
    "       vask --optimal [-j N] [--format F] BOARD [Level_N]   shortest solution of one board\n"
    "       vask --optimal [-j N] [--format F] [FILE...]   shortest solution of every record,\n"
    "                                               with the records not at their level tag\n"
    "       vask --check [-j N] [--format F] [FILE...]   judge the moves that end each line:\n"
    "                                     legal? reaching the goal? shortest? (status 4 if not)\n"
    "       vask --bench CMD [--stream] [--timeout S] [--runs R] [--plot FILE.svg] [FILE...]\n"
    "                              run CMD (through /bin/sh -c) on each board, time it and judge\n"
    "                              its answer (status 4 if one is not shortest)\n"
    "       vask --build-tables    build the pattern tables of --optimal now, print where\n"
    "       vask --size RxC --optimal [--format F] BOARD [Level_N] | [FILE...]   the same for\n"
    "                              the boards of R rows and C columns, 2x2 up to 3x4 and 4x3\n"
    "                              (--check and --bench too)\n"
    "       vask --version         show the version\n"
    "Options: -h, --help; --version; --optimal; --check; -j, --threads N (records of an\n"
    "--optimal or --check batch solved at once, every core by default); --format F (records,\n"
    "lines, json or numbers; with --optimal; records or json with --check and --bench);\n"
    "--moves M (blank, the default: each letter where the blank goes; or tile: where the tile\n"
    "slides; the moves --optimal writes and --check and --bench read); --numbers N (the frame\n"
    "of sixteen numbers read or written: blank-first, the default, goal 0 1 ... 15 as\n"
    "published sets write it, our board under a half turn; or blank-last, goal 1 2 ... 15 0,\n"
    "our board as it stands); -q, --quiet (no progress on a terminal); --tables T (the bound\n"
    "of --optimal, --check and --bench, whatever the job: the 7-8, 6-6-3 or 5-5-5 pattern\n"
    "tables, or none for Manhattan distance and linear conflicts; default $PUZZLES_TABLES,\n"
    "else the bound the job repays); --table-dir DIR (where the tables are kept; default\n"
    "$PUZZLES_TABLE_DIR, else $XDG_CACHE_HOME/puzzles, else ~/.cache/puzzles); --size RxC\n"
    "(boards of R rows and C columns: 2x2, 2x3, 3x2, 2x4, 4x2, 2x5, 5x2, 2x6, 6x2, 3x3, 3x4 or\n"
    "4x3, solved from their table of exact distances; 4x4 is the default); -- ends the options.\n"
    "With --bench: --stream (one solver for all boards, a line in and a line out each);\n"
    "--timeout S (seconds a board may take); --runs R (each board R times, the median kept);\n"
    "-j N (solvers at once, 1 by default: solvers side by side disturb each other's times);\n"
    "--format records|json; --plot FILE.svg (seconds against distance); --suboptimal (any\n"
    "solving answer is right); --give board|numbers (the form the solver is given, numbers in\n"
    "the frame of --numbers; default that of the line). The solver reads the board as one line\n"
    "of its standard input and writes its moves, in the convention of --moves and the frame of\n"
    "the form it was given, as the first line of its standard output.\n"
    "An argument of board shape is always a board, even when it starts with the blank '-'.\n"
    "BOARD is 16 characters, row by row: the tiles 1-9 and A-F and the blank '-', each once;\n"
    "the goal is 123456789ABCDEF-; or sixteen numbers 0-15 (the blank 0) as arguments. A batch\n"
    "line is \"vask BOARD Level_N\", \"vask BOARD\", \"BOARD\", \"BOARD N\" or sixteen numbers\n"
    "0-15 and an optional N; lines starting with # are comments. A line holds at most 1048576\n"
    "bytes.\n"
    "--optimal prints \"BOARD [Level_N]: L moves MOVES\", MOVES the blank's moves U D L R.\n"
    "A --check line is a batch line and then MOVES (- or nothing for none; either case; spaces\n"
    "or commas between them allowed), in the numeric form's own frame for a board of sixteen\n"
    "numbers, as --optimal --format numbers writes them; or a line --optimal writes. A line\n"
    "whose tag is not its board's shortest length is judged wrong.\n"
    "Exit status: 0 all solved, 1 an input or standard output failed, 2 bad use or input,\n"
    "3 out of memory, 4 (--check, --bench) a solution illegal, not solving, not shortest,\n"
    "unreadable or not at its tag (--bench: or timed out, or its solver failed) (before 2),\n"
    "5 no connection found.\n";

// Holds the names registered in parse_vask_options, long and short, for leftover_reason to work
// with when it words a refusal. A new option has to be added both there and here.
const std::vector<std::string> kKnownOptions = {
    "--help",   "--version",   "--optimal",      "--check", "--threads",    "--format", "--quiet",
    "--tables", "--table-dir", "--build-tables", "--moves", "--numbers",    "--size",   "--bench",
    "--stream", "--timeout",   "--runs",         "--plot",  "--suboptimal", "--give",   "-h",
    "-j",       "-q"};

// The most seconds --timeout takes (a week), and the most runs of --runs.
constexpr double kMostTimeout = 7 * 24 * 3600.0;
constexpr uint64_t kMostRuns = 1000;

// --moves: the convention of the moves --optimal writes and --check and --bench read. Why it
// cannot be used, or "" (*options set).
std::string moves_option(const CLI::App& app, const std::string& name, VaskOptions* options) {
  // An option that was not given leaves the default in *options alone.
  if (app.count("--moves") == 0) return "";
  // Reads options->bench, which is set from the parse count and not by CLI11, so this must be
  // called after that assignment.
  if (!options->optimal && !options->check && !options->bench)
    return "--moves needs --optimal, --check or --bench";
  if (!parse_move_convention(name, &options->moves))
    return std::string("--moves needs ") + kMoveConventionNames + ", not '" + name + "'";
  return "";
}

// --numbers: the frame of sixteen numbers, read in every mode and written by --format numbers.
// Why it cannot be used, or "" (*options set).
std::string numbers_option(const CLI::App& app, const std::string& name, VaskOptions* options) {
  if (app.count("--numbers") == 0) return "";
  // The other modes all read boards, so this is the one mode in which a frame of numbers would
  // have no use.
  if (options->build_tables) return "--numbers does not go with --build-tables";
  if (!parse_numbers_frame(name, &options->numbers))
    return std::string("--numbers needs ") + kNumbersFrameNames + ", not '" + name + "'";
  return "";
}

}  // namespace

bool board_shaped(const char* arg) {
  // The length test comes first, so a shorter or longer name made of board characters is not of
  // board shape.
  if (std::strlen(arg) != static_cast<size_t>(kBoardChars)) return false;
  // Only membership is tested, not that each character occurs once: sixteen times '1' is still of
  // board shape, and so is treated as a faulty board and not as a file name. Lower case letters do
  // not match.
  for (const char* c = arg; *c != '\0'; ++c)
    if (std::strchr(kGoalBoard, *c) == nullptr) return false;
  return true;
}

// The same test for the small sizes. It serves up to 12 squares, as its letters end at B; a 4x4
// board needs the overload above, which knows C to F.
bool board_shaped(const char* arg, BoardSize size) {
  if (std::strlen(arg) != static_cast<size_t>(size.squares())) return false;
  // The blank and the first squares-1 tiles: 2x2 gives "-123", 3x3 gives "-12345678" and 3x4 the
  // whole string.
  const std::string letters =
      std::string("-123456789AB").substr(0, static_cast<size_t>(size.squares()));
  for (const char* c = arg; *c != '\0'; ++c)
    if (letters.find(*c) == std::string::npos) return false;
  return true;
}

// The size of "--size RxC" or "--size=RxC" among `args` (4x4 when none or not served): the
// shape of the boards among them.
BoardSize size_among(const std::vector<std::string>& args) {
  // This scan runs ahead of CLI11 because the disguise of boards needs the shape before the parse.
  // It reports nothing: a bad value leaves the size as it was, and parse_vask_options refuses it
  // later.
  BoardSize size{4, 4};
  for (size_t k = 1; k < args.size(); ++k) {
    // What follows "--" is positional, so a "--size" there is no option.
    if (args[k] == "--") break;
    std::string text;
    // A "--size" that ends the line has no value; it falls through to the continue, and CLI11
    // reports it.
    if (args[k] == "--size" && k + 1 < args.size()) {
      text = args[k + 1];
    } else if (args[k].rfind("--size=", 0) == 0) {
      // Skips the seven characters of "--size=".
      text = args[k].substr(7);
    } else {
      continue;
    }
    BoardSize read;
    // The scan goes on after a hit, so the last usable size wins.
    if (parse_board_size(text, &read) && is_served_size(read)) size = read;
  }
  return size;
}

void print_usage(std::FILE* out) {
  std::fputs(kUsage, out);
}

void print_version(std::FILE* out) {
  std::fprintf(out, "%s\n", version_line("vask").c_str());
}

// When this returns false, *options may be partly filled and should not be used. --help and
// --version are plain flags here: the other checks still run with them, and acting on them is left
// to the caller.
bool parse_vask_options(int argc, char** argv, VaskOptions* options) {
  CLI::App app("vask", "vask");
  app.set_help_flag();  // the usage text is vask's own, printed by the caller
  app.allow_extras();   // unknown options are named in our words below
  app.add_flag("-h,--help", options->help);
  app.add_flag("--version", options->version);
  app.add_flag("--optimal", options->optimal);
  app.add_flag("--check", options->check);
  app.add_flag("-q,--quiet", options->quiet);
  std::string threads, format;
  app.add_option("-j,--threads", threads);
  app.add_option("--format", format);
  app.add_flag("--build-tables", options->build_tables);
  // CLI11 writes command, stream, plot and suboptimal straight into the request; timeout, runs and
  // give go through strings and are checked below.
  BenchRequest& bench = options->bench_request;
  std::string timeout, runs, give;
  app.add_option("--bench", bench.command);
  app.add_flag("--stream", bench.stream);
  app.add_option("--timeout", timeout);
  app.add_option("--runs", runs);
  app.add_option("--plot", bench.plot);
  app.add_flag("--suboptimal", bench.suboptimal);
  app.add_option("--give", give);
  std::string tables, table_dir, moves, numbers;
  app.add_option("--tables", tables);
  app.add_option("--table-dir", table_dir);
  app.add_option("--moves", moves);
  app.add_option("--numbers", numbers);
  std::string size;
  app.add_option("--size", size);
  app.add_option("arguments", options->positional);
  // Copies, so that the disguise does not touch argv. `shown` points into these strings, so they
  // must stay alive and unmoved until the parse is done.
  std::vector<std::string> args(argv, argv + argc);
  const BoardSize shape = size_among(args);
  std::vector<char*> shown;
  for (std::string& arg : args) {
    const bool board =
        shape == BoardSize{4, 4} ? board_shaped(arg.c_str()) : board_shaped(arg.c_str(), shape);
    // The program name is passed over. Only the first character matters: "-123456789ABCDEF" would
    // look like a group of short options, while "123456789ABCDEF-" needs no disguise.
    if (&arg != &args[0] && arg[0] == '-' && board) arg[0] = kBlankStandIn;
    shown.push_back(arg.data());
  }
  const auto refuse = [](const std::string& reason) {
    std::string text = reason;  // names the argument as the user typed it
    for (char& c : text)
      if (c == kBlankStandIn) c = '-';
    usage_error("vask", text);
    return false;
  };
  try {
    app.parse(argc, shown.data());
  } catch (const CLI::ParseError& error) {
    return refuse(parse_error_reason(error));
  }
  // From here on the positional arguments are again as the user typed them.
  for (std::string& arg : options->positional)
    if (!arg.empty() && arg[0] == kBlankStandIn) arg[0] = '-';
  // allow_extras made CLI11 collect what it could not place instead of throwing. This is refused
  // before any combination is judged, so a misspelt option is named first.
  const std::string left = leftover_reason(app.remaining(), kKnownOptions);
  if (!left.empty()) return refuse(left);
  if (app.count("--size") > 0) {
    BoardSize asked;
    // 4x4 is let through by a test of its own, beside the sizes solved from a table of distances.
    if (!parse_board_size(size, &asked) || (!is_served_size(asked) && !(asked == BoardSize{4, 4})))
      return refuse(std::string("--size needs 4x4 or one of ") + kServedSizes + ", not '" + size +
                    "'");
    options->size = asked;
    if (!(asked == BoardSize{4, 4})) {
      // Asks the parse count for --bench, since options->bench is not set until further down.
      if (!options->optimal && !options->check && !options->build_tables &&
          app.count("--bench") == 0)
        return refuse("--size " + size +
                      " needs --optimal, --check, --bench or --build-tables (the bidirectional "
                      "solver is of 4x4 boards)");
      if (app.count("--tables") > 0)
        return refuse("--tables does not go with --size " + size +
                      " (its boards are solved from their table of distances)");
    }
  }
  if (options->check && options->optimal) return refuse("--check does not go with --optimal");
  if (options->check && options->build_tables)
    return refuse("--build-tables does not go with --check");
  // Taken from the count and not from the command text, so that --bench with an empty command is
  // refused below and not ignored.
  options->bench = app.count("--bench") > 0;
  if (options->bench) {
    // --optimal together with --build-tables has not been refused yet at this point; with both
    // given, the message names --optimal.
    if (options->optimal || options->check || options->build_tables)
      return refuse(std::string("--bench does not go with ") + (options->optimal ? "--optimal"
                                                                : options->check
                                                                    ? "--check"
                                                                    : "--build-tables"));
    if (bench.command.find_first_not_of(" \t") == std::string::npos)
      return refuse("--bench needs a command, run through /bin/sh -c: --bench './solver'");
  }
  // These have already been stored in the request by the parse or wait in strings; without --bench
  // they would have no effect, so they are refused.
  for (const char* name : {"--stream", "--timeout", "--runs", "--plot", "--suboptimal", "--give"}) {
    if (app.count(name) > 0 && !options->bench) return refuse(std::string(name) + " needs --bench");
  }
  if (app.count("--timeout") > 0) {
    double seconds = 0;
    // The range of read_fraction starts at 0, so zero itself is turned down separately: 0.5
    // passes, 0 does not, and 604800 is the top.
    if (read_fraction(timeout, 0, kMostTimeout, &seconds) != DecimalRead::kValue || seconds == 0)
      return refuse("--timeout needs seconds above 0 (at most a week), not '" + timeout + "'");
    bench.timeout = seconds;
  }
  if (app.count("--runs") > 0) {
    uint64_t count = 0;
    if (read_decimal(runs, 1, kMostRuns, &count) != DecimalRead::kValue)
      return refuse("--runs needs a count 1-" + std::to_string(kMostRuns) + ", not '" + runs + "'");
    // At most kMostRuns, so the cast to int loses nothing.
    bench.runs = static_cast<int>(count);
  }
  // Must follow the reading of --runs. An explicit --runs 1 is accepted with --stream.
  if (bench.stream && bench.runs > 1)
    return refuse("--runs does not go with --stream (each board is given to the solver once)");
  if (app.count("--plot") > 0 && bench.plot.empty()) return refuse("--plot needs a file name");
  if (app.count("--give") > 0) {
    if (give == "board") {
      bench.give = GiveForm::kBoard;
    } else if (give == "numbers") {
      bench.give = GiveForm::kNumbers;
    } else {
      return refuse("--give needs board or numbers, not '" + give + "'");
    }
  }
  // The three modes that judge or find shortest solutions; the plain bidirectional solve takes
  // neither --threads nor --format.
  const bool solving = options->optimal || options->check || options->bench;
  if (app.count("--threads") > 0) {
    if (!solving) return refuse("--threads needs --optimal, --check or --bench");
    // The read_ helpers store the value and return why it cannot be used; an empty string means it
    // was taken.
    if (const std::string why = read_threads(threads, &options->threads); !why.empty())
      return refuse(why);
  }
  if (app.count("--format") > 0) {
    if (!solving) return refuse("--format needs --optimal, --check or --bench");
    if (const std::string why = read_format(format, &options->format); !why.empty())
      return refuse(why);
    // read_format takes every format name, so the narrower choice is made here: "--check --format
    // lines" is refused, "--optimal --format lines" is not.
    if ((options->check || options->bench) && options->format != OutputFormat::kRecords &&
        options->format != OutputFormat::kJson)
      return refuse(std::string("--format of ") + (options->check ? "--check" : "--bench") +
                    " needs records or json, not '" + format + "'");
  }
  // With the refusals above, at most one of --optimal, --check, --bench and --build-tables is left
  // set after this.
  if (options->build_tables && options->optimal)
    return refuse("--build-tables does not go with --optimal");
  // Wider than `solving`: building the tables also needs to know which ones and where, though it
  // solves no board.
  const bool tabled = solving || options->build_tables;
  if (app.count("--tables") > 0) {
    if (!tabled) return refuse("--tables needs --optimal, --check, --bench or --build-tables");
    if (const std::string why = read_tables(tables, &options->tables); !why.empty())
      return refuse(why);
  }
  if (app.count("--table-dir") > 0) {
    if (!tabled) return refuse("--table-dir needs --optimal, --check, --bench or --build-tables");
    if (const std::string why = read_table_dir(table_dir, &options->tables); !why.empty())
      return refuse(why);
  }
  if (const std::string why = moves_option(app, moves, options); !why.empty()) return refuse(why);
  if (const std::string why = numbers_option(app, numbers, options); !why.empty())
    return refuse(why);
  // Comes last, once --tables and --table-dir are both in options->tables, and runs even when
  // neither was given, as the defaults in the usage text then apply.
  resolve_table_options(&options->tables);
  return true;
}
