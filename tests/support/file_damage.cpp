#include "support/file_damage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "support/files.h"

const std::vector<FileDamage>& common_file_damages() {
  static const std::vector<FileDamage> damages = {
      {"CellFlipped", [](const std::string& p,
                         const std::string&) { ASSERT_TRUE(patch_file(p, 64 + 4000, "\x5a")); }},
      {"Truncated", [](const std::string& p,
                       const std::string&) { ASSERT_EQ(truncate(p.c_str(), 64 + 99), 0); }},
      {"Empty",
       [](const std::string& p, const std::string&) { ASSERT_EQ(truncate(p.c_str(), 0), 0); }},
      {"OtherVersion",
       [](const std::string& p, const std::string&) {
         ASSERT_TRUE(patch_file(p, 8, std::string("\x07\0\0\0", 4)));
       }},
      {"Fifo",
       [](const std::string& p, const std::string&) {
         ASSERT_EQ(std::remove(p.c_str()), 0);
         ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
       }},
      {"LinkToADevice",
       [](const std::string& p, const std::string&) {
         ASSERT_EQ(std::remove(p.c_str()), 0);
         ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0);
       }},
  };
  return damages;
}

std::vector<FileDamage> file_damages_with(const std::vector<FileDamage>& own) {
  std::vector<FileDamage> all = common_file_damages();
  all.insert(all.end(), own.begin(), own.end());
  return all;
}
