/*
 * Checks the phone-dial dialog through a view that records every call the dialog makes on it into
 * a Shown record: the caption, texts by control id, hidden ids, refresh count and close. With no
 * current resources the dialog shows its built-in texts, and the cancel edit starts at "0".
 * OnCancel sets the cancelled flag and writes "1" to that edit without closing. ShowCancelAccepted
 * then hides the cancel button and changes the state text, and destroying the dialog closes the
 * view. A dialog made with no view still keeps its cancelled flag, and Destroy leaves it not
 * shown.
 */
#include "phone_connect_dlg.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "plcresources/resource_module.h"

namespace {

using namespace commmanager;

// Lives outside the dialog's block, so the close made when the dialog is destroyed can still be
// read after it.
struct Shown {
  std::string caption;
  std::map<int, std::string> texts;
  std::set<int> hidden;
  int refreshes = 0;
  bool closed = false;
};

class RecordingView final : public PhoneDialogView {
 public:
  explicit RecordingView(Shown& shown) : shown_(shown) {}
  void set_font(const plcresources::DialogFont&, bool) override {}
  std::vector<plcresources::FontTarget*> child_windows() override { return {}; }
  void show(std::string_view caption) override { shown_.caption = caption; }
  void set_text(int id, std::string_view text) override { shown_.texts[id] = text; }
  void hide(int id) override { shown_.hidden.insert(id); }
  void refresh() override { ++shown_.refreshes; }
  void close() override { shown_.closed = true; }

 private:
  Shown& shown_;
};

TEST(PhoneConnectDlg, WithoutResourcesTheProgramsOwnTextsAreShown) {
  // With no current resources the dialog falls back on the texts built into the program, and the
  // expected strings below are compared byte for byte.
  plcresources::set_current_resources(nullptr);
  Shown shown;
  {
    CPhoneConnectDlg dialog(std::make_unique<RecordingView>(shown));
    dialog.Create(plcresources::CDlgFont{}, "ATDT0123");
    const std::string dialling = "\x93\x64\x98\x62\x90\xDA\x91\xB1\x8F\x88\x97\x9D";
    EXPECT_EQ(shown.caption, dialling);
    EXPECT_EQ(shown.texts[kPhoneStateTextId], dialling);
    EXPECT_EQ(shown.texts[kPhoneNumberTextId],
              "ATDT0123 \x82\xC9\x90\xDA\x91\xB1\x92\x86\x82\xC5\x82\xB7\x81\x42");
    EXPECT_EQ(shown.texts[kPhoneCancelEditId], "0");

    dialog.OnCancel();
    EXPECT_TRUE(dialog.cancelled());
    EXPECT_EQ(shown.texts[kPhoneCancelEditId], "1");
    EXPECT_FALSE(shown.closed) << "the dial sees the flag and ends the wait";
    dialog.ShowCancelAccepted();
    EXPECT_EQ(shown.hidden, std::set<int>{kPhoneCancelId});
    EXPECT_EQ(shown.texts[kPhoneStateTextId],
              "\xB7\xAC\xDD\xBE\xD9\x82\xF0\x8E\xF3\x82\xAF\x95\x74\x82\xAF\x82\xDC\x82\xB5\x82\xBD"
              "\x81\x42");
  }
  EXPECT_TRUE(shown.closed);

  CPhoneConnectDlg headless;
  headless.Create(plcresources::CDlgFont{}, "ATDT1");
  EXPECT_FALSE(headless.cancelled()) << "a new dial starts uncancelled";
  headless.OnCancel();
  EXPECT_TRUE(headless.cancelled());
  headless.Destroy();
  EXPECT_FALSE(headless.shown());
}

}  // namespace
