// For the tests of what writers no longer running left beside a file:
// process ids (one of a process that has ended, one of a process that runs
// while the object lives, and this process's own) and the files left.
#pragma once

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/process.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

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

// A file a writer may have left, and whether the clean-up must keep it.
struct LeftFile {
  std::string name;
  bool stays;
};

// Writes each file into `dir`; the names that must stay, with `kept`
// besides, sorted.
inline std::vector<std::string> write_left_files(const std::filesystem::path& dir,
                                                 std::span<const LeftFile> files,
                                                 std::vector<std::string> kept = {}) {
  for (const LeftFile& file : files) {
    testsupport::write_file(dir / file.name, "half a file");
    if (file.stays) kept.push_back(file.name);
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

}  // namespace platform_test
