// plugineditor's command line, and its refusals before any editor runs.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <sstream>

#include "host.h"
#include "platform/folders.h"

namespace {

using plugineditor::parse_arguments;

// Each case has the arguments, whether they are taken, and the number and mode expected. A slash,
// "..", a space, a word in place of a number, a value over 16 bits and a fourth argument are all
// refused, and each refusal must write something to err.
TEST(PluginEditorHostTest, ArgumentsNameALibraryOfTheInstallFolderAndTwoNumbers) {
  struct Case {
    std::vector<std::string> args;
    bool accepted;
    std::int16_t number;
    std::int16_t mode;
  };
  const Case cases[] = {
      {{"netsetup"}, true, 1, 1},
      {{"msgop", "7"}, true, 7, 1},
      {{"filemaster", "600", "0"}, true, 600, 0},
      {{"formulaop", "-3", "2"}, true, -3, 2},
      {{}, false, 0, 0},
      {{"--help"}, false, 0, 0},
      {{"../netsetup"}, false, 0, 0},
      {{"/tmp/x"}, false, 0, 0},
      {{"net setup"}, false, 0, 0},
      {{"netsetup", "x"}, false, 0, 0},
      {{"netsetup", "40000"}, false, 0, 0},
      {{"netsetup", "1", "1", "1"}, false, 0, 0},
  };
  for (const Case& c : cases) {
    std::ostringstream err;
    const auto call = parse_arguments(c.args, err);
    EXPECT_EQ(call.has_value(), c.accepted) << (c.args.empty() ? "" : c.args[0]);
    if (call) {
      EXPECT_EQ(call->library, c.args[0]);
      EXPECT_EQ(call->number, c.number);
      EXPECT_EQ(call->mode, c.mode);
    } else {
      EXPECT_FALSE(err.str().empty());
    }
  }
}

// One name has no library file, the other is expected to load but lack the entry; either way run
// returns kExitNotLoaded, prints nothing on out and names the library on err.
TEST(PluginEditorHostTest, ALibraryThatIsNotThereOrHasNoEntryIsSaidSo) {
  for (const char* library : {"nosuchlibrary", "filelock"}) {
    std::ostringstream out, err;
    EXPECT_EQ(plugineditor::run({library, 1, 1}, out, err), plugineditor::kExitNotLoaded)
        << library;
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find(library), std::string::npos) << err.str();
  }
}

// Loads each editor library from the test executable's folder and checks that its
// <library>_W_ssRegist symbol exists.
TEST(PluginEditorHostTest, EachEditorLibraryOffersItsEntry) {
  for (const std::string library : {"filemaster", "formulaop", "netsetup", "msgop"}) {
    const auto path = platform::executable_path().parent_path() / ("lib" + library + ".so");
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    EXPECT_NE(::dlsym(handle, (library + "_W_ssRegist").c_str()), nullptr) << library;
    ::dlclose(handle);
  }
}

}  // namespace
