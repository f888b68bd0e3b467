// Process ids for the tests of what writers no longer running left beside
// a file: one of a process that has ended, one of a process that runs while
// this object lives, and this process's own.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "testsupport/child.h"

namespace platform_test {

class WriterPids {
 public:
  WriterPids()
      : ended_([] { return 0; }),
        running_([this] { return go_.receive(60000) ? 0 : 1; }),
        dead(std::to_string(ended_.pid())),
        live(std::to_string(running_.pid())),
        own(std::to_string(platform::current_pid())) {
    ended_.wait();
  }
  ~WriterPids() {
    go_.send();
    running_.wait();
  }
  WriterPids(const WriterPids&) = delete;
  WriterPids& operator=(const WriterPids&) = delete;

 private:
  testsupport::Pipe go_;
  testsupport::Child ended_;
  testsupport::Child running_;

 public:
  const std::string dead;
  const std::string live;
  const std::string own;
};

// The names in `dir`, sorted.
inline std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace platform_test
