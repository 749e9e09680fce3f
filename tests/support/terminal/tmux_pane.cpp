#include "support/terminal/tmux_pane.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <utility>

#include "support/files.h"

namespace {

// Runs the tmux client with `args`; its standard output goes to `out_path` ("" discards it).
// Returns the exit status, 127 when tmux can't be started.
int run_tmux(const std::vector<std::string>& args, const std::string& out_path) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_RDWR);
    const int out_fd =
        out_path.empty() ? null_fd : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null_fd, STDIN_FILENO);
    dup2(out_fd, STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
    // A known terminal type for tmux itself, and no tie to a tmux the tests may run inside.
    setenv("TERM", "xterm-256color", 1);
    unsetenv("TMUX");
    std::vector<char*> argv{const_cast<char*>("tmux")};
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp("tmux", argv.data());
    _exit(127);
  }
  int wait_status = 0;
  if (pid < 0 || waitpid(pid, &wait_status, 0) != pid) return 127;
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

// True when the process has ended: it is gone, or a zombie its parent has not reaped yet.
bool process_ended(pid_t pid) {
  if (kill(pid, 0) != 0) return errno == ESRCH;
  const std::string stat = file_content("/proc/" + std::to_string(pid) + "/stat");
  const size_t name_end = stat.rfind(')');
  return name_end != std::string::npos && stat.compare(name_end, 3, ") Z") == 0;
}

}  // namespace

bool wait_until(const std::function<bool()>& ready) {
  const auto give_up = std::chrono::steady_clock::now() + kWaitLimit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string trim_right(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string dump(const Screen& rows) {
  std::string text;
  for (size_t r = 0; r < rows.size(); ++r)
    text += std::to_string(r) + "|" + rows[r] + "\n";
  return text;
}

bool TmuxPane::available() {
  return run_tmux({"-V"}, "") == 0;
}

TmuxPane::TmuxPane(std::string dir) : dir_(std::move(dir)), socket_(dir_ + "/tmux.socket") {}

TmuxPane::~TmuxPane() {
  if (!started_) return;
  tmux({"kill-server"});
  if (pane_pid_ > 0) wait_until([&] { return process_ended(pane_pid_); });
}

bool TmuxPane::start(const std::string& command, int columns, int rows) {
  rows_ = rows;
  if (tmux({"new-session", "-d", "-s", "t", "-x", std::to_string(columns), "-y",
            std::to_string(rows), "-c", dir_, command}) != 0) {
    return false;
  }
  started_ = true;
  pane_pid_ = std::atoi(output({"display-message", "-p", "-t", "t", "#{pane_pid}"}).c_str());
  return output({"display-message", "-p", "-t", "t", "#{pane_width}x#{pane_height}"}) ==
         std::to_string(columns) + "x" + std::to_string(rows) + "\n";
}

int TmuxPane::tmux(std::vector<std::string> args, const std::string& out_path) const {
  args.insert(args.begin(), {"-S", socket_, "-f", "/dev/null"});
  return run_tmux(args, out_path);
}

std::string TmuxPane::output(const std::vector<std::string>& args) const {
  const std::string out = dir_ + "/tmux.out";
  if (tmux(args, out) != 0) return "";
  return file_content(out);
}

Screen TmuxPane::screen() const {
  std::istringstream lines(output({"capture-pane", "-p", "-t", "t"}));
  Screen rows;
  for (std::string line; std::getline(lines, line);)
    rows.push_back(trim_right(line));
  rows.resize(static_cast<size_t>(rows_));
  return rows;
}

bool TmuxPane::send_keys(const std::vector<std::string>& keys) const {
  std::vector<std::string> args{"send-keys", "-t", "t"};
  args.insert(args.end(), keys.begin(), keys.end());
  return tmux(args) == 0;
}

int TmuxPane::wait_for_row(const std::function<bool(const std::string&)>& ready,
                           Screen& last) const {
  int found = -1;
  wait_until([&] {
    last = screen();
    for (size_t r = 0; r < last.size() && found < 0; ++r) {
      if (ready(last[r])) found = static_cast<int>(r);
    }
    return found >= 0;
  });
  return found;
}
