// The modem manager's window on the real line while it dials: the far end
// holds its answer until the test lets it come, and meanwhile the window
// goes on: the destination dialog that started the call is gone, the
// status list shows the dial, and its timers run (the test's own watch is
// one of them: it lets the answer come only when it runs).
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTimer>

#include "app/manager_app.h"
#include "book/book_file.h"
#include "book/properties_text.h"
#include "dialogs/destination_entry_dialog.h"
#include "form/manager_form.h"
#include "modem_programs_fixture.h"
#include "plclink/codes.h"
#include "qt/main_window.h"
#include "qt/qt_prompts.h"
#include "qt_driver.h"
#include "scripted_prompts.h"

namespace {

using namespace modemmanager;

constexpr int kConfirmOk = 1;

class ModemManagerWindow : public modem_e2e::ModemProgramsTest {
 protected:
  void SetUp() override {
    ModemProgramsTest::SetUp();
    modem_qt_test::application();
    app_.owner = true;
    app_.language = plclink::kLanguageJapanese;
    app_.window = window_->id();
    std::vector<modem::DestinationEntry> entries{modem::entry_of({"Plant", "0123", "  9600-8-1-N"})};
    ASSERT_EQ(modem::save_book(install_dir() / modem::kBookFileName, modem::manager_header(0), entries),
              modem::BookStatus::ok);
  }

  AppState app_;
};

TEST_F(ModemManagerWindow, TheWindowGoesOnWhileTheModemDials) {
  plcsim::DialAnswer held;
  held.held = true;
  sim_.modem().dial_script().add(held);
  // The boxes are answered by the test: a failed dial shows its text
  // instead of waiting for a user.
  modem_test::ScriptedPrompts prompts;
  modem_qt::QtTimers timers;
  MainWindow window(app_, prompts, timers);
  ASSERT_TRUE(window.start());
  window.show();

  struct Seen {
    bool during_dial = false;
    bool entry_dialog_shown = true;
    QStringList status;
  } seen;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (seen.during_dial || !sim_.modem().dialling()) return;
    seen.during_dial = true;
    seen.entry_dialog_shown = modem_qt_test::top_window("138") != nullptr;
    auto* status = window.findChild<QListWidget*>(QString::number(kStatusList));
    for (int i = 0; status != nullptr && i < status->count(); ++i) seen.status << status->item(i)->text();
    sim_.modem().release_dial();
  });
  watch.start(10);
  const auto entry = modem_qt_test::when_shown(
      "138", [](QWidget* dialog) { modem_qt_test::click(dialog, modem::kEntryConnect); });
  const auto confirm = modem_qt_test::when_shown(
      "144", [](QWidget* dialog) { modem_qt_test::click(dialog, kConfirmOk); });
  window.form().select_row(0);
  window.form().edit_selected();
  watch.stop();

  ASSERT_TRUE(*entry);
  EXPECT_TRUE(seen.during_dial) << "nothing of the window ran while the modem dialled";
  EXPECT_FALSE(seen.entry_dialog_shown) << "the dialog that started the call stays on screen";
  EXPECT_TRUE(seen.status.contains("ATDT0123")) << seen.status.join(" | ").toStdString();
  EXPECT_TRUE(window.form().connected()) << prompts.last_text();
  EXPECT_TRUE(*confirm);
  window.form().disconnect();
  EXPECT_FALSE(window.form().connected());
}

}  // namespace
