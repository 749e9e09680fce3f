#include "harness/solver_process.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

extern char** environ;

namespace {

// The signals a child gets back at their default action: those a driver catches or ignores,
// and those a shell's job control or a terminal would otherwise leave as this process set them.
constexpr int kDefaultSignals[] = {SIGPIPE, SIGINT,  SIGQUIT, SIGTERM, SIGHUP,  SIGCHLD, SIGTSTP,
                                   SIGTTIN, SIGTTOU, SIGXFSZ, SIGALRM, SIGUSR1, SIGUSR2};

std::string failure(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

void close_fd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

// Moves a descriptor of a pipe above the standard ones (where 0-2 were closed when the process
// started, pipe2 hands them out), keeping it close-on-exec, so that the child's dup2 onto 0
// and 1 cannot overwrite one end with the other. Returns the errno of a failed move, or 0.
int above_standard(int* fd) {
  if (*fd > STDERR_FILENO) return 0;
  const int moved = fcntl(*fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (moved < 0) return errno;
  close(*fd);
  *fd = moved;
  return 0;
}

}  // namespace

SolverProcess::~SolverProcess() {
  if (running()) {
    end_group();
    reap();
  }
  close_all();
}

void SolverProcess::close_all() {
  close_fd(&input_);
  close_fd(&output_);
  close_fd(&pidfd_);
}

std::string SolverProcess::start(const std::string& command) {
  int to_child[2], from_child[2];
  if (pipe2(to_child, O_CLOEXEC) != 0) return failure("cannot make a pipe for the solver", errno);
  if (pipe2(from_child, O_CLOEXEC) != 0) {
    const int error = errno;
    close(to_child[0]);
    close(to_child[1]);
    return failure("cannot make a pipe for the solver", error);
  }
  int ends[4] = {to_child[0], to_child[1], from_child[0], from_child[1]};
  const auto give_up = [&ends](const char* what, int error) {
    for (int& fd : ends)
      close_fd(&fd);
    return failure(what, error);
  };
  for (int& fd : ends)
    if (const int error = above_standard(&fd); error != 0)
      return give_up("cannot make a pipe for the solver", error);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ends[3], STDOUT_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (const int signal : kDefaultSignals)
    sigaddset(&defaults, signal);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  char shell[] = "/bin/sh";
  char option[] = "-c";
  std::string text = command;
  char* argv[] = {shell, option, text.data(), nullptr};
  pid_t pid = -1;
  const int error = posix_spawn(&pid, shell, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return give_up("cannot start /bin/sh", error);
  pid_ = pid;
  close_fd(&ends[0]);
  close_fd(&ends[3]);
  input_ = ends[1];
  output_ = ends[2];
  fcntl(output_, F_SETFL, fcntl(output_, F_GETFL) | O_NONBLOCK);
  // Through syscall(): the C library's header of pidfd_open lacks C linkage for C++ here.
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd_ < 0) {
    const int watch_error = errno;
    end_group();
    reap();
    close_all();
    pid_ = -1;
    return failure("cannot watch the solver's process (pidfd_open)", watch_error);
  }
  return "";
}

ssize_t SolverProcess::write_input(const char* data, size_t size) {
  sigset_t pipe_only, former, pending;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &former);
  sigpending(&pending);
  // A SIGPIPE already pending came from elsewhere: it is left for its owner.
  const bool pending_before = sigismember(&pending, SIGPIPE) == 1;
  ssize_t wrote;
  do {
    wrote = write(input_, data, size);
  } while (wrote < 0 && errno == EINTR);
  const int error = errno;
  if (wrote < 0 && error == EPIPE && !pending_before) {
    // The signal of a failed write goes to the thread that wrote, where it is held back now.
    const timespec now{0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &former, nullptr);
  errno = error;
  return wrote;
}

void SolverProcess::close_input() {
  close_fd(&input_);
}

void SolverProcess::end_group() {
  if (running()) kill(-pid_, SIGKILL);
}

ProcessEnd SolverProcess::reap() {
  ProcessEnd end;
  if (!running()) return end;
  // The leader has not been reaped, so the group's id is still its own: whatever the solver
  // left running in the group goes now.
  kill(-pid_, SIGKILL);
  int status = 0;
  rusage usage{};
  while (wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  close_all();
  end.signalled = WIFSIGNALED(status);
  end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
  end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  end.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  end.max_rss_bytes = static_cast<uint64_t>(usage.ru_maxrss) * 1024;  // Linux counts in KiB
  return end;
}
