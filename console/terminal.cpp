#include "console/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

char stdout_buffer[16384];

int output_terminal_state = -1;  // -1 not yet looked up, else 0 or 1

// The terminal settings of a key read: saved_terminal is restored on every way out of it. The
// handlers below are installed only while a key read is under way, after saved_terminal was
// taken; key_wait_active is 1 exactly while the terminal is meant to be raw.
termios saved_terminal;
termios raw_terminal;
volatile sig_atomic_t key_wait_active = 0;

// The signals a terminal user can end the wait with, or that end the process by default.
constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
struct sigaction saved_actions[kEndingSignalCount];
struct sigaction saved_tstp_action;

void write_all(const char* text, size_t length) {
  while (length > 0) {
    const ssize_t n = write(STDOUT_FILENO, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}

// Restores the terminal, then lets the signal do what it would have done.
void on_ending_signal(int signal_number) {
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// Restores the terminal while the process is stopped and resumes the key read afterwards.
void on_stop_signal(int) {
  const int saved_errno = errno;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  std::raise(SIGTSTP);  // stops here until SIGCONT
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
  if (key_wait_active) tcsetattr(STDIN_FILENO, TCSANOW, &raw_terminal);
  errno = saved_errno;
}

// Installs the handlers for the key wait, leaving alone every signal that the process was
// started with ignored (nohup, trap '' INT): such a signal stays ignored.
void install_key_wait_handlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kEndingSignalCount; ++i) {
    sigaction(kEndingSignals[i], nullptr, &saved_actions[i]);
    if (saved_actions[i].sa_handler == SIG_IGN) continue;
    action.sa_handler = on_ending_signal;
    sigaction(kEndingSignals[i], &action, nullptr);
  }
  sigaction(SIGTSTP, nullptr, &saved_tstp_action);
  if (saved_tstp_action.sa_handler != SIG_IGN) {
    action.sa_handler = on_stop_signal;
    sigaction(SIGTSTP, &action, nullptr);
  }
}

void restore_key_wait_handlers() {
  for (int i = 0; i < kEndingSignalCount; ++i) {
    sigaction(kEndingSignals[i], &saved_actions[i], nullptr);
  }
  sigaction(SIGTSTP, &saved_tstp_action, nullptr);
}

int read_terminal_key() {
  if (tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return std::getchar();
  raw_terminal = saved_terminal;
  raw_terminal.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw_terminal.c_cc[VMIN] = 1;
  raw_terminal.c_cc[VTIME] = 0;
  install_key_wait_handlers();
  key_wait_active = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw_terminal);
  unsigned char key = 0;
  ssize_t n;
  do {
    n = read(STDIN_FILENO, &key, 1);
  } while (n < 0 && errno == EINTR);
  key_wait_active = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
  restore_key_wait_handlers();
  return n == 1 ? key : -1;
}

}  // namespace

void console_init() {
  std::setvbuf(stdout, stdout_buffer, output_is_terminal() ? _IOLBF : _IOFBF, sizeof stdout_buffer);
}

bool output_is_terminal() {
  if (output_terminal_state < 0) output_terminal_state = isatty(STDOUT_FILENO) ? 1 : 0;
  return output_terminal_state == 1;
}

void set_cursor(int row, int column) {
  std::fflush(stdout);
  if (!output_is_terminal()) return;
  char sequence[32];
  const int n = std::snprintf(sequence, sizeof sequence, "\x1b[%d;%dH", row + 1, column + 1);
  write_all(sequence, static_cast<size_t>(n));
}

void clear_screen() {
  std::fflush(stdout);
  if (!output_is_terminal()) return;
  static constexpr char kClear[] = "\x1b[H\x1b[2J";
  write_all(kClear, sizeof kClear - 1);
}

void write_direct(const char* text, size_t length) {
  std::fflush(stdout);
  write_all(text, length);
}

int read_key() {
  std::fflush(stdout);
  if (isatty(STDIN_FILENO)) return read_terminal_key();
  return std::getchar();
}
