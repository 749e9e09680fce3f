#include "console/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "batch/replace_file.h"

namespace {

char stdout_buffer[16384];

int output_terminal_state = -1;  // -1 not yet looked up, else 0 or 1

// The terminal settings of the quiet stretch and of the key read. saved_terminal is taken when
// the first of them begins and restored on every way out of the key read, and by every handler
// below; the handlers are installed only while terminal_mode is not kNormal, after
// saved_terminal was taken. terminal_mode says which settings the program means the terminal
// to have, so that a handler can put them back after the process was stopped and continued.
enum TerminalMode : int { kNormal, kQuiet, kRaw };
termios saved_terminal;
termios quiet_terminal;  // echo off, lines still edited by the terminal
termios raw_terminal;    // echo off, one key at a time
volatile sig_atomic_t terminal_mode = kNormal;
bool exit_restore_registered = false;

// The signals a terminal user can end the program with, or that end the process by default.
constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
struct sigaction saved_actions[kEndingSignalCount];
struct sigaction saved_tstp_action;
struct sigaction saved_cont_action;

// Every byte to standard output; a failure is ignored, as for every screen write.
void write_all(const char* text, size_t length) {
  static_cast<void>(write_fully(STDOUT_FILENO, text, length));
}

// Puts back the settings terminal_mode asks for. Only a process in the terminal's foreground
// sets them: from the background tcsetattr would stop it again (SIGTTOU), and the next fg
// brings it here anyway.
void apply_terminal_mode() {
  const int mode = terminal_mode;
  if (mode == kNormal || tcgetpgrp(STDIN_FILENO) != getpgrp()) return;
  tcsetattr(STDIN_FILENO, TCSANOW, mode == kRaw ? &raw_terminal : &quiet_terminal);
}

// Restores the terminal, then lets the signal do what it would have done.
void on_ending_signal(int signal_number) {
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// Restores the terminal while the process is stopped; on_continue puts the program's settings
// back when it is continued.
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
  apply_terminal_mode();
  errno = saved_errno;
}

// Every continue, after Ctrl-Z or after a SIGSTOP that no handler sees, finds the terminal as
// the shell left it (often line mode with echo); the program's settings go back on.
void on_continue(int) {
  const int saved_errno = errno;
  apply_terminal_mode();
  errno = saved_errno;
}

// Installs the handlers, leaving alone every ending signal and SIGTSTP that the process was
// started with ignored (nohup, trap '' INT): such a signal stays ignored.
void install_terminal_handlers() {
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
  action.sa_handler = on_continue;
  sigaction(SIGCONT, &action, &saved_cont_action);
}

void restore_terminal_handlers() {
  for (int i = 0; i < kEndingSignalCount; ++i) {
    sigaction(kEndingSignals[i], &saved_actions[i], nullptr);
  }
  sigaction(SIGTSTP, &saved_tstp_action, nullptr);
  sigaction(SIGCONT, &saved_cont_action, nullptr);
}

// Takes the terminal's settings and installs the handlers, unless that was done already.
// Returns false when standard input's terminal settings cannot be read.
bool enter_terminal_modes() {
  if (terminal_mode != kNormal) return true;
  if (tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return false;
  quiet_terminal = saved_terminal;
  quiet_terminal.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
  raw_terminal = quiet_terminal;
  raw_terminal.c_lflag &= static_cast<tcflag_t>(~ICANON);
  raw_terminal.c_cc[VMIN] = 1;
  raw_terminal.c_cc[VTIME] = 0;
  install_terminal_handlers();
  return true;
}

void leave_terminal_modes() {
  if (terminal_mode == kNormal) return;
  terminal_mode = kNormal;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
  restore_terminal_handlers();
}

int read_terminal_key() {
  if (!enter_terminal_modes()) return std::getchar();
  terminal_mode = kRaw;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw_terminal);
  // A key can send several bytes (an arrow, a function key). They arrive together, so one read
  // takes them all; whatever is still pending is discarded below, so none of it reaches the
  // shell after the program.
  unsigned char keys[32];
  ssize_t n;
  do {
    n = read(STDIN_FILENO, keys, sizeof keys);
  } while (n < 0 && errno == EINTR);
  tcflush(STDIN_FILENO, TCIFLUSH);
  leave_terminal_modes();
  return n >= 1 ? keys[0] : -1;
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

void quiet_terminal_input() {
  if (!isatty(STDIN_FILENO) || terminal_mode != kNormal) return;
  if (!enter_terminal_modes()) return;
  if (!exit_restore_registered) {
    // Any exit() before the key wait ends (an internal error) still hands the terminal back.
    exit_restore_registered = std::atexit(leave_terminal_modes) == 0;
  }
  terminal_mode = kQuiet;
  tcsetattr(STDIN_FILENO, TCSANOW, &quiet_terminal);
}

namespace {

char small_terminal_warning[160];

// At exit: the warning again, below the screen, which drew over the first one.
void repeat_small_terminal_warning() {
  std::fflush(stdout);
  if (isatty(STDERR_FILENO) == 1) std::fputs("\n", stderr);  // the screen's last line is open
  std::fputs(small_terminal_warning, stderr);
}

}  // namespace

void warn_if_terminal_smaller(int columns, int rows) {
  if (!output_is_terminal()) return;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return;
  if (size.ws_col >= columns && size.ws_row >= rows) return;
  std::snprintf(small_terminal_warning, sizeof small_terminal_warning,
                "puzzles: the terminal is %dx%d; the screen needs %dx%d and will come out "
                "garbled\n",
                size.ws_col, size.ws_row, columns, rows);
  std::fputs(small_terminal_warning, stderr);
  std::atexit(repeat_small_terminal_warning);
}
