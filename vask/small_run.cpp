/*
 * Runs vask on boards whose answers are read from a distance table. run_small_vask obtains the
 * table once, on a team of threads, and then answers from it on the calling thread: one board
 * given as arguments, or a batch taken line by line. Both ways use read_item to turn fields into a
 * SmallItem and optimal_text to get the shortest moves; with --check, judged replays the given
 * moves instead. Answers leave through put, whose failure ends the run with kExitIoError. A run
 * that only builds tables stops before it reads a board.
 */
#include "vask/small_run.h"

#include <sys/stat.h>
#include <tbb/info.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch_file.h"
#include "cli/stdout_error.h"
#include "cli/thread_limits.h"
#include "cli/thread_team.h"
#include "engine/exit_status.h"
#include "small/distance_source.h"
#include "small/shortest_path.h"
#include "tables/pattern_source.h"
#include "vask/batch_progress.h"
#include "vask/solution_check.h"

namespace {

// The carriage return is a blank here, so a line that ends in CR LF gives the same fields as one
// that ends in LF.
constexpr char kBlanks[] = " \t\r";

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  size_t at = line.find_first_not_of(kBlanks);
  while (at != std::string::npos) {
    const size_t end = line.find_first_of(kBlanks, at);
    fields.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? end : line.find_first_not_of(kBlanks, end);
  }
  return fields;
}

bool is_number(const std::string& field) {
  // Three digits at most keep std::atoi from overflowing. The board's own range is not tested
  // here: 999 passes at every size.
  return !field.empty() && field.size() <= 3 &&
         field.find_first_not_of("0123456789") == std::string::npos;
}

// One board read from a line or the arguments.
struct SmallItem {
  SmallBoard board;
  std::string text;  // the board in our notation
  bool has_tag = false;
  int tag = 0;
  bool numbers = false;  // given as numbers (its moves are in the numeric frame)
  std::string moves;     // --check: as written ("" for "-")
};

// Reads `fields` (a record, with its moves last when `with_moves`) into *item: "" or why not.
std::string read_item(std::vector<std::string> fields, BoardSize size, bool with_moves,
                      SmallItem* item) {
  const int n = size.squares();
  const std::string forms = "vask BOARD [TAG], BOARD [TAG] or " + std::to_string(n) +
                            " numbers 0-" + std::to_string(n - 1) + " [TAG]; TAG is Level_N or N";
  // The moves are taken off the end first, so that what remains has the form of a plain record and
  // one piece of code below reads both.
  if (with_moves) {
    if (fields.empty()) return "no board";
    const std::string& last = fields.back();
    if (last != "-" && last.find_first_not_of("UDLR") != std::string::npos)
      return fields.size() == 1
                 ? "not a --check line (" + forms + ", then the moves)"
                 : "bad moves \"" + last + "\" (the blank's moves U D L R, or - for none)";
    item->moves = last == "-" ? "" : last;
    fields.pop_back();
  }
  if (!fields.empty() && fields[0] == "vask") fields.erase(fields.begin());
  if (fields.empty())
    return with_moves ? "no board before the moves" : "not a record (" + forms + ")";
  size_t board_fields = 1;
  // The first field and the count decide the form. With n = 9, nine fields starting with a number
  // are the board, a tenth is its tag and an eleventh is refused below; with fewer than nine,
  // fields[0] has to be the whole board.
  if (static_cast<int>(fields.size()) >= n && is_number(fields[0])) {
    std::vector<int> numbers;
    for (int k = 0; k < n; ++k) {
      if (!is_number(fields[static_cast<size_t>(k)])) return "not a record (" + forms + ")";
      numbers.push_back(std::atoi(fields[static_cast<size_t>(k)].c_str()));
    }
    if (const std::string problem =
            read_board_numbers(numbers, size, NumbersFrame::kBlankFirst, &item->board);
        !problem.empty()) {
      std::string written = fields[0];
      for (int k = 1; k < n; ++k)
        written += " " + fields[static_cast<size_t>(k)];
      return "bad board \"" + written + "\": " + problem;
    }
    item->numbers = true;
    board_fields = static_cast<size_t>(n);
  } else if (const std::string problem = read_board(fields[0], size, &item->board);
             !problem.empty()) {
    return "bad board \"" + fields[0] + "\": " + problem;
  }
  if (fields.size() > board_fields + 1) return "not a record (" + forms + ")";
  item->has_tag = fields.size() == board_fields + 1;
  if (item->has_tag && !parse_tag(fields[board_fields].c_str(), &item->tag))
    return "bad level tag \"" + fields[board_fields] + "\" (Level_N or N expected)";
  // Made from the board that was read, so a board given as numbers is also shown in the one-field
  // notation.
  item->text = board_text(item->board);
  return "";
}

const char* moves_word(int count) {
  return count == 1 ? "move" : "moves";
}

struct Tally {
  long read = 0, at_tag = 0, closer = 0, farther = 0, untagged = 0;
};

// The --optimal line of `item` in `format`.
std::string optimal_text(const SmallItem& item, const DistanceTable& table, OutputFormat format,
                         Tally* tally) {
  // The clock covers the walk through the table only, not the time to obtain the table.
  const auto start = std::chrono::steady_clock::now();
  const std::string moves = shortest_moves(table, item.board);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int length = static_cast<int>(moves.size());
  ++tally->read;
  if (!item.has_tag) {
    ++tally->untagged;
  } else if (item.tag == length) {
    ++tally->at_tag;
  } else if (item.tag > length) {
    ++tally->closer;
  } else {
    ++tally->farther;
  }
  const std::string l = std::to_string(length);
  const std::string shown = moves.empty() ? "-" : moves;
  switch (format) {
    case OutputFormat::kRecords: {
      std::string line = item.text;
      if (item.has_tag) line += " Level_" + std::to_string(item.tag);
      line += ": " + l + " " + moves_word(length) + " " + shown;
      if (item.has_tag && item.tag != length) {
        // With tag 30 and length 28, off is 2 and the line ends in "2 moves closer"; with tag 27
        // it would be "1 move farther".
        const int off = std::abs(item.tag - length);
        line += " (not at its tag: " + std::to_string(off) + " " + moves_word(off) + " " +
                (item.tag > length ? "closer" : "farther") + ")";
      }
      return line + "\n";
    }
    case OutputFormat::kLines:
      return item.text + " " + l + " " + shown + "\n";
    case OutputFormat::kJson: {
      char time[32];
      std::snprintf(time, sizeof time, "%.6f", seconds);
      // The moves stay an empty string for a solved board, where the other formats write a dash.
      // No search is run, so nodes is 0, and the bound is the length itself because the table's
      // distance is exact.
      return "{\"board\":\"" + item.text +
             "\",\"tag\":" + (item.has_tag ? std::to_string(item.tag) : std::string("null")) +
             ",\"length\":" + l + ",\"moves\":\"" + moves + "\",\"nodes\":0,\"time\":" + time +
             ",\"manhattan\":" + std::to_string(manhattan_distance(item.board)) +
             ",\"bound\":" + l + "}\n";
    }
    case OutputFormat::kNumbers: {
      // The board goes out in the blank-first frame, so its moves have to be put in that frame too
      // or they would not fit it.
      const std::string framed = moves_in_frame(moves, NumbersFrame::kBlankFirst);
      return board_numbers(item.board, NumbersFrame::kBlankFirst) + " " + l + " " +
             (framed.empty() ? "-" : framed) + "\n";
    }
  }
  return "";
}

// The --check verdict of `item`.
SolutionCheck judged(const SmallItem& item, const DistanceTable& table) {
  SolutionCheck check;
  check.board = item.text;
  check.has_tag = item.has_tag;
  check.tag = item.tag;
  check.moves = item.moves;
  check.shortest = table_distance(table, item.board);
  // Moves given with a numeric board are in that board's frame and are converted before the
  // replay, which runs on item.board in our own frame. check.moves keeps them as written.
  const std::string ours =
      item.numbers ? moves_in_frame(item.moves, NumbersFrame::kBlankFirst) : item.moves;
  check.length = static_cast<int>(ours.size());
  SmallBoard at = item.board;
  for (size_t k = 0; k < ours.size(); ++k) {
    if (!apply_move(&at, ours[k])) {
      // Counted from 1: a third move that cannot be made is found at k = 2 and gives 3. The replay
      // stops there, before solves is set, while length already counts the whole solution.
      check.first_illegal = static_cast<int>(k) + 1;
      return check;
    }
  }
  check.solves = at == goal_board(at.size);
  return check;
}

bool put(const std::string& text) {
  // The flush after each text brings a write error to light at the line that met it, so the caller
  // can stop there instead of working through the rest of the input.
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    keep_stdout_error();
    return false;
  }
  return true;
}

// The batch of `options.positional` (standard input when empty): each line's answer in order.
int run_batch(const VaskOptions& options, const DistanceTable& table) {
  std::vector<std::string> paths = options.positional;
  // The empty path stands for standard input by default, whose messages carry no input name; an
  // explicit "-" reads the same stream but is named in them.
  if (paths.empty()) paths.push_back("");
  Tally tally;
  CheckTally checked;
  bool bad_line = false;
  bool input_failed = false;
  bool output_failed = false;
  for (const std::string& path : paths) {
    const bool stdin_default = path.empty();
    const bool standard = stdin_default || path == "-";
    const std::string name = standard ? "standard input" : path;
    const std::string where = stdin_default ? "" : name + ": ";
    std::FILE* in = standard ? stdin : std::fopen(path.c_str(), "rb");
    struct stat st {};
    // fopen can succeed on a directory and fail only at the first read, so a directory is turned
    // into a failure to open here.
    if (in != nullptr && !standard && fstat(fileno(in), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::fclose(in);
      in = nullptr;
      // Set after fclose, which may change errno itself, so that the message below gives the right
      // reason.
      errno = EISDIR;
    }
    if (in == nullptr) {
      std::fprintf(stderr, "vask: cannot open %s: %s\n", name.c_str(), std::strerror(errno));
      input_failed = true;
      // The other inputs are still read; the failure shows in the exit status and in the missing
      // summary.
      continue;
    }
    RecordLine line;
    while (!output_failed && read_record_line(in, &line)) {
      const std::string at = "vask: " + where + "line " + std::to_string(line.number) + ": ";
      if (line.too_long || line.has_nul) {
        std::fprintf(stderr, "%s%s\n", at.c_str(),
                     line.too_long ? "too long for a record" : "holds a NUL byte, not a record");
        bad_line = true;
        continue;
      }
      // The fields are copies, so line.text is still whole when a refusal below quotes it.
      const std::vector<std::string> fields = fields_of(std::string(line.text, line.length));
      // Blank lines and comments are passed over without a message and are not counted. The test
      // for no fields must come first, since fields[0] is read next.
      if (fields.empty() || fields[0][0] == '#') continue;
      SmallItem item;
      if (const std::string problem = read_item(fields, options.size, options.check, &item);
          !problem.empty()) {
        std::fprintf(stderr, "%s%s: %s\n", at.c_str(), problem.c_str(), line.text);
        bad_line = true;
        continue;
      }
      if (options.check) {
        const SolutionCheck check = judged(item, table);
        count_check(check, &checked);
        output_failed = !put(check_line(check, options.format));
      } else {
        output_failed = !put(optimal_text(item, table, options.format, &tally));
      }
    }
    // The loop above ends in the same way at the end of the input and on a read error; only
    // read_error tells them apart.
    if (line.read_error != 0) {
      std::fprintf(stderr, "vask: cannot read %s: %s\n", name.c_str(),
                   std::strerror(line.read_error));
      input_failed = true;
    }
    if (!standard) std::fclose(in);
    if (output_failed) break;
  }
  // The summary is left out as soon as one input failed, even if others were answered.
  if (!output_failed && !input_failed) {
    std::string summary;
    if (options.check) {
      summary = check_summary(checked);
    } else {
      char text[200];
      std::snprintf(text, sizeof text,
                    "Records: %ld read, %ld at their tag, %ld closer, %ld farther", tally.read,
                    tally.at_tag, tally.closer, tally.farther);
      summary = text;
      if (tally.untagged > 0) summary += ", " + std::to_string(tally.untagged) + " untagged";
      summary += "\n";
    }
    // In the other formats standard output carries board lines only, so the summary goes to
    // standard error.
    if (options.format == OutputFormat::kRecords) {
      output_failed = !put(summary);
    } else if (!options.quiet) {
      std::fprintf(stderr, "vask: %s", summary.c_str());
    }
  }
  // The order ranks the outcomes: an input or output failure hides a wrong solution, and a wrong
  // solution hides a bad line. One checked solution not counted as shortest is enough for
  // kExitWrongSolution.
  if (output_failed || input_failed) return kExitIoError;
  if (checked.read > checked.shortest) return kExitWrongSolution;
  return bad_line ? kExitUsage : kExitOk;
}

// True when the arguments are one board (and its tag): R * C characters of the size's board
// letters, R * C numbers, or an argument that names no file.
bool names_a_board(const std::vector<std::string>& args, BoardSize size) {
  // The caller must have made sure that args is not empty. A board of the right shape wins even
  // over a file of that name.
  if (board_shaped(args[0].c_str(), size)) return true;
  if (is_number(args[0]) && static_cast<int>(args.size()) >= size.squares()) return true;
  if (args[0] == "-") return false;
  struct stat st {};
  // An argument such as 12-4, made of board characters alone, is taken for a mistyped board if no
  // file has that name; read_item then says what is wrong with it, which tells more than a failure
  // to open.
  return stat(args[0].c_str(), &st) != 0 &&
         args[0].find_first_not_of("0123456789ABCDEFabcdef-") == std::string::npos;
}

}  // namespace

int run_small_vask(const VaskOptions& options) {
  const int wanted = options.threads > 0 ? options.threads : tbb::info::default_concurrency();
  const std::string size = size_name(options.size);
  // Refused before the table is obtained, so this mistake costs no build.
  if (options.check && !options.positional.empty() &&
      board_shaped(options.positional[0].c_str(), options.size)) {
    std::fprintf(stderr,
                 "vask: --check reads its lines from files or standard input: echo 'BOARD MOVES' "
                 "| vask --size %s --check\n",
                 size.c_str());
    return kExitUsage;
  }
  // Declared outside the block, so that the table outlives the team and the budget, which are
  // needed only while it is obtained.
  std::unique_ptr<const DistanceTable> table;
  std::string refusal;
  {
    const MemoryBudget budget = MemoryBudget::of_this_process();
    ThreadTeam team(distance_run_threads(budget, options.size, wanted));
    DistanceRequest request;
    request.size = options.size;
    request.dir = options.tables.dir;
    request.progress = progress_wanted(options.quiet);
    request.program = "vask";
    request.budget = &budget;
    request.beside = distance_run_beside(team.size());
    // The table and the refusal are written through references, and run has to be over before
    // either is read below.
    team.run([&] { table = obtain_distance_table(request, &refusal); });
  }
  if (table == nullptr) {
    std::fprintf(stderr, "vask: %s\n", refusal.c_str());
    return kExitOutOfMemory;
  }
  if (options.build_tables) {
    // Sizes with fewer boards than this have no table file, so there is no path to print, and the
    // run still counts as a success.
    if (rank_layout(options.size).count < kKeptTableBoards) {
      std::fprintf(stderr, "vask: the %s table builds in a moment on each run; none is kept\n",
                   size.c_str());
      return kExitOk;
    }
    const std::string dir = options.tables.dir.empty() ? default_table_dir() : options.tables.dir;
    const std::string path = dir + "/" + distance_file_name(options.size);
    struct stat st {};
    // The path is printed only if the file is really there; having the table in memory does not
    // prove that it was stored.
    if (dir.empty() || stat(path.c_str(), &st) != 0) return kExitIoError;
    std::printf("%s\n", path.c_str());
    return kExitOk;
  }
  const std::vector<std::string>& args = options.positional;
  // With --check the arguments are always inputs. The test for no arguments comes before
  // names_a_board, which reads args[0].
  if (options.check || args.empty() || !names_a_board(args, options.size))
    return run_batch(options, *table);
  SmallItem item;
  if (const std::string problem = read_item(args, options.size, false, &item); !problem.empty()) {
    std::fprintf(stderr, "vask: %s\n", problem.c_str());
    return kExitUsage;
  }
  // optimal_text needs a tally, but a single board gets no summary, so this one is dropped.
  Tally tally;
  return put(optimal_text(item, *table, options.format, &tally)) ? kExitOk : kExitIoError;
}
