// The utilities' windows: the message window of each channel (its button
// hidden and shown again by sheetlink's messages), the menu bar with a
// nested menu and the backup window with files entered.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QWidget>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "backup_texts.h"
#include "editorshared/qt/qt_prompts.h"
#include "editorshared/session.h"
#include "menu_bar.h"
#include "message_window.h"
#include "qt/backup_window.h"
#include "qt/menu_window.h"
#include "qt/message_view.h"
#include "platform/folders.h"
#include "row_world.h"
#include "rows.h"
#include "testsupport/environment.h"

namespace windows_test {
namespace {

// sheetlink's side of one channel: the record it would hand out.
struct MessagePort : msgwindow::SheetPort {
  // The record starts out holding button code 100 and a text, so a window shown before any step
  // still reads a message.
  explicit MessagePort(std::int16_t channel) : channel(channel) { put(100, "Collection stopped: station 3 does not answer."); }
  void put(std::int16_t button, const std::string& text) {
    // Each put refills the whole record with zeros first, so nothing of a longer earlier text is
    // left behind, and the bytes after the new text stay zero.
    record.assign(msgwindow::kRecordSize, '\0');
    // The offsets depend on the channel. For the error channel the code goes at byte 6 and the
    // text at byte 96. For the modem channel they go at 182 and 184.
    const std::size_t button_at = channel == msgwindow::kChannelModem ? 182 : 6;
    const std::size_t text_at =
        channel == msgwindow::kChannelMessage ? 8 : channel == msgwindow::kChannelModem ? 184 : 96;
    // The two bytes of the code are copied in the host's byte order.
    std::memcpy(record.data() + button_at, &button, 2);
    std::memcpy(record.data() + text_at, text.data(), text.size());
  }
  // The window handle and the acknowledgements are taken and dropped; nothing here records them.
  void set_window(std::int16_t, std::uint32_t) override {}
  // Copies as many bytes as the caller asks for, from the start of the record, so the caller's
  // buffer must be no larger than kRecordSize.
  void get_message(std::span<char> out) override { std::memcpy(out.data(), record.data(), out.size()); }
  void acknowledge(std::int16_t) override {}
  std::int16_t channel;
  std::string record;
};

void open_message_window(WindowProbe& p, std::int16_t channel) {
  // Private message numbers are counted from this base: code 102 arrives as base + 102.
  const std::int32_t base = msgwindow::message_base(100);
  MessagePort port(channel);
  msgwindow::MessageWindowModel model(channel, base, port);
  model.attach(1);
  msgwindow::MessageView view(model);
  view.show();
  // Each step replaces the port's record, then tells the model of the message, then redraws the
  // view. The new text is in place before the model hears of it.
  const auto post = [&](std::int16_t code, const char* text) {
    // Captures the port, model and view by reference; they outlive the steps, which all run inside
    // check_and_close below.
    return [&, code, text](QWidget*) {
      port.put(code, text);
      model.on_private_message(static_cast<std::uint32_t>(base + code));
      view.refresh();
    };
  };
  p.check_and_close(&view, {Step{"text only", post(102, "Dialling the modem of site 12 ...")},
                            Step{"forced quit", post(103, "Waiting for the line to be released")}});
}

void open_menu_bar(WindowProbe& p) {
  menulist::Places places;
  places.program_folder = testsupport::make_temp_dir("program");
  places.work_ini = testsupport::make_temp_dir("work") / "TAVRO.INI";
  // The leading number gives each entry's depth. The two entries at depth 2 sit under "Editors",
  // which makes the nested menu.
  testsupport::write_file(places.program_folder / menulist::kMenuFile,
                          "0;Tools\n1;Preferences,prefedit.exe\n1;Editors\n2;Sound,soundevents\n"
                          "2;Application start,appstarter\n1;,\n1;Always on top,WNDSET\n1;Quit,EXIT\n");
  // The callback answers false to every call and ignores its arguments.
  menulist::MenuBar bar(places, [](const auto&, const auto&) { return false; });
  menulist::MenuWindow window(bar);
  window.show();
  // Triggers the action named "406" and checks the window again after it.
  p.check_and_close(&window, {command("always on top switched", 406)});
}

// The backup window over a work folder of the suite's files, its texts in
// the run's language (the English ones from backuptool.ini beside the
// program); all files entered.
void open_backup(WindowProbe& p) {
  RowWorld world;
  const std::filesystem::path built = platform::executable_path().parent_path();
  // This overload of create_symlink throws if the link cannot be made, so a missing backuptool.ini
  // ends the row at once.
  std::filesystem::create_symlink(built / "backuptool.ini", world.install() / "backuptool.ini");
  const std::filesystem::path work = testsupport::make_temp_dir("work");
  // Each file holds one byte, "x".
  for (const char* name : {"W_Sound.plc", "W_WINEXE.PLC", "TAVRO.INI", "DEMO.1", "notes.txt"}) {
    testsupport::write_file(work / name, "x");
  }
  // The same word sets both the prompts' language and the session's.
  const std::string language = p.language() == Language::japanese ? "Japanese" : "English";
  editorshared::QtPrompts prompts(language);
  editorshared::EditorSession session(backuptool::identity(), language, prompts, editorshared::bound_neighbours());
  backuptool::BackupWindow window(session, work, built / "pcbackup");
  window.show();
  // cmdEntry2 is the button that enters every file.
  p.check_and_close(&window, {Step{"files entered", [](QWidget* w) {
                                     auto* all = w->findChild<QAbstractButton*>("cmdEntry2");
                                     ASSERT_NE(all, nullptr);
                                     all->click();
                                   }}});
}

// All files entered and OK: the backup is made (the archiver of the
// program folder) and its result box says so.
void open_backup_result(WindowProbe& p) {
  RowWorld world;
  const std::filesystem::path built = platform::executable_path().parent_path();
  std::filesystem::create_symlink(built / "backuptool.ini", world.install() / "backuptool.ini");
  const std::filesystem::path work = testsupport::make_temp_dir("work");
  // Only two files, so that the backup made by the OK click stays small.
  for (const char* name : {"W_Sound.plc", "TAVRO.INI"}) testsupport::write_file(work / name, "x");
  const std::string language = p.language() == Language::japanese ? "Japanese" : "English";
  editorshared::QtPrompts prompts(language);
  editorshared::EditorSession session(backuptool::identity(), language, prompts, editorshared::bound_neighbours());
  backuptool::BackupWindow window(session, work, built / "pcbackup");
  window.show();
  // Registered before the steps, so its poll timer is already running when the OK click opens the
  // result box.
  p.expect_window("MessageBox");
  p.check_and_close(&window, {Step{"backup made", [](QWidget* w) {
                                     auto* all = w->findChild<QAbstractButton*>("cmdEntry2");
                                     ASSERT_NE(all, nullptr);
                                     all->click();
                                     // OK is clicked only after every file has been entered.
                                     auto* ok = w->findChild<QAbstractButton*>("cmdOK");
                                     ASSERT_NE(ok, nullptr);
                                     ok->click();
                                   }}});
}

}  // namespace

// Each row runs twice in the layout test, once in Japanese and once in English.
std::vector<WindowRow> utilities_rows() {
  return {
      {"msgwindow message", [](WindowProbe& p) { open_message_window(p, msgwindow::kChannelMessage); }},
      {"msgwindow error", [](WindowProbe& p) { open_message_window(p, msgwindow::kChannelError); }},
      {"msgwindow modem", [](WindowProbe& p) { open_message_window(p, msgwindow::kChannelModem); }},
      {"menulist menu bar", open_menu_bar},
      {"backuptool backup", open_backup},
      {"backuptool result box", open_backup_result},
  };
}

}  // namespace windows_test
