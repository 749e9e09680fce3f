#include "cli/thread_limits.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>

#include "batch/replace_file.h"
#include "cli/thread_team.h"
#include "engine/exit_status.h"
#include "engine/memory_probe.h"
#include "tables/pattern_source.h"

namespace {

// The words of the orderly end, from stop_in_order_when_threads_fail: copies that are never
// freed, each set published whole, so that a thread reading them while another changes them or
// while the process ends (destroying its static objects) still reads the words it was given.
struct StopWords {
  const char* before;
  const char* after;
  bool flush_stdout;
};
std::atomic<const StopWords*> stop_words{nullptr};
std::atomic<std::terminate_handler> previous_handler{nullptr};

// Only the first thread to fail reports; any other waits for the end it brings.
std::atomic<bool> stopping{false};

[[noreturn]] void stop_with(const char* reason) {
  if (stopping.exchange(true)) {
    for (;;)
      pause();
  }
  replace_file_drop_pending();
  const StopWords* words = stop_words.load();
  if (words != nullptr && words->flush_stdout) std::fflush(stdout);
  std::fprintf(stderr, "%s%s%s\n", words != nullptr ? words->before : "", reason,
               words != nullptr ? words->after : "");
  std::fflush(stderr);
  _exit(kExitOutOfMemory);
}

void on_terminate() {
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
      stop_with("an allocation failed");
    } catch (const std::exception& error) {
      if (is_thread_start_failure(error)) {
        char reason[256];
        std::snprintf(reason, sizeof reason, "a thread could not be started (%s)", error.what());
        stop_with(reason);
      }
    } catch (...) {
    }
  }
  if (const std::terminate_handler previous = previous_handler.load()) previous();
  std::abort();
}

uint64_t left_of(uint64_t limit, uint64_t used) {
  return limit > used ? limit - used : 0;
}

}  // namespace

bool share_arenas_under_address_limit() {
  // A data limit counts the arenas' heaps too, which otherwise vary with how the threads happen
  // to allocate; sharing one keeps each thread to its stack under either limit.
  const ProcessMemory now = process_memory();
  if (now.address_limit == 0 && now.data_limit == 0) return false;
  return mallopt(M_ARENA_MAX, 1) == 1;
}

int threads_within_limits(int wanted, uint64_t other_bytes) {
  const ProcessMemory now = process_memory();
  uint64_t room = UINT64_MAX;
  if (now.address_limit != 0) room = std::min(room, left_of(now.address_limit, now.address_bytes));
  if (now.data_limit != 0) room = std::min(room, left_of(now.data_limit, now.data_bytes));
  if (room == UINT64_MAX) return wanted;
  const uint64_t for_threads = left_of(room, other_bytes);
  const uint64_t workers = for_threads / kThreadReservedBytes;
  const uint64_t fit = workers + 1;
  return fit < static_cast<uint64_t>(wanted) ? static_cast<int>(fit) : wanted;
}

int threads_beside_tables(int wanted, const TableOptions& tables) {
  if (!tables.use) return 1;
  TableRequest folder;
  folder.dir = tables.dir;
  TableFitRequest request = table_fit_request(tables.split, table_dir(folder));
  request.threads = std::max(1, wanted);
  request.may_lower_threads = true;
  // A thread of a build touches next to nothing of its own; its stack is reserved whole.
  request.per_thread =
      TableNeed{false, uint64_t{64} << 10, kThreadReservedBytes, kThreadReservedBytes};
  // The team that gets the tables starts TBB's scheduler after this count.
  request.room = room_left(TableNeed{false, 0, kTeamStartBytes, kTeamStartBytes});
  const TableFit fit = strongest_table_fit(request);
  return fit.fits ? fit.threads : 1;
}

bool is_thread_start_failure(const std::exception& error) {
  if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
    const std::error_code code = system->code();
    return code == std::errc::resource_unavailable_try_again ||
           code == std::errc::not_enough_memory;
  }
  return std::strncmp(error.what(), "pthread_create", 14) == 0;
}

void stop_in_order_when_threads_fail(const std::string& before, const std::string& after,
                                     bool flush_stdout) {
  // A few bytes for each call, never freed (see StopWords).
  const auto kept = [](const std::string& text) -> const char* {
    const char* copy = strdup(text.c_str());
    return copy != nullptr ? copy : "";
  };
  if (auto* words = new (std::nothrow) StopWords{kept(before), kept(after), flush_stdout})
    stop_words.store(words);
  const std::terminate_handler was = std::set_terminate(on_terminate);
  if (was != on_terminate) previous_handler.store(was);
}
