// What prefedit's tests share: a program folder of their own (the
// commsetup stand-in, a program "tavro", the stand-in unitreg when asked),
// a work folder made by the fixture writer, and a session.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor_testing.h"
#include "editorshared/session.h"
#include "mkwork/work_folder.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "records/prefedit_texts.h"
#include "testsupport/environment.h"
#include "windows/environ_model.h"

namespace prefedit_test {

inline std::string cp932(const char* utf8) { return platform::utf8_to_cp932(utf8).value(); }

class PrefeditFixture : public testing::Test {
 protected:
  void SetUp() override {
    layout_.program_folder = editorshared_test::make_program_folder({});
    std::filesystem::create_symlink(std::filesystem::path(PREFEDIT_STAND_INS) / "libcommsetup.so",
                                    layout_.program_folder / "libcommsetup.so");
    testsupport::write_file(layout_.program_folder / "tavro", "");
    layout_.work_folder = testsupport::make_temp_dir("work");
    // write_all returns an empty string on success, so any text it returns is its error.
    ASSERT_EQ(mkwork::write_all(layout_), "");
    log_ = testsupport::make_temp_dir("log") / "dialogs.log";
    setenv("PREFEDIT_TEST_LOG", log_.c_str(), 1);
    unsetenv("PREFEDIT_TEST_ANSWER");
    unsetenv("PREFEDIT_TEST_KIND");
    unsetenv("PREFEDIT_TEST_PORT");
  }

  // A stand-in program of the program folder that writes its arguments,
  // one a line, to <name>.args in `folder`.
  std::filesystem::path stand_in_program(const std::string& name) {
    const std::filesystem::path args = layout_.work_folder / (name + ".args");
    const std::filesystem::path program = layout_.program_folder / name;
    // The script writes a .tmp file and renames it, so a poller sees the .args file only once it
    // is complete.
    testsupport::write_file(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + args.string() +
                                         ".tmp\nmv " + args.string() + ".tmp " + args.string() +
                                         "\n");
    // owner_all makes the script executable for the test's user.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    return args;
  }

  // A negative kind or port unsets that variable, so a reply without them cannot inherit values
  // from an earlier call.
  static void answer(int result, int kind = -1, int port = -1) {
    setenv("PREFEDIT_TEST_ANSWER", std::to_string(result).c_str(), 1);
    if (kind >= 0) setenv("PREFEDIT_TEST_KIND", std::to_string(kind).c_str(), 1);
    else unsetenv("PREFEDIT_TEST_KIND");
    if (port >= 0) setenv("PREFEDIT_TEST_PORT", std::to_string(port).c_str(), 1);
    else unsetenv("PREFEDIT_TEST_PORT");
  }

  std::filesystem::path tavro_ini() const { return layout_.work_folder / "TAVRO.INI"; }
  std::filesystem::path location_ini() const { return platform::common_appdata_dir() / "W_TAVRO.INI"; }
  std::filesystem::path comm_ini() const { return layout_.program_folder / "KELM_QORCOMM.INI"; }
  std::string text(editorshared::Table table, std::size_t index) const {
    return session_.messages.text(table, index);
  }

  mkwork::Layout layout_;
  std::filesystem::path log_;
  editorshared_test::RecordingPrompts prompts_;
  editorshared_test::FakeNeighbours neighbours_;
  // Members are built in declaration order, so prompts_ and neighbours_ already exist when the
  // session is built from them.
  editorshared::EditorSession session_{prefedit::identity(), "English", prompts_, neighbours_};
};

}  // namespace prefedit_test
