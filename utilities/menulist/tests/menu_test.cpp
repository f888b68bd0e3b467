// The menu bar: W_MENU.TXT read into lines and the menu tree, the
// commands, a stand-in program started from a menu item, the always-on-top
// state stored in TAVRO.INI, and a second start.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <filesystem>
#include <string>
#include <vector>

#include "instance.h"
#include "menu_bar.h"
#include "menu_file.h"
#include "platform/profile.h"
#include "qt/menu_window.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace menulist {
namespace {

namespace fs = std::filesystem;

// The tree as text: captions, "-" for a separator, children in brackets.
std::string shape(const MenuNode& node) {
  std::string out;
  for (const MenuNode& child : node.children) {
    if (!out.empty()) out += ' ';
    out += child.separator ? "-" : child.caption;
    if (!child.children.empty()) out += "[" + shape(child) + "]";
  }
  return out;
}

TEST(MenuFile, LinesNestByTheirLevels) {
  // In the fifth case the second line sits at level 2, so B at level 1 lies below it and ends the
  // menu. An empty file gives one bar item without caption, which shape prints as nothing.
  const struct {
    std::string file;
    std::string menu;
  } cases[] = {
      {"0;Tools,\n1;Editor,prefedit.exe i\n", "Tools[Editor]"},
      {"0;Top\n1;A\n2;B\n2;C\n3;D\n1;E\n", "Top[A[B C[D]] E]"},
      {"0;Top\n1;A\n1;,\n1;B,x\n", "Top[A - B]"},
      {"0;Top\n1;A\n2;B\n0;C\n1;D\n", "Top[A[B]]"},  // behind a lower level nothing shows
      {"0;Top\n2;A\n1;B\n", "Top[A]"},
      {"", ""},
      {"0;Only", "Only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(shape(build_menu(parse_menu_file(c.file))), c.menu);
  }
}

TEST(MenuFile, FieldsOfALine) {
  // The input mixes a CRLF ending, blanks before a level, commas inside a caption, over-long
  // fields, a two-byte character at the caption limit and a last line without a line feed.
  const auto lines = parse_menu_file(
      "0;Tools,\r\n"
      "  1;Editor,prefedit.exe i\n"
      "1;A, comma, inside,cmd\n"
      "1;" + std::string(100, 'c') + "," + std::string(230, 'x') + "\n"
      "1;\x82\xa0" + std::string(77, 'c') + "\x82\xa0,x\n"
      "1;Last,EXIT");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].caption, "Tools");
  EXPECT_TRUE(lines[0].has_command);
  // A trailing comma still marks a command, but an empty one, which parse_command reads as none.
  EXPECT_EQ(lines[0].command, "");
  EXPECT_EQ(lines[1].level, 1);
  EXPECT_EQ(lines[1].id, 401);
  EXPECT_EQ(lines[1].command, "prefedit.exe i");
  EXPECT_EQ(lines[2].caption, "A, comma, inside");
  EXPECT_EQ(lines[2].command, "cmd");
  // A 100-byte caption is cut to 79 bytes, while a 230-byte command stays whole because it is
  // below kCommandBytes.
  EXPECT_EQ(lines[3].caption.size(), kCaptionBytes);
  EXPECT_EQ(lines[3].command.size(), 230u);
  // Here 304 bytes fit in one piece, so only the command limit cuts it, at 251 bytes.
  EXPECT_EQ(parse_menu_file("1;c," + std::string(300, 'x')).at(0).command.size(), kCommandBytes);
  // A line longer than a piece is cut into lines.
  EXPECT_EQ(parse_menu_file("1;c," + std::string(400, 'x') + "\n1;d\n").size(), 3u);
  EXPECT_EQ(lines[4].caption, "\x82\xa0" + std::string(77, 'c'));  // never half a character
  // The last line keeps its command without a line feed.
  EXPECT_EQ(lines[5].command, "EXIT");

  std::string many;
  // With 201 lines, reading stops at kMaxLines, so the last caption kept is L199.
  for (int i = 0; i < 201; ++i) many += "1;L" + std::to_string(i) + "\n";
  const auto read = parse_menu_file(many);
  ASSERT_EQ(read.size(), kMaxLines);
  EXPECT_EQ(read.back().caption, "L199");
}

TEST(MenuFile, Commands) {
  using K = Command::Kind;
  // Only the first word is compared, and case matters: "EXIT now" exits, "EXITER" and "exit" start
  // programs, and an empty command is none.
  const struct {
    const char* command;
    K kind;
    const char* program;
    const char* arguments;
  } cases[] = {
      {"EXIT", K::exit, "", ""},        {"EXIT now", K::exit, "", ""},
      {"EXITER", K::start, "EXITER", ""}, {"WNDSET", K::switch_on_top, "", ""},
      {"WNDSETTINGS.exe -a", K::start, "WNDSETTINGS.exe", "-a"},
      {"prefedit.exe i", K::start, "prefedit.exe", "i"},
      {"", K::none, "", ""},            {"exit", K::start, "exit", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const Command parsed = parse_command(c.command);
    EXPECT_EQ(parsed.kind, c.kind);
    EXPECT_EQ(parsed.program, c.program);
    EXPECT_EQ(parsed.arguments, c.arguments);
  }
}

// One QApplication serves the whole test binary; the statics keep argc and argv alive as long as
// it is.
QApplication& application() {
  static int argc = 1;
  static char name[] = "menulist_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

struct Folders {
  // Each Folders gets fresh program, communication and work folders. The INI is only a path in the
  // work folder until a test writes it.
  Places places{testsupport::make_temp_dir("program"), testsupport::make_temp_dir("comm"),
                testsupport::make_temp_dir("work") / "TAVRO.INI"};
  fs::path record = testsupport::make_temp_dir("record") / "args.txt";

  // A stand-in program that writes its arguments, one a line.
  void stand_in(const fs::path& folder, const std::string& name) {
    // The script writes $0 and its arguments to a temporary file and then moves it into place, so
    // the test never reads a half-written record.
    testsupport::write_file(folder / name, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + record.string() +
                                               ".tmp'\nmv '" + record.string() + ".tmp' '" + record.string() + "'\n");
    fs::permissions(folder / name, fs::perms::owner_all);
  }
};

TEST(MenuBar, ItemsStartProgramsByFullPath) {
  Folders f;
  f.stand_in(f.places.program_folder, "recorder");
  f.stand_in(f.places.comm_folder, "commtool");
  // Ids follow line order: Record 401, Comm 402, Missing 403, Outside 404, Nothing 405, Last 406.
  testsupport::write_file(f.places.program_folder / kMenuFile,
                          "0;Tools\n"
                          "1;Record,recorder.exe \"two words\" x\n"
                          "1;Comm,commtool\n"
                          "1;Missing,nothere.exe\n"
                          "1;Outside,../program/recorder\n"
                          "1;Nothing\n"
                          "1;Last,recorder last");
  MenuBar bar(f.places, process_starter());
  // 403 fails because neither nothere.exe nor nothere exists in either folder. 404 is refused for
  // its slash, 405 has no command, and 999 matches no line.
  const struct {
    std::int32_t id;
    MenuBar::Outcome outcome;
    std::vector<std::string> args;  // the program, then its arguments
  } cases[] = {
      {401, MenuBar::Outcome::started, {(f.places.program_folder / "recorder").string(), "two words", "x"}},
      {402, MenuBar::Outcome::started, {(f.places.comm_folder / "commtool").string()}},
      {403, MenuBar::Outcome::not_started, {}},
      {404, MenuBar::Outcome::not_started, {}},
      {405, MenuBar::Outcome::nothing, {}},
      {406, MenuBar::Outcome::started, {(f.places.program_folder / "recorder").string(), "last"}},
      {999, MenuBar::Outcome::nothing, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // The record is removed first, so its appearing shows that this choice started the program.
    fs::remove(f.record);
    EXPECT_EQ(bar.choose(c.id), c.outcome);
    if (c.args.empty()) continue;
    ASSERT_TRUE(testsupport::eventually([&] { return fs::exists(f.record); }, 20000));
    std::string expected;
    for (const auto& a : c.args) expected += a + "\n";
    EXPECT_EQ(testsupport::read_file(f.record), expected);
  }
}

TEST(MenuBar, OnTopFollowsTheIniAndWndsetStoresIt) {
  application();
  Folders f;
  // WNDTOP=1 means not on top. WMUSERST shows that writing one key keeps the others.
  testsupport::write_file(f.places.work_ini, "[ETC]\r\nWMUSERST=100\r\nWNDTOP=1\r\n");
  testsupport::write_file(f.places.program_folder / kMenuFile, "0;Menu\n1;On top,WNDSET\n1;Quit,EXIT\n");
  MenuBar bar(f.places, process_starter());
  EXPECT_FALSE(bar.on_top());
  MenuWindow window(bar);
  EXPECT_EQ(window.windowTitle(), "TAVRO");
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  QAction* wndset = window.action(401);
  ASSERT_NE(wndset, nullptr);
  EXPECT_FALSE(wndset->isChecked());
  // Triggering the action runs choose through its triggered connection: the state becomes 0, the
  // item is checked and the flag is set.
  wndset->trigger();
  EXPECT_TRUE(bar.on_top());
  EXPECT_TRUE(wndset->isChecked());
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(platform::profile::get_int(f.places.work_ini, "ETC", "WNDTOP", -1), 0);
  EXPECT_EQ(platform::profile::get_int(f.places.work_ini, "ETC", "WMUSERST", -1), 100);
  wndset->trigger();
  EXPECT_EQ(platform::profile::get_int(f.places.work_ini, "ETC", "WNDTOP", -1), 1);

  // Without the key the bar starts on top, its item checked.
  testsupport::write_file(f.places.work_ini, "[ETC]\r\n");
  MenuBar fresh(f.places, process_starter());
  MenuWindow on_top(fresh);
  EXPECT_TRUE(on_top.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(on_top.action(401)->isChecked());

  // Quit (402) on a shown window closes it.
  window.show();
  window.action(402)->trigger();
  EXPECT_FALSE(window.isVisible());
}

TEST(MenuBar, ASecondStartRaisesTheFirst) {
  platform::EventLoop loop;
  int raised = 0;
  auto mark = claim_instance(loop, [&] { ++raised; });
  ASSERT_NE(mark, nullptr);
  // The child claims in its own loop. It returns 1 if it got the mark and 2 if raising the running
  // instance failed.
  testsupport::Child second([] {
    platform::EventLoop its_loop;
    if (claim_instance(its_loop, {}) != nullptr) return 1;  // the mark is taken
    return raise_running_instance() ? 0 : 2;
  });
  EXPECT_EQ(second.wait(), std::optional<int>(0));
  // The raise arrives as a message on the first loop, so the test dispatches that loop until the
  // callback has run once.
  EXPECT_TRUE(testsupport::eventually([&] {
    loop.dispatch(0);
    return raised == 1;
  }));
}

}  // namespace
}  // namespace menulist
