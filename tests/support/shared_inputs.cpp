#include "support/shared_inputs.h"

#include <stdlib.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "support/files.h"
#include "tables/pattern_source.h"

const std::string& test_table_dir() {
  static const std::string dir = [] {
    const char* shared = std::getenv("PUZZLES_TEST_TABLE_DIR");
    return shared != nullptr ? std::string(shared) : new_temp_dir();
  }();
  return dir;
}

const PatternTables& tables_of(PatternSplit split) {
  static std::unique_ptr<const PatternTables> made[3];
  std::unique_ptr<const PatternTables>& tables = made[static_cast<int>(split)];
  if (tables == nullptr) {
    TableRequest request;
    request.split = split;
    request.dir = test_table_dir();
    request.threads = 4;
    request.program = "tests";
    tables = obtain_pattern_tables(request);
  }
  return *tables;
}

const std::vector<KorfInstance>& korf_instances() {
  static const std::vector<KorfInstance> instances = [] {
    std::vector<KorfInstance> list;
    std::ifstream in(std::string(PUZZLES_TEST_DATA_DIR) + "/korf100.txt");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      KorfInstance k;
      fields >> k.number >> k.board >> k.length;
      list.push_back(k);
    }
    return list;
  }();
  return instances;
}
