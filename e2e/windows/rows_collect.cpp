// The data-collection programs' windows: the main program's frame, the
// common library's question box and notice window, and the CSV export's
// Save As dialog.
#include <gtest/gtest.h>

#include <QApplication>

#include "commonlib/ui_helpers.h"
#include "csvexport/csv_file_out.h"
#include "editorshared/qt/qt_prompts.h"
#include "platform/text.h"
#include "row_world.h"
#include "testsupport/environment.h"
#include "rows.h"
#include "view/main_frame.h"

namespace windows_test {
namespace {

void open_tavro_frame(WindowProbe& p) {
  int closes = 0;
  tavro::MainFrame frame([&closes] { ++closes; });
  frame.set_caption("TAVRO Ver 2.8000");
  frame.show_normal();
  p.check_and_close(&frame);
  EXPECT_EQ(closes, 1) << "the frame's close asks the program to close";
}

void open_question(WindowProbe& p) {
  WorkWorld world;
  p.expect_window("QMessageBox");
  commonlib_K_ssComfirm(0, "TAVRO", p.language_code());
}

void open_notice(WindowProbe& p) {
  WorkWorld world;
  const bool japanese = p.language() == Language::japanese;
  commonlib_K_MsgDisp(0, platform::utf8_to_cp932_lossy(japanese ? "ﾃﾞｰﾀを収集しています。" : "Collecting the data.").c_str(),
                      nullptr);
  QWidget* notice = shown_window("TAVROMSG");
  ASSERT_NE(notice, nullptr);
  p.check_and_close(notice);
  commonlib_K_DelMsgDisp();
}

// As an editor of the run's language calls the export (the editor's boxes
// have set the toolkit's language).
void open_csv_save_as(WindowProbe& p) {
  WorkWorld world;
  const editorshared::QtPrompts editor(p.language() == Language::japanese ? "Japanese" : "English");
  p.expect_window("CsvSaveAs");
  CSV_FileOut(0, csvexport::kind::kFormulas, 0, nullptr, nullptr);
}

}  // namespace

std::vector<WindowRow> collect_rows() {
  return {
      {"tavro frame", open_tavro_frame},
      {"commonlib question box", open_question},
      {"commonlib notice window", open_notice},
      {"csvexport Save As", open_csv_save_as},
  };
}

}  // namespace windows_test
