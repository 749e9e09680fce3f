// A program on a real terminal for the tests: one detached pane of a tmux server of the test's
// own (its socket in the test's folder, no configuration read), typed into with send-keys and
// read back with capture-pane. The server inherits the test program's environment, and with it
// the tests' own home and tables (support/test_home.cpp).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using Screen = std::vector<std::string>;  // the pane's rows, trailing spaces trimmed

// How long any one wait for a program may take; sanitized builds start much slower.
#ifdef PUZZLES_SANITIZED
inline constexpr std::chrono::milliseconds kWaitLimit{30000};
#else
inline constexpr std::chrono::milliseconds kWaitLimit{10000};
#endif

// True once `ready` holds, checked every 20 ms; false when kWaitLimit passes first.
bool wait_until(const std::function<bool()>& ready);

// `text` quoted for sh, as one word.
std::string shell_quote(const std::string& text);

// `text` without its trailing spaces.
std::string trim_right(std::string text);

// The rows of a screen, numbered, for a failure message.
std::string dump(const Screen& rows);

class TmuxPane {
 public:
  // True when tmux can be run here at all.
  static bool available();

  // A server whose socket lies in `dir` (the test's own folder); nothing starts yet.
  explicit TmuxPane(std::string dir);
  // Ends the server, and waits for the pane's shell to end too, so that nothing still writes
  // into the folder while it is removed.
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Starts the session: one pane of `columns` x `rows` running the sh command line `command`
  // in the folder. False when tmux could not start it or the pane is not of that size.
  bool start(const std::string& command, int columns, int rows);

  // Runs the tmux client on this server with `args`, its standard output to `out_path` ("" drops
  // it). Returns its exit status, 127 when tmux cannot be started.
  int tmux(std::vector<std::string> args, const std::string& out_path = "") const;

  // The tmux client's standard output for `args` ("" when it fails).
  std::string output(const std::vector<std::string>& args) const;

  // The visible screen, `rows` rows.
  Screen screen() const;

  // Types `keys` (send-keys names: "Enter", "C-c", or text); false when tmux failed.
  bool send_keys(const std::vector<std::string>& keys) const;

  // Waits until some row of the screen satisfies `ready`; returns its index, or -1 after the
  // wait limit. `last` receives the screen last seen, for the failure message.
  int wait_for_row(const std::function<bool(const std::string&)>& ready, Screen& last) const;

  // The process id of the pane's shell, 0 before the start.
  pid_t pane_pid() const { return pane_pid_; }

 private:
  std::string dir_;
  std::string socket_;
  int rows_ = 0;
  bool started_ = false;
  pid_t pane_pid_ = 0;
};
