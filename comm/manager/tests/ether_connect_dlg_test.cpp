/*
 * Drives the Ethernet connect dialog through a RecordingView that writes each call into a Shown
 * record, so the dialog runs without any window. The first test loads a resource file for dialog
 * 102. It then checks the caption, the fixed text, the connect text and the font, and that a
 * cancel only sets the flag and refreshes. The view is closed only when the dialog is destroyed.
 * The second test runs with no resources, and then with no view at all.
 */
#include "ether_connect_dlg.h"

#include <gtest/gtest.h>

#include <map>

#include "plcresources/resource_module.h"
#include "testsupport/environment.h"

namespace {

using namespace commmanager;

// Kept outside the view, which the dialog owns, so the test can still read it after the dialog and
// its view are destroyed at the end of the scope.
struct Shown {
  std::string caption;
  std::string fixed;
  std::map<int, std::string> texts;
  int refreshes = 0;
  bool closed = false;
  bool font = false;
};

class RecordingView final : public ConnectDialogView {
 public:
  explicit RecordingView(Shown& shown) : shown_(shown) {}
  void set_font(const plcresources::DialogFont&, bool) override { shown_.font = true; }
  std::vector<plcresources::FontTarget*> child_windows() override { return {}; }
  void show(std::string_view caption, std::string_view fixed) override {
    shown_.caption = caption;
    shown_.fixed = fixed;
  }
  void set_text(int id, std::string_view text) override { shown_.texts[id] = text; }
  void refresh() override { ++shown_.refreshes; }
  void close() override { shown_.closed = true; }

 private:
  Shown& shown_;
};

TEST(EtherConnectDlg, CancelOnlySetsTheFlagAndTheDialogStays) {
  const auto file = testsupport::make_temp_dir() / "commresEng.res";
  testsupport::write_file(file,
                          "[Dialog 102]\r\nCaption=Ethernet Connection\r\n"
                          "-1=Connecting. Please wait.\r\n");
  // The resources are global, so the test sets them back to null at its end; later tests then
  // start without this file.
  plcresources::set_current_resources(plcresources::ResourceModule::load(file));

  Shown shown;
  plcresources::CDlgFont font;
  font.Create(1);
  {
    CEtherConnectDlg dialog(std::make_unique<RecordingView>(shown));
    dialog.SetText("192.168.1.5");
    dialog.Create(font);
    EXPECT_EQ(shown.caption, "Ethernet Connection");
    EXPECT_EQ(shown.fixed, "Connecting. Please wait.");
    EXPECT_EQ(shown.texts[kConnectTextId], "192.168.1.5");
    EXPECT_TRUE(shown.font) << "the English dialog font";
    EXPECT_FALSE(dialog.cancelled());

    dialog.OnCancel();
    EXPECT_TRUE(dialog.cancelled());
    EXPECT_EQ(shown.refreshes, 1);
    EXPECT_FALSE(shown.closed) << "the waiting code ends the wait and closes it";
    dialog.SetText("192.168.1.6");
    EXPECT_EQ(shown.texts[kConnectTextId], "192.168.1.6");
  }
  EXPECT_TRUE(shown.closed);
  plcresources::set_current_resources(nullptr);
}

TEST(EtherConnectDlg, WithoutResourcesTheProgramsOwnTextsAreShown) {
  // Cleared first in case an earlier test left resources installed.
  plcresources::set_current_resources(nullptr);
  Shown shown;
  CEtherConnectDlg dialog(std::make_unique<RecordingView>(shown));
  dialog.Create(plcresources::CDlgFont{});
  EXPECT_EQ(shown.caption, "Ethernet\x90\xDA\x91\xB1\x8F\x88\x97\x9D\x89\xE6\x96\xCA");
  EXPECT_FALSE(shown.font) << "no font outside English";
  // Built with no view: Create and OnCancel must still work, and the cancel flag must still be
  // set.
  CEtherConnectDlg headless;
  headless.Create(plcresources::CDlgFont{});
  headless.OnCancel();
  EXPECT_TRUE(headless.cancelled());
}

}  // namespace
