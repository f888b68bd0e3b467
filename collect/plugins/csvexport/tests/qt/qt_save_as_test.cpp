// The export in a program that runs a QApplication: Qt's save dialog, with
// the kind's file name, the filter and the extension, and Qt's message box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "csvexport/csv_file_out.h"
#include "export_world.h"

namespace {

using namespace csvexport_test;

// The application is built on the first call and shared by every test; argc and argv are static
// because QApplication keeps them for its lifetime, and the offscreen platform lets dialogs run
// without a display unless one is already named.
QApplication& application() {
  static int argc = 1;
  static char name[] = "csvexport_qt_tests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

// Answers the next modal window of type Window with `answer`.
template <typename Window, typename Answer>
class Answering {
 public:
  // The timer checks every 10 ms; each new modal window of type Window is counted once and handed
  // to the answer, and the QPointer clears itself once that window is destroyed.
  explicit Answering(Answer answer) : answer_(std::move(answer)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
      // A window answered late in its closing is still modal for a moment.
      if (window == nullptr || window == last_) return;
      last_ = window;
      ++answered;
      answer_(*window);
    });
    timer_.start(10);
  }
  int answered = 0;

 private:
  Answer answer_;
  QPointer<Window> last_;
  QTimer timer_;
};

class QtSaveAs : public testing::Test {
 protected:
  void SetUp() override {
    application();
    csvexport::set_save_as_ui(nullptr);  // Qt's, not the world's script
  }
  ExportWorld world;
};

TEST_F(QtSaveAs, TheDialogOffersTheKindAndAddsTheExtension) {
  QString offered_name;
  QStringList filters;
  bool confirms = false;
  // The answer records what the dialog offers, then points it at the output folder and types
  // "formulas"; the queued accept runs only after this callback returns, inside the dialog's own
  // loop.
  Answering<QFileDialog, std::function<void(QFileDialog&)>> answer([&](QFileDialog& dialog) {
    offered_name = dialog.selectedFiles().value(0);
    filters = dialog.nameFilters();
    confirms = !dialog.testOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDirectory(QString::fromStdString(world.out.string()));
    dialog.selectFile("formulas");
    QMetaObject::invokeMethod(&dialog, "accept", Qt::QueuedConnection);
  });
  EXPECT_EQ(csvexport::export_csv({0, csvexport::kind::kFormulas, 0, nullptr, nullptr}, world.lang),
            kCsvFileOutDone);
  EXPECT_EQ(answer.answered, 1);
  // The formulas kind offers formulaop.CSV, and the typed name gets the .CSV extension added.
  EXPECT_TRUE(offered_name.endsWith("formulaop.CSV")) << offered_name.toStdString();
  EXPECT_EQ(filters, (QStringList{"CSV files (*.csv)", "All files (*)"}));
  EXPECT_TRUE(confirms);
  EXPECT_TRUE(fs::exists(world.out / "formulas.CSV"));
}

// Rejecting the dialog still gives kCsvFileOutDone, yet the output folder stays empty.
TEST_F(QtSaveAs, CancellingTheDialogWritesNothing) {
  Answering<QFileDialog, std::function<void(QFileDialog&)>> answer(
      [](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(csvexport::export_csv({0, csvexport::kind::kBitTexts, 0, nullptr, nullptr}, world.lang),
            kCsvFileOutDone);
  EXPECT_EQ(answer.answered, 1);
  EXPECT_TRUE(fs::is_empty(world.out));
}

TEST_F(QtSaveAs, AMissingTextsFileIsToldInMessageBoxes) {
  // A fresh empty language folder holds no texts file, so two boxes are told in this order and the
  // export gives kCsvFileOutFailed.
  world.lang = testsupport::make_temp_dir("no_texts");
  QStringList told;
  Answering<QMessageBox, std::function<void(QMessageBox&)>> answer([&](QMessageBox& box) {
    told.append(box.text());
    box.accept();
  });
  EXPECT_EQ(csvexport::export_csv({0, csvexport::kind::kBitTexts, 0, nullptr, nullptr}, world.lang),
            kCsvFileOutFailed);
  EXPECT_EQ(told, (QStringList{"Can't find resource file for specified language.",
                               "Resource file cannot be read."}));
}

}  // namespace
