#include "support/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& input, const RunOptions& options) {
  // Output goes to files, input comes from a file: no pipe can fill up and stall either side.
  const std::string scratch = new_temp_dir();
  const std::string in_path = options.input_path.empty() ? scratch + "/stdin" : options.input_path;
  const std::string out_path = scratch + "/stdout";
  const std::string err_path = scratch + "/stderr";
  if (options.input_path.empty()) {
    std::FILE* f = std::fopen(in_path.c_str(), "wb");
    std::fwrite(input.data(), 1, input.size(), f);
    std::fclose(f);
  }
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(in_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    for (const int fd : options.closed)
      close(fd);
    if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) _exit(126);
    if (options.data_limit_bytes != 0) {
      const rlimit limit{options.data_limit_bytes, options.data_limit_bytes};
      if (setrlimit(RLIMIT_DATA, &limit) != 0) _exit(126);
    }
    if (options.address_limit_bytes != 0) {
      const rlimit limit{options.address_limit_bytes, options.address_limit_bytes};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    if (options.file_size_limit_bytes != 0) {
      const rlimit limit{options.file_size_limit_bytes, options.file_size_limit_bytes};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    for (const std::string& setting : options.environment) {
      const size_t equals = setting.find('=');
      if (equals == std::string::npos)
        unsetenv(setting.c_str());
      else
        setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int wait_status = 0;
  rusage usage{};
  wait4(pid, &wait_status, 0, &usage);
  ProgramRun run;
  run.wall_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  run.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.out = file_content(out_path);
  run.err = file_content(err_path);
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  return run;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::vector<std::string> batch_records(const std::string& content) {
  std::vector<std::string> records;
  size_t at = 0;
  while ((at = content.find("\r\n", at)) != std::string::npos) {
    at += 2;
    const size_t end = content.find("\r\n", at);
    records.push_back(content.substr(at, end == std::string::npos ? end : end - at));
  }
  return records;
}

std::string read_until(int fd, const std::string& text) {
  std::string got;
  char buffer[4096];
  while (text.empty() || got.find(text) == std::string::npos) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 120000) <= 0) break;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

long cpu_ticks(pid_t pid) {
  std::string stat = file_content("/proc/" + std::to_string(pid) + "/stat");
  const size_t end = stat.rfind(')');
  if (end == std::string::npos) return 0;
  std::istringstream fields(stat.substr(end + 2));
  std::string field;
  for (int i = 3; i <= 14 && fields >> field; ++i) {
  }
  return std::atol(field.c_str());
}
