/*
 * Turns a stop signal or a request into a flag and a byte in a pipe. The byte is not read here, so
 * the read end stays readable for every waiting run. The state is file-wide because a signal
 * handler receives no object. The constructor makes the pipe before it installs the handlers, and
 * the destructor restores the old actions before it closes the pipe, so a handler does not write
 * to a closed descriptor.
 */
#include "harness/bench_stop.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <system_error>

namespace {

// The signals that stop a bench, and what each did before.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction former_actions[std::size(kStopSignals)];
struct sigaction former_pipe;

int stop_pipe[2] = {-1, -1};
std::atomic<bool> stop_requested{false};
std::atomic<int> stop_signal{0};
// A handler may interrupt any thread, so its atomics must not rest on a lock.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void signal_stop() {
  stop_requested.store(true);
  // The write can change errno under the code that the signal interrupted.
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t wrote = write(stop_pipe[1], &byte, 1);  // full: already readable
  errno = saved;
}

void on_signal(int signal) {
  int none = 0;
  // Succeeds only while the value is 0, so SIGINT followed by SIGTERM leaves SIGINT.
  stop_signal.compare_exchange_strong(none, signal);
  signal_stop();
}

}  // namespace

BenchStop::BenchStop() {
  // Non-blocking, so that a full pipe cannot hang the handler.
  if (pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::system_error(errno, std::generic_category(), "cannot make the stop pipe");
  stop_requested.store(false);
  stop_signal.store(0);
  for (size_t k = 0; k < std::size(kStopSignals); ++k) {
    sigaction(kStopSignals[k], nullptr, &former_actions[k]);
    if (former_actions[k].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(kStopSignals[k], &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &former_pipe);
}

BenchStop::~BenchStop() {
  for (size_t k = 0; k < std::size(kStopSignals); ++k)
    if (former_actions[k].sa_handler != SIG_IGN)
      sigaction(kStopSignals[k], &former_actions[k], nullptr);
  sigaction(SIGPIPE, &former_pipe, nullptr);
  close(stop_pipe[0]);
  close(stop_pipe[1]);
  stop_pipe[0] = stop_pipe[1] = -1;
}

int BenchStop::fd() const {
  return stop_pipe[0];
}

void BenchStop::request() {
  signal_stop();
}

bool BenchStop::requested() const {
  return stop_requested.load();
}

int BenchStop::signal() const {
  return stop_signal.load();
}
