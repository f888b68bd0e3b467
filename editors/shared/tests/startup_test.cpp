// The start of an editor between processes: one instance at a time, the
// already-running box, and a guard that goes with a killed holder.
#include <gtest/gtest.h>

#include <fstream>

#include "editor_testing.h"
#include "editorshared/startup.h"
#include "platform/text.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

namespace {

using namespace editorshared;
using editorshared_test::FakeNeighbours;
using editorshared_test::RecordingPrompts;

// The first field names the INI the start reads from the program folder (soundevents.ini below).
// The second is the built-in caption, used when the INI has no usable Title. Each of the four
// message tables holds one entry.
const EditorIdentity& test_identity() {
  static const EditorIdentity id{"soundevents", "ｻｳﾝﾄﾞ登録", {{"i0"}, {"e0"}, {"c0"}, {"m0"}}};
  return id;
}

// Built-in texts come back in the code page, so expectations convert their UTF-8 literals the same
// way; value() is taken unchecked.
std::string cp932(const char* utf8) {
  return platform::utf8_to_cp932(utf8).value();
}

class Startup : public testing::Test {
 protected:
  // make_program_folder also points PLCSUITE_INSTALL_DIR at the new folder, which is where each
  // start looks for soundevents.ini.
  void SetUp() override { program_ = editorshared_test::make_program_folder({}); }

  // A start in a child that holds the editor until `release` gets a byte
  // (or 30 s pass).
  std::unique_ptr<testsupport::Child> start_holder() {
    // The session callback signals `running_` once the guard is held, then blocks on `release_`
    // for up to 30000 ms. The guard therefore stays taken while the parent runs its checks, and
    // kExitDone becomes the child's exit status.
    return std::make_unique<testsupport::Child>([this] {
      RecordingPrompts prompts;
      FakeNeighbours neighbours;
      return start_editor(test_identity(), kBuildLanguage, prompts, neighbours,
                          [this](EditorSession&) {
                            running_.send();
                            release_.receive(30000);
                            return kExitDone;
                          });
    });
  }

  // A start in a child that writes the box it was shown (caption, text)
  // to `report` and ends with the start's status.
  int second_start(const std::string& language, const std::filesystem::path& report) {
    // The prompts live in the child's memory and vanish when it exits, so they are written to
    // `report` for the parent to read. A return of 42 would show that the start got past the
    // guard.
    testsupport::Child second([&] {
      RecordingPrompts prompts;
      FakeNeighbours neighbours;
      const int status =
          start_editor(test_identity(), language, prompts, neighbours, [](EditorSession&) {
            return 42;  // the windows: never reached
          });
      // Binary mode keeps each '\n' as one byte, matching the expected strings exactly.
      std::ofstream out(report, std::ios::binary);
      for (const Prompt& p : prompts.asked) {
        out << p.caption << '|' << p.text << '|'
            << (p.icon == Icon::information ? "information" : "other") << '\n';
      }
      return status;
    });
    // A failed wait gives -1, which matches no expected status.
    return second.wait().value_or(-1);
  }

  std::filesystem::path program_;
  testsupport::Pipe running_;
  testsupport::Pipe release_;
};

TEST_F(Startup, ASecondStartShowsTheAlreadyRunningBoxAndEndsWith1) {
  auto first = start_holder();
  // Waiting for the holder to take the guard keeps the second start from racing it and starting
  // itself.
  ASSERT_TRUE(running_.receive(20000));
  const auto report = program_ / "box.txt";
  // The first two cases show the INI box texts are used whether the language is English or
  // Japanese. Without an INI, or with an empty Title and no MessageBox section, both caption and
  // message fall back to the built-in code-page texts.
  const struct {
    const char* ini;
    const char* language;
    std::string box;
  } cases[] = {
      {"[Form]\r\nTitle=Sound Settings\r\n[MessageBox]\r\nMessage=It runs already.\r\n", "English",
       "Sound Settings|It runs already.|information\n"},
      // Read in every build.
      {"[Form]\r\nTitle=Sound Settings\r\n[MessageBox]\r\nMessage=It runs already.\r\n", "Japanese",
       "Sound Settings|It runs already.|information\n"},
      {nullptr, "English",
       cp932("ｻｳﾝﾄﾞ登録") + "|" + cp932("すでに起動されています。") + "|information\n"},
      {"[Form]\r\nTitle=\r\n", "English",
       cp932("ｻｳﾝﾄﾞ登録") + "|" + cp932("すでに起動されています。") + "|information\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini != nullptr ? c.ini : "no INI");
    // Each case starts without an INI, so an earlier case's file cannot leak into it; removing a
    // missing file is not an error.
    std::filesystem::remove(program_ / "soundevents.ini");
    if (c.ini != nullptr) testsupport::write_file(program_ / "soundevents.ini", c.ini);
    EXPECT_EQ(second_start(c.language, report), kExitNotStarted);
    EXPECT_EQ(testsupport::read_file(report), c.box);
  }
  // Only now may the holder return, so its status can be checked.
  release_.send();
  EXPECT_EQ(first->wait(), kExitDone);
}

TEST_F(Startup, AKilledHoldersGuardIsGone) {
  auto first = start_holder();
  ASSERT_TRUE(running_.receive(20000));
  // The kill gives the holder no chance to release the guard itself.
  first->kill();
  // A child ended by signal 9 reports 128 plus the signal number.
  EXPECT_EQ(first->wait(), 128 + 9);
  testsupport::Pipe ran;
  // Reaching the callback proves the dead holder's guard no longer blocks. The callback returns 3
  // unless the information table holds exactly the one built-in entry.
  testsupport::Child next([&] {
    RecordingPrompts prompts;
    FakeNeighbours neighbours;
    return start_editor(test_identity(), kBuildLanguage, prompts, neighbours,
                        [&](EditorSession& session) {
                          ran.send();
                          return session.messages.size(Table::information) == 1 ? kExitDone : 3;
                        });
  });
  EXPECT_TRUE(ran.receive(20000));
  EXPECT_EQ(next.wait(), kExitDone);
}

TEST_F(Startup, TheSessionTakesTheIniTextsOnlyInABuildThatIsNotJapanese) {
  testsupport::write_file(program_ / "soundevents.ini",
                          "[Form]\r\nTitle=Sound Settings\r\n[Information]\r\nMessage0=Wait\r\n");
  RecordingPrompts prompts;
  FakeNeighbours neighbours;
  // One prompts object serves both starts, so the final check covers both.
  for (const char* language : {"English", "Japanese"}) {
    SCOPED_TRACE(language);
    const bool english = std::string(language) == "English";
    EXPECT_EQ(start_editor(test_identity(), language, prompts, neighbours,
                           [&](EditorSession& session) {
                             // In the English build the INI's Message0 and Title win. In the
                             // Japanese build the built-in "i0" stays, and the caption is the
                             // code-page form of the text passed in.
                             EXPECT_EQ(session.messages.text(Table::information, 0),
                                       english ? "Wait" : "i0");
                             EXPECT_EQ(session.caption("ｻｳﾝﾄﾞ登録"),
                                       english ? "Sound Settings" : cp932("ｻｳﾝﾄﾞ登録"));
                             return kExitDone;
                           }),
              kExitDone);
  }
  EXPECT_TRUE(prompts.asked.empty());
}

}  // namespace

namespace {

TEST(StartupWithoutGuard, AGuardThatCannotBeMadeEndsTheStartWithABox) {
  // Called only to set PLCSUITE_INSTALL_DIR to a fresh folder.
  editorshared_test::make_program_folder({});
  // No file name holds a name this long: the mutex cannot be made.
  const editorshared::EditorIdentity long_name{std::string(300, 'n'), "Tiny", {{}, {}, {"c0"}, {}}};
  editorshared_test::RecordingPrompts prompts;
  editorshared_test::FakeNeighbours neighbours;
  bool ran = false;
  // A failed guard must return kExitNotStarted without ever running the session callback.
  EXPECT_EQ(editorshared::start_editor(long_name, "English", prompts, neighbours,
                                       [&](editorshared::EditorSession&) {
                                         ran = true;
                                         return editorshared::kExitDone;
                                       }),
            editorshared::kExitNotStarted);
  EXPECT_FALSE(ran);
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(prompts.asked[0].caption, "Main Module Error");
  // rfind with position 0 checks that the text starts with the prefix; anything may follow it.
  EXPECT_EQ(prompts.asked[0].text.rfind("Unexpected Error(Main)", 0), 0u) << prompts.asked[0].text;
  EXPECT_EQ(prompts.asked[0].icon, editorshared::Icon::exclamation);
}

}  // namespace
