// Whole-file replaces: what a writer killed before its rename leaves goes
// with the next write of that file, and only that; a writer waits for
// another program's write for a bounded time, off a window's thread when
// that thread has a presenter, and may give the wait up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/lock_wait.h"
#include "platform/process.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "testsupport/lock_holder.h"
#include "testsupport/lock_wait_presenter.h"
#include "testsupport/wait.h"
#include "writer_pids.h"

namespace {

using testsupport::PlayedPresenter;

namespace fs = std::filesystem;
namespace atomic_file = platform::atomic_file;

using testsupport::names_in;

TEST(AtomicFile, TemporariesOfWritersNoLongerRunningGoWithTheNextWrite) {
  // Going by the cases below, these are the pids of an ended process, a running one and this
  // process, as text.
  const platform_test::WriterPids pids;
  const std::string& dead = pids.dead;
  const std::string& live = pids.live;
  const std::string& own = pids.own;

  // Each entry pairs a left-over name with whether it must remain. Only a dot, the target's name,
  // .tmp, a dead writer's pid, a dot and a number goes. A live or own pid, another target's name,
  // a missing dot, a non-number counter, or a missing pid or counter stays.
  const platform_test::LeftFile cases[] = {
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
  // A replace and the explicit sweep must remove the same set, and only the sweep leaves the old
  // content in place.
  for (const bool by_write : {true, false}) {
    SCOPED_TRACE(by_write ? "replace" : "remove_stale_temporaries");
    const fs::path dir = testsupport::make_temp_dir("stale");
    testsupport::write_file(dir / "W_USRFFL.PLC", "old");
    const std::vector<std::string> expected = platform_test::write_left_files(dir, cases, {"W_USRFFL.PLC"});
    if (by_write) {
      ASSERT_TRUE(atomic_file::replace(dir / "W_USRFFL.PLC", "new"));
      EXPECT_EQ(testsupport::read_file(dir / "W_USRFFL.PLC"), "new");
    } else {
      atomic_file::remove_stale_temporaries(dir / "W_USRFFL.PLC");
      EXPECT_EQ(testsupport::read_file(dir / "W_USRFFL.PLC"), "old");
    }
    EXPECT_EQ(names_in(dir), expected);
  }
}

// A linked settings file is written where it really lies: so are its
// temporaries, and there they are found.
TEST(AtomicFile, TemporariesBesideALinkedFileGoToo) {
  // A child that exits at once supplies the pid of a process no longer running, for the stale
  // temporary's name.
  testsupport::Child ended([] { return 0; });
  ASSERT_EQ(ended.wait(), 0);
  const fs::path real = testsupport::make_temp_dir("real");
  const fs::path linked = testsupport::make_temp_dir("linked");
  testsupport::write_file(real / "W_RELAY.PLC", "old");
  // The settings file is reached through a symlink, and the stale temporary lies beside the link's
  // target, not beside the link.
  fs::create_symlink(real / "W_RELAY.PLC", linked / "W_RELAY.PLC");
  const std::string stale = ".W_RELAY.PLC.tmp" + std::to_string(ended.pid()) + ".0";
  testsupport::write_file(real / stale, "half");
  ASSERT_TRUE(atomic_file::replace(linked / "W_RELAY.PLC", "new"));
  // The real folder holds nothing but the target, and the target holds the new text, so the write
  // and the sweep both happened where the file really lies.
  EXPECT_EQ(names_in(real), std::vector<std::string>{"W_RELAY.PLC"});
  EXPECT_EQ(testsupport::read_file(real / "W_RELAY.PLC"), "new");
}

// Builds an update callback that ignores the current content and asks for text to be written. It
// records in changed that it ran, which lets a test tell whether update ever reached it. changed
// is captured by reference and must outlive the call.
atomic_file::Change write_text(const std::string& text, bool& changed) {
  return [&changed, text](const std::optional<std::string>&) {
    changed = true;
    return platform::Result<std::optional<std::string>>(std::optional<std::string>(text));
  };
}

TEST(AtomicFile, AWriterWaitsElsewhereWhileItsThreadShowsTheWaitAndMayGiveItUp) {
  // Runs twice: the presenter either cancels the wait or lets the other writer go, so the wait
  // ends by itself.
  for (const bool give_up : {true, false}) {
    SCOPED_TRACE(give_up ? "given up" : "the other writer goes on");
    const fs::path dir = testsupport::make_temp_dir("turns");
    const fs::path file = dir / "W_Sound.plc";
    testsupport::write_file(file, "old");
    // other holds the file as a writer would, so update has to wait for it.
    testsupport::LockHolder other(testsupport::updating(file));
    ASSERT_TRUE(other.holding());
    // The callback runs when the wait is shown, and each branch ends update's wait.
    PlayedPresenter presenter([&](platform::LockWait& wait) {
      if (give_up) {
        wait.cancel();
      } else {
        other.let_go();
      }
    });
    bool changed = false;
    platform::Status written;
    {
      // While the scope lives, update shows its wait through presenter.
      platform::LockWaitScope scope(&presenter);
      written = atomic_file::update(file, write_text("new", changed));
    }
    // The wait was shown once, under the file's base name, while still waiting, and its end was
    // reported.
    EXPECT_EQ(presenter.shown, std::vector<std::string>{"W_Sound.plc"});
    EXPECT_TRUE(presenter.waiting_when_shown);
    EXPECT_TRUE(presenter.ended);
    if (give_up) {
      ASSERT_FALSE(written);
      // A cancelled wait fails with ECANCELED before the callback runs, so the old content stays.
      EXPECT_EQ(written.error().code, ECANCELED);
      EXPECT_FALSE(changed);
      EXPECT_EQ(testsupport::read_file(file), "old");
      // Only in this branch does the other writer still need releasing.
      other.let_go();
    } else {
      EXPECT_TRUE(written) << written.error().message;
      EXPECT_EQ(testsupport::read_file(file), "new");
    }
    // In both runs the other writer finishes with exit code 0.
    EXPECT_EQ(other.ended(), 0);
  }
}

TEST(AtomicFile, AWriterWaitsForAnotherAtMostItsTimeAndWritesNothingThen) {
  const fs::path dir = testsupport::make_temp_dir("turns");
  const fs::path file = dir / "TAVRO.INI";
  testsupport::write_file(file, "old");
  testsupport::LockHolder other(testsupport::updating(file));
  ASSERT_TRUE(other.holding());
  bool changed = false;
  // With a 100 ms limit and the other writer holding on, update gives up with ETIMEDOUT and never
  // calls the callback.
  const platform::Status written = atomic_file::update(file, write_text("new", changed), 100);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, ETIMEDOUT);
  EXPECT_FALSE(changed);
  other.let_go();
  EXPECT_EQ(other.ended(), 0);
  // Once the other writer has let go, the same call with the same limit succeeds.
  EXPECT_TRUE(atomic_file::update(file, write_text("new", changed), 100));
  EXPECT_EQ(testsupport::read_file(file), "new");
}

}  // namespace
