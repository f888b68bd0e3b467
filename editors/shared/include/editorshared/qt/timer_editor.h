// A timer editor assembled (weekly, interval): the timer list window over
// the editor's file and its input window. The output devices are read at
// the open: without them the list says so in red, keeps its save and opens
// no page.
#pragma once

#include <QApplication>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editorshared/list_model.h"
#include "editorshared/qt/list_window.h"
#include "editorshared/session.h"
#include "editorshared/startup.h"

namespace editorshared {

// `Page(list, line, codec, devices)` is the page model of a line,
// `InWindow(page, font, parent)` its window.
template <typename Codec, typename Page, typename InWindow>
class TimerEditor {
 public:
  TimerEditor(const TimerEditor&) = delete;
  TimerEditor& operator=(const TimerEditor&) = delete;

  // Loads the file and shows the list window: false when the program is
  // to end instead (the file is of another version).
  bool open() {
    if (!window_->load()) return false;
    devices_ = read_devices_();
    devices_known();
    window_->show();
    return true;
  }

  ListWindow& window() { return *window_; }
  ListModel& list() { return list_; }

 protected:
  // The list window is `window_name` with the title line `titles`;
  // `read_devices` reads the output devices, `no_devices` is the
  // exclamation shown without them.
  TimerEditor(EditorSession& session, Codec codec, ListSetup setup, std::string window_name,
              std::string titles, std::vector<std::string> (*read_devices)(),
              std::size_t no_devices)
      : codec_(std::move(codec)),
        list_(codec_, std::move(setup), session),
        read_devices_(read_devices),
        no_devices_(no_devices) {
    ListWindowTexts texts;
    texts.window_name = std::move(window_name);
    texts.add_records = false;
    texts.menus[7] = "ｴｸｽﾎﾟｰﾄ(&T)...";
    texts.title_lines = {std::move(titles)};
    window_ =
        std::make_unique<ListWindow>(list_, texts, [this](std::size_t line) { open_page(line); });
  }
  ~TimerEditor() = default;

 private:
  bool devices_known() {
    if (!devices_.empty()) return true;
    list_.show_status(list_.text(Table::exclamation, no_devices_), StatusColour::red);
    return false;
  }
  void open_page(std::size_t line) {
    if (!devices_known()) return;
    Page page(list_, line, codec_, devices_);
    InWindow input(page, window_->editor_font(), window_.get());
    input.load();
    input.exec();
    list_.clear_status();
  }

  Codec codec_;
  ListModel list_;
  std::vector<std::string> (*read_devices_)();
  std::size_t no_devices_;
  std::vector<std::string> devices_;
  std::unique_ptr<ListWindow> window_;
};

// The program after its start-up: the editor until its window closes.
template <typename Editor>
int run_editor(EditorSession& session) {
  Editor editor(session);
  if (!editor.open()) return kExitNotStarted;
  return QApplication::exec();
}

}  // namespace editorshared
