/*
 * Supplies a run with its distance table, by loading a kept file or by building. A request is
 * first held against the memory budget, then the table folder is settled, then a load is tried,
 * and a build under the folder's lock comes last. Both orientations of a size lead to the same
 * canonical table, file name and header. Trouble with the folder or the file costs a message and a
 * build, while a memory shortage ends the request with a refusal. The footprint and time estimates
 * here serve both the refusal and a caller choosing its number of threads.
 */
#include "small/distance_source.h"

#include <tbb/task_arena.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <thread>

#include "budget/byte_text.h"
#include "budget/duration_text.h"
#include "budget/figures.h"
#include "tables/build_report.h"
#include "tables/huge_pages.h"
#include "tables/pattern_source.h"
#include "tables/table_folder.h"

namespace {

BoardSize canonical_of(BoardSize size) {
  return size.canonical() ? size : size.transposed();
}

std::string table_name(BoardSize size) {
  return "the " + size_name(canonical_of(size)) + " distance table";
}

// Reads the kept table of `size` at `path` into *table: kLoaded, kMissing, or the damage or
// trouble in *why.
LoadOutcome load_distance_file(const std::string& path, BoardSize size, DistanceTable* table,
                               std::string* why) {
  const TableFileKind kind = distance_file_kind(size);
  TableFileReader reader;
  if (const LoadOutcome opened = reader.open(path, kind, why); opened != LoadOutcome::kLoaded)
    return opened;
  // Filled apart from *table, so a read that fails or finds damage leaves the caller's table as it
  // was.
  DistanceTable loaded;
  loaded.layout = rank_layout(canonical_of(size));
  // cell_bytes is a multiple of 8, so the division is exact and the padding after the last board
  // is read along with the cells.
  loaded.cells.resize(kind.cell_bytes / 8);
  if (const LoadOutcome read = reader.read_cells(loaded.bytes(), why); read != LoadOutcome::kLoaded)
    return read;
  // This call does two jobs: it checks the cells and fills loaded.layers, which the file does not
  // hold.
  if (!count_layers(&loaded)) {
    *why = "its cells are not the distances of that size";
    return LoadOutcome::kDamaged;
  }
  *table = std::move(loaded);
  return LoadOutcome::kLoaded;
}

// Builds the table on the threads of the calling task arena, with its progress when the request
// asks for it. A table of the kept sizes is announced first, with where it is kept (`dir`, when
// `kept`), since it takes seconds.
DistanceTable build_with_report(const DistanceRequest& request, const std::string& dir, bool kept) {
  const int threads = tbb::this_task_arena::max_concurrency();
  const RankLayout layout = rank_layout(canonical_of(request.size));
  // The default keep_from is 2^24 = 16,777,216 boards. A size of ten squares has 10!/2 = 1,814,400
  // and is built without this line; one of twelve squares has 239,500,800 and is announced.
  if (layout.count >= request.keep_from)
    std::fprintf(stderr, "%s: building %s (about %s and %s on %d thread%s)%s%s\n",
                 request.program.c_str(), table_name(request.size).c_str(),
                 duration_text(distance_build_seconds(request.size, threads)).c_str(),
                 byte_text(distance_table_footprint(request.size).resident).c_str(), threads,
                 threads == 1 ? "" : "s", kept ? "; later runs load it from " : "",
                 kept ? dir.c_str() : "");
  // Declared before the report that watches it, so it is destroyed after the report. The build
  // updates it while the report is alive.
  BuildProgress progress;
  const BuildReport report(request.progress, request.program,
                           size_name(layout.size) + " distance table", "boards", layout.count, 0,
                           progress);
  return build_distance_table(layout.size, &progress);
}

}  // namespace

std::string distance_file_name(BoardSize size) {
  return "distance-" + size_name(canonical_of(size)) + ".tbl";
}

TableFileKind distance_file_kind(BoardSize size) {
  // Every field below comes from the canonical size, so a request for 4x3 accepts the file written
  // for 3x4.
  const BoardSize canonical = canonical_of(size);
  TableFileKind kind;
  std::memcpy(kind.magic, "PZLDIST\n", sizeof kind.magic);
  kind.version = kDistanceFileVersion;
  kind.shape = static_cast<uint32_t>(canonical.rows);
  kind.detail[0] = static_cast<uint8_t>(canonical.cols);
  kind.entries = rank_layout(canonical).count;
  // Larger than entries when the board count is not a multiple of 8, because cells are stored in
  // whole 8-byte words.
  kind.cell_bytes = distance_cell_bytes(canonical);
  kind.what = "a distance table";
  kind.other = "the table of another size";
  return kind;
}

Footprint distance_table_footprint(BoardSize size) {
  // The board count is the same for a size and its transpose, so this needs no canonical size.
  const uint64_t cells = huge_block_bytes(distance_cell_bytes(size));
  return mapped(cells, cells + kHugePageBytes);
}

namespace {

constexpr Footprint kRunStart = mapped(kLibraryStartResident, kTeamStartBytes);
constexpr Footprint kRunThread = mapped(kBuildThreadResident, kThreadReservedBytes);

}  // namespace

Footprint distance_run_beside(int threads) {
  // The first thread is part of kRunStart: one thread takes kRunStart alone, four take three times
  // kRunThread more. A count below 1 is treated as 1.
  return kRunStart + kRunThread * static_cast<uint64_t>(std::max(threads, 1) - 1);
}

int distance_run_threads(const MemoryBudget& budget, BoardSize size, int wanted,
                         const Footprint& more) {
  // The base already pays for the first thread, as in distance_run_beside, so kRunThread is the
  // price of each further one. The two functions must keep counting alike, or a thread count
  // chosen here could be refused later.
  return budget.threads_that_fit(kRunStart + distance_table_footprint(size) + more, kRunThread,
                                 std::max(wanted, 1));
}

int threads_beside_table(int wanted) {
  return MemoryBudget::of_this_process().threads_that_fit(Footprint{}, kRunThread,
                                                          std::max(wanted, 1));
}

double distance_build_seconds(BoardSize size, int threads) {
  // Scales the time measured for twelve squares by the number of boards: a size with half the
  // boards is taken to need half the work.
  const double work = kDistanceBuildThreadSeconds12 * static_cast<double>(rank_layout(size).count) /
                      kDistanceBuildBoards12;
  // hardware_concurrency may return 0 when the count is unknown, which is taken as one core.
  // Threads beyond the cores do not shorten the estimate.
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return work / std::pow(std::max(1, std::min(threads, cores)), kBuildThreadExponent);
}

std::unique_ptr<const DistanceTable> obtain_distance_table(const DistanceRequest& request,
                                                           std::string* refusal, bool* up_front) {
  const char* program = request.program.c_str();
  const MemoryBudget budget =
      request.budget != nullptr ? *request.budget : MemoryBudget::of_this_process();
  // Judged before any folder is made or file read, so a refusal here leaves the disk untouched.
  // The caller's own needs, request.beside, are added to the table's.
  if (const std::optional<Shortfall> why =
          budget.shortfall(request.beside + distance_table_footprint(request.size))) {
    *refusal =
        "not enough memory for " + table_name(request.size) + ": it needs " + shortfall_text(*why);
    if (up_front != nullptr) *up_front = true;
    return nullptr;
  }
  std::string dir = request.dir.empty() ? default_table_dir() : request.dir;
  // Decides whether the disk is used at all. A smaller table skips the folder, the load and the
  // lock, and is built directly.
  const bool keep = rank_layout(request.size).count >= request.keep_from;
  if (keep && dir.empty()) {
    std::fprintf(stderr,
                 "%s: no folder to keep distance tables in (set HOME, XDG_CACHE_HOME or "
                 "PUZZLES_TABLE_DIR); the table is built for this run only\n",
                 program);
  } else if (keep) {
    if (const int error = make_folders(dir); error != 0) {
      std::fprintf(stderr,
                   "%s: cannot make the table folder %s: %s; the table is built for this run "
                   "only\n",
                   program, dir.c_str(), std::strerror(error));
      // An empty dir sends the request down the path that builds without loading or saving.
      dir.clear();
    }
  }
  try {
    auto table = std::make_unique<DistanceTable>();
    if (!keep || dir.empty()) {
      *table = build_with_report(request, dir, false);
      return table;
    }
    const std::string path = dir + "/" + distance_file_name(request.size);
    std::string why;
    // Tried without the lock first, so a run that finds a sound file never waits for another
    // process's build. A failure is not reported yet, because the file may have been replaced by
    // the time the lock is held.
    if (load_distance_file(path, request.size, table.get(), &why) == LoadOutcome::kLoaded)
      return table;
    // Held until the function returns, so it covers the second load, the build and the save.
    // Releasing it before the save would let a waiting process find no file and build again.
    const FolderLock lock(dir, "distance.lock", request.program, "a distance table",
                          request.progress);
    // Another process may have built it while this one waited.
    const LoadOutcome outcome = load_distance_file(path, request.size, table.get(), &why);
    if (outcome == LoadOutcome::kLoaded) return table;
    // A missing file gets no message of its own here; damaged and unreadable ones are explained
    // before the rebuild replaces them.
    if (outcome == LoadOutcome::kDamaged)
      std::fprintf(stderr, "%s: distance table %s is damaged (%s); building it again\n", program,
                   path.c_str(), why.c_str());
    else if (outcome == LoadOutcome::kUnreadable)
      std::fprintf(stderr, "%s: cannot read distance table %s: %s; building it again\n", program,
                   path.c_str(), why.c_str());
    *table = build_with_report(request, dir, true);
    // A failed save only costs later runs their load: the table in memory is complete and is still
    // returned.
    if (const int error = save_table_file(path, distance_file_kind(request.size), table->bytes());
        error != 0)
      std::fprintf(stderr, "%s: cannot keep distance table %s: %s; later runs build it again\n",
                   program, path.c_str(), std::strerror(error));
    return table;
  } catch (const std::bad_alloc&) {
    *refusal = "memory ran out while building " + table_name(request.size);
    // False tells the caller that the budget had let the request through and an allocation failed
    // afterwards.
    if (up_front != nullptr) *up_front = false;
    return nullptr;
  }
}
