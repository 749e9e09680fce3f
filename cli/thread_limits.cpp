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
#include "budget/memory_probe.h"
#include "engine/exit_status.h"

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

}  // namespace

bool share_arenas_under_address_limit() {
  // A data limit counts the arenas' heaps too, which otherwise vary with how the threads happen
  // to allocate; sharing one keeps each thread to its stack under either limit.
  const ProcessMemory now = process_memory();
  if (now.address_limit == 0 && now.data_limit == 0) return false;
  return mallopt(M_ARENA_MAX, 1) == 1;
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
