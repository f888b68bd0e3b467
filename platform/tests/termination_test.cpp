// Work copies a signal removes: the files of the process that the signal
// ends, never those of another process, and never a file let go of.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/termination.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;

// For each signal a fresh directory gets four files; the child registers three for removal, lets
// one of them go again, then blocks in pause until the signal arrives.
TEST(RemoveOnTermination, TheEndingSignalRemovesTheHeldFilesAndEndsTheProcess) {
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(number);
    const fs::path dir = testsupport::make_temp_dir("copies");
    for (const char* name : {"W_USRFFL.$P$", "W_USRFFL.$C$", "W_RELAY.$P$", "user.txt"}) {
      testsupport::write_file(dir / name, "x");
    }
    testsupport::Pipe ready;
    testsupport::Child editor([&] {
      if (!platform::remove_on_termination(dir / "W_USRFFL.$C$") ||
          !platform::remove_on_termination(dir / "W_USRFFL.$P$") ||
          !platform::remove_on_termination(dir / "W_RELAY.$P$")) {
        return 1;
      }
      platform::keep_on_termination(dir / "W_RELAY.$P$");  // let go of: it stays
      ready.send();
      for (;;) ::pause();
    });
    ASSERT_TRUE(ready.receive(30000));
    ::kill(editor.pid(), number);
    // The removal must not keep the process alive: wait must report death by the signal itself, as
    // 128 plus its number.
    EXPECT_EQ(editor.wait(), 128 + number);
    EXPECT_FALSE(fs::exists(dir / "W_USRFFL.$P$"));
    EXPECT_FALSE(fs::exists(dir / "W_USRFFL.$C$"));
    EXPECT_TRUE(fs::exists(dir / "W_RELAY.$P$"));
    // A file never registered is left alone.
    EXPECT_TRUE(fs::exists(dir / "user.txt"));
  }
}

TEST(RemoveOnTermination, AForkedChildEndedBySignalLeavesItsParentsFiles) {
  const fs::path dir = testsupport::make_temp_dir("copies");
  testsupport::write_file(dir / "W_WRDMSG.$P$", "x");
  // Registered in the parent before the child is forked; the child's death by signal must not
  // remove the parent's file.
  ASSERT_TRUE(platform::remove_on_termination(dir / "W_WRDMSG.$P$"));
  testsupport::Pipe ready;
  testsupport::Child child([&]() -> int {
    ready.send();
    for (;;) ::pause();
  });
  ASSERT_TRUE(ready.receive(30000));
  ::kill(child.pid(), SIGTERM);
  EXPECT_EQ(child.wait(), 128 + SIGTERM);
  EXPECT_TRUE(fs::exists(dir / "W_WRDMSG.$P$"));
  // Drops the registration so a later signal to the test process does not remove this file.
  platform::keep_on_termination(dir / "W_WRDMSG.$P$");
}

}  // namespace
