// The data-collection programs' windows: the main program's frame, its
// close question and error box, the common library's question box and
// notice window, and the CSV export's Save As dialog.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/texts.h"
#include "commonlib/messages.h"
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

// The main program's texts are English, whatever the desktop's language,
// and its boxes answer in English as well. Its boxes as the program shows
// them, once its start has set its language.
class TavroBoxes {
 public:
  explicit TavroBoxes(WindowProbe& p) : desktop_(p.language()) {
    p.speaks_only(Language::english);
    boxes_.set_language(tavro::kLanguageEnglish);
  }
  tavro::WindowedEnvironment& boxes() { return boxes_; }
  // General message `number` of the message files, as the program takes it.
  static std::string message(int number) {
    char text[COMMONLIB_MESSAGE_SIZE] = {};
    commonlib_K_ErrMsgFileSearch(COMMONLIB_MSG_GENERAL, static_cast<std::int16_t>(number), tavro::kLanguageEnglish,
                                 text);
    return text;
  }

 private:
  WorkWorld world_;
  UserLanguage desktop_;
  tavro::WindowedEnvironment boxes_;
};

// The spreadsheet side's close while the collection runs.
void open_tavro_question(WindowProbe& p) {
  TavroBoxes tavro(p);
  p.expect_window("TavroQuestion");
  EXPECT_FALSE(tavro.boxes().question_box(TavroBoxes::message(tavro::msg::kCloseWhileOperating), tavro::kProgramName))
      << "closed by its close button, the question is answered Cancel";
}

// A start that finds no device table.
void open_tavro_error(WindowProbe& p) {
  TavroBoxes tavro(p);
  p.expect_window("QMessageBox");
  tavro.boxes().error_box(TavroBoxes::message(tavro::msg::kNoDeviceTable), tavro::kErrorCaption);
}

// The question answers in the caller's language, not the desktop's.
void open_question(WindowProbe& p) {
  WorkWorld world;
  const UserLanguage desktop(other_than(p.language()));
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
      {"tavro close question", open_tavro_question},
      {"tavro error box", open_tavro_error},
      {"commonlib question box", open_question},
      {"commonlib notice window", open_notice},
      {"csvexport Save As", open_csv_save_as},
  };
}

}  // namespace windows_test
