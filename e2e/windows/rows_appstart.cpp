// The application-start editor's windows: its main window with the list
// of the starts (1018), the dialog of one start (130) and the version box,
// on a work folder of the row's own.
#include <gtest/gtest.h>

#include "editorshared/neighbours.h"
#include "editorshared/qt/qt_prompts.h"
#include "qt/app_start_window.h"
#include "row_world.h"
#include "rows.h"

namespace windows_test {
namespace {

// The main window as the program shows it, checked through `steps`; the
// windows they open are expected by the caller.
void check_app_starter(WindowProbe& p, std::vector<Step> steps) {
  WorkWorld world;
  editorshared::QtPrompts prompts;
  appstart::WinExecDocument document(appstart::LoadLocation());
  appstart::AppStartList list(document, prompts);
  appstart::AppStartWindow window(list, prompts, editorshared::bound_neighbours());
  window.show();
  ASSERT_EQ(window.start(), appstart::StartResult::running);
  p.check_and_close(&window, std::move(steps));
}

void open_list(WindowProbe& p) { check_app_starter(p, {}); }

void open_entry(WindowProbe& p) {
  p.expect_window("130", {press("page down", 1014)});
  check_app_starter(p, {press("details", 1020)});
}

void open_version(WindowProbe& p) {
  p.expect_window("100");
  check_app_starter(p, {command("version", 57664)});
}

}  // namespace

std::vector<WindowRow> appstart_rows() {
  return {
      {"appstarter 128 list", open_list},
      {"appstarter 130 entry", open_entry},
      {"appstarter 100 version", open_version},
  };
}

}  // namespace windows_test
