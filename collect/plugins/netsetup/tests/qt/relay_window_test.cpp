// The relay settings editor as its registration entry opens it: the
// window offscreen, a second call from this process and from another, and
// the entry's refusals before any window.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "editor_test_support.h"
#include "relays/relay_editor.h"
#include "relays/relay_plugin.h"
#include "window_test_support.h"

namespace {

using editor_test::trigger;

// Each test gets a fresh temporary work folder named in the location ini; prompts_ is read back
// for the names and texts of the boxes shown.
class RelayWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editor_test::application();
    work_ = testsupport::make_temp_dir("work");
    editor_test::write_location_ini(work_);
  }

  std::filesystem::path work_;
  editor_test::ScriptedPrompts prompts_;
};

TEST_F(RelayWindowTest, ASecondCallBringsTheOpenWindowForwardFromThisProcessAndAnother) {
  const auto run = editor_test::run_window(
      netsetup::plugin(), "netsetup", 5, 0,
      [](QWidget* window) {
        auto* volka = window->findChild<QComboBox*>("220");
        ASSERT_NE(volka, nullptr);
        EXPECT_EQ(volka->count(), 64);
        // Index 4 is the fifth of the 64 numbers, VOLKA number 5, the number the run ends with.
        EXPECT_EQ(volka->currentIndex(), 4);
        EXPECT_EQ(window->findChild<QLabel*>("610")->text(), "TAVRO notation");
        EXPECT_EQ(window->findChild<QLabel*>("310")->text(), "1");
        EXPECT_NE(window->findChild<QLineEdit*>("400"), nullptr);
      },
      "MenuSelect");
  EXPECT_TRUE(run.shown);
  EXPECT_EQ(run.second_call, editorkit::kAlreadyOpen);
  EXPECT_EQ(prompts_.names(), std::vector<std::string>{"RepeatedErrors"})
      << "mode 0 tells the user";
  EXPECT_EQ(run.brought_here, 1);
  EXPECT_EQ(run.brought_from_elsewhere, 1);
  EXPECT_EQ(run.host_exit, 0);
  EXPECT_EQ(run.host_printed, "-8\n") << "0xFFF8 from the other process";
  EXPECT_EQ(run.result, 5) << "the number left selected";

  // Closed: the next call opens a window again.
  const auto again =
      testsupport::when_shown("netsetup", [](QWidget* window) { trigger(window, "MenuExit"); });
  // With the earlier window closed, a fresh call shows the window again and returns 0 once
  // MenuExit closes it.
  EXPECT_EQ(editorkit::run_registration(netsetup::plugin(), 1, 1, nullptr), 0);
  EXPECT_TRUE(*again);
}

TEST_F(RelayWindowTest, WithoutAWorkFolderNothingOpensAndTheBoxNamesTheLocationIni) {
  // The location ini is rewritten without a work folder, so the opening fails before any editor
  // file is touched.
  editor_test::write_location_ini({});
  EXPECT_EQ(editorkit::run_registration(netsetup::plugin(), 1, 0, nullptr), 1);
  ASSERT_EQ(prompts_.names(), std::vector<std::string>{"OpeningError"});
  EXPECT_NE(prompts_.shown[0].text.find("W_TAVRO.INI"), std::string::npos)
      << prompts_.shown[0].text;
  EXPECT_NE(prompts_.shown[0].text.find("WORKFILE"), std::string::npos);
  // The work folder made in SetUp must still be empty.
  EXPECT_TRUE(std::filesystem::is_empty(work_)) << "no file made anywhere";
}

TEST_F(RelayWindowTest, TheLibraryExportsItsEntryAlone) {
  void* library =
      ::dlopen((platform::executable_path().parent_path() / "libnetsetup.so").c_str(), RTLD_NOW);
  ASSERT_NE(library, nullptr) << ::dlerror();
  EXPECT_NE(::dlsym(library, "netsetup_W_ssRegist"), nullptr);
  // The mangled name of netsetup::plugin() must not be exported; only the registration entry is.
  EXPECT_EQ(::dlsym(library, "_ZN8netsetup6pluginEv"), nullptr) << "the model stays inside";
}

}  // namespace
