// Whole-file replaces: what a writer killed before its rename leaves goes
// with the next write of that file, and only that.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/process.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;
namespace atomic_file = platform::atomic_file;

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicFile, TemporariesOfWritersNoLongerRunningGoWithTheNextWrite) {
  testsupport::Child ended([] { return 0; });
  ASSERT_EQ(ended.wait(), 0);
  const std::string dead = std::to_string(ended.pid());
  testsupport::Pipe go;
  testsupport::Child running([&] { return go.receive(60000) ? 0 : 1; });
  const std::string live = std::to_string(running.pid());
  const std::string own = std::to_string(platform::current_pid());

  const struct {
    std::string name;
    bool stays;
  } cases[] = {
      {".W_USRFFL.PLC.tmp" + dead + ".0", false},
      {".W_USRFFL.PLC.tmp" + dead + ".17", false},
      {".W_USRFFL.PLC.tmp" + live + ".0", true},   // a writer at work
      {".W_USRFFL.PLC.tmp" + own + ".3", true},    // this process's own
      {".W_USRFFL.CMT.tmp" + dead + ".0", true},   // another file's: its own write removes it
      {"W_USRFFL.PLC.tmp" + dead + ".0", true},    // not a name the writer gives
      {".W_USRFFL.PLC.tmp" + dead + ".x", true},
      {".W_USRFFL.PLC.tmp" + dead, true},
      {".W_USRFFL.PLC.tmp.0", true},
  };
  for (const bool by_write : {true, false}) {
    SCOPED_TRACE(by_write ? "replace" : "remove_stale_temporaries");
    const fs::path dir = testsupport::make_temp_dir("stale");
    testsupport::write_file(dir / "W_USRFFL.PLC", "old");
    std::vector<std::string> expected{"W_USRFFL.PLC"};
    for (const auto& c : cases) {
      testsupport::write_file(dir / c.name, "half a file");
      if (c.stays) expected.push_back(c.name);
    }
    std::sort(expected.begin(), expected.end());
    if (by_write) {
      ASSERT_TRUE(atomic_file::replace(dir / "W_USRFFL.PLC", "new"));
      EXPECT_EQ(testsupport::read_file(dir / "W_USRFFL.PLC"), "new");
    } else {
      atomic_file::remove_stale_temporaries(dir / "W_USRFFL.PLC");
      EXPECT_EQ(testsupport::read_file(dir / "W_USRFFL.PLC"), "old");
    }
    EXPECT_EQ(names_in(dir), expected);
  }
  go.send();
  EXPECT_EQ(running.wait(), 0);
}

// A linked settings file is written where it really lies: so are its
// temporaries, and there they are found.
TEST(AtomicFile, TemporariesBesideALinkedFileGoToo) {
  testsupport::Child ended([] { return 0; });
  ASSERT_EQ(ended.wait(), 0);
  const fs::path real = testsupport::make_temp_dir("real");
  const fs::path linked = testsupport::make_temp_dir("linked");
  testsupport::write_file(real / "W_RELAY.PLC", "old");
  fs::create_symlink(real / "W_RELAY.PLC", linked / "W_RELAY.PLC");
  const std::string stale = ".W_RELAY.PLC.tmp" + std::to_string(ended.pid()) + ".0";
  testsupport::write_file(real / stale, "half");
  ASSERT_TRUE(atomic_file::replace(linked / "W_RELAY.PLC", "new"));
  EXPECT_EQ(names_in(real), std::vector<std::string>{"W_RELAY.PLC"});
  EXPECT_EQ(testsupport::read_file(real / "W_RELAY.PLC"), "new");
}

}  // namespace
