#include "vask/solve_watch.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <system_error>

#include "progress/status_line.h"

namespace {

std::atomic<bool> interrupt_seen{false};
static_assert(std::atomic<bool>::is_always_lock_free);
struct sigaction former_action;

void on_interrupt(int) {
  interrupt_seen.store(true);
}

}  // namespace

SolveWatch::SolveWatch(bool show, const char* program) : program_(program) {
  limits_.progress = &progress_;
  // An interrupt the process ignores (a background job, nohup) stays ignored.
  sigaction(SIGINT, nullptr, &former_action);
  if (former_action.sa_handler != SIG_IGN) {
    limits_.cancel = &interrupt_seen;
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
  }
  if (!show || !isatty(STDERR_FILENO)) return;
  try {
    thread_ = std::thread([this] { show_progress(); });
  } catch (const std::system_error&) {
  }
}

SolveWatch::~SolveWatch() {
  done_.store(true);
  if (thread_.joinable()) {
    thread_.join();
    status_line_erase();
  }
  if (former_action.sa_handler != SIG_IGN) sigaction(SIGINT, &former_action, nullptr);
}

bool SolveWatch::interrupted() const {
  return interrupt_seen.load();
}

void SolveWatch::show_progress() {
  const auto start = std::chrono::steady_clock::now();
  int ticks = 0;
  while (!done_.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (++ticks % 10 != 0) continue;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char line[120];
    std::snprintf(line, sizeof line, "%s: bound %d, %.1f M nodes, %.1f s", program_,
                  progress_.bound.load(), static_cast<double>(progress_.nodes.load()) / 1e6,
                  seconds);
    status_line_draw(line);
  }
}

void end_by_interrupt(const char* program, int bound, uint64_t nodes) {
  std::fprintf(stderr, "%s: interrupted at bound %d after %llu nodes\n", program, bound,
               static_cast<unsigned long long>(nodes));
  std::fflush(stdout);
  std::signal(SIGINT, SIG_DFL);
  raise(SIGINT);
  _exit(130);  // not reached unless SIGINT is blocked
}
