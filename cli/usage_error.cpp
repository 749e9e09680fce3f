#include "cli/usage_error.h"

#include <algorithm>
#include <cstdio>

#include "engine/exit_status.h"

int usage_error(const char* program, const std::string& reason) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program, reason.c_str(), program);
  return kExitUsage;
}

namespace {

// The optimal string alignment distance: insertions, deletions, substitutions and swaps of two
// neighbours, each one edit.
size_t edit_distance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i)
    d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j)
    d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::string closest_option(const std::string& typed, const std::vector<std::string>& known) {
  const std::string name = typed.substr(0, typed.find('='));
  std::string best;
  size_t best_distance = 0;
  for (const std::string& option : known) {
    const size_t distance = edit_distance(name, option);
    // A short option is one letter: any other letter is as near, so none is suggested.
    if (option.size() <= 2 || name.size() <= 2) continue;
    const size_t allowed = option.size() <= 5 ? 1 : 2;
    if (distance <= allowed && (best.empty() || distance < best_distance)) {
      best = option;
      best_distance = distance;
    }
  }
  return best;
}

std::string leftover_reason(const std::vector<std::string>& left,
                            const std::vector<std::string>& known) {
  bool options_ended = false;  // after "--" every argument is a plain one
  for (const std::string& arg : left) {
    if (arg == "--" && !options_ended) {
      options_ended = true;
      continue;
    }
    if (!options_ended && arg.size() > 1 && arg[0] == '-') {
      std::string reason = "unknown option '" + arg.substr(0, arg.find('=')) + "'";
      const std::string close = closest_option(arg, known);
      if (!close.empty()) reason += "; did you mean '" + close + "'?";
      return reason;
    }
    return "unexpected argument '" + arg + "'";
  }
  return "";
}

std::string parse_error_reason(const CLI::ParseError& error) {
  // CLI11 starts the text of these errors with the option's name and a colon.
  const std::string text = error.what();
  const std::string name = text.substr(0, text.find(':'));
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr && name.rfind("-", 0) == 0) {
    if (text.find("missing") != std::string::npos) return "option '" + name + "' needs a value";
    if (text.find("At Most") != std::string::npos) return "option '" + name + "' given twice";
  }
  // Every option that CLI11 converts itself is a flag: its error is a value it cannot take.
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
    static constexpr char kHead[] = "Could not convert: ";
    std::string flag = text.rfind(kHead, 0) == 0 ? text.substr(sizeof kHead - 1) : name;
    flag = flag.substr(0, flag.find_first_of(" :="));
    if (flag.rfind("-", 0) == 0) return "option '" + flag + "' takes no value";
  }
  return "bad command line";
}
