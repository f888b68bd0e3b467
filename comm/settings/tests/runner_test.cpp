// The parameter runner through its exports, with the test's windows: the
// lock, the kind loop, the store and the station reset.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "commsetup/commsetup.h"
#include "dialogs/serial_dialog.h"
#include "frame/library_state.h"
#include "frame/texts.h"
#include "plclink/codes.h"
#include "plclink/task_lifecycle.h"
#include "plcresources/message_box.h"
#include "runner/param_lock.h"
#include "settings_fixture.h"
#include "testsupport/child.h"

namespace {

using namespace commsetup;

// Every test starts from this file, which is why the RUN counter reads 101 and the COM1 timeout
// "5" shown in the dialogs.
constexpr const char* kFullCom1 =
    "[SOFTNAME]\nRUN=101\n"
    "[COM1]\nRATE=3\nDATA=8\nPARITY=1\nSTOP=1\nTIMEOUT=5\n"
    "[AUTOSET_RUN]\nAUTOENTRY=11\n"
    "[THROUGH_RS232C_RUN]\nTARGETPORTNO=0\n";

// Chooses `kind` in the network-type box.
void choose(ParamDialog& d, int kind) {
  // Entries are in box order, so the kind's index in entries is what choose_kind takes.
  // ADD_FAILURE lets the act go on after a missing kind.
  const auto& entries = d.box_fill().entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].kind == kind) {
      d.choose_kind(static_cast<int>(i));
      return;
    }
  }
  ADD_FAILURE() << "kind " << kind << " is not in the box";
}

// If the shown dialog is not a SerialDialog, the reference cast throws std::bad_cast, which fails
// the test.
SerialDialog& serial(ParamDialog& d) { return dynamic_cast<SerialDialog&>(d); }

class RunnerTest : public commsetup_test::SettingsTest {
 protected:
  // COM1 and COM2 are made usable and the record is opened for "RUN". Each test relies on that
  // open succeeding.
  void SetUp() override {
    SettingsTest::SetUp();
    make_usable(1);
    make_usable(2);
    write_settings(kFullCom1);
    ASSERT_EQ(QorFileOpen(&record_, "RUN"), 0);
  }

  // A nonzero entry at index k offers kind k: {1,0,0,0,0,0,1} offers kinds 0 and 6. full picks
  // QorParamSet over QorParamSet02, and write is passed as the store flag.
  int param_set(std::vector<std::int16_t> kinds, int write = 1, bool full = true) {
    auto fn = full ? &QorParamSet : &QorParamSet02;
    return fn(&record_, "RUN", 0, "Line", nullptr, contexts_.data(), 17, kinds.data(),
              static_cast<std::int16_t>(kinds.size()), &station_, &status_, route_, write, 0);
  }

  std::array<std::int32_t, 17> contexts_{};
  // The station 5 and the route "LC0102" are preset so that a reset by the runner would show.
  std::int16_t station_ = 5;
  std::int16_t status_ = -1;
  char route_[80] = "LC0102";
};

// A child process holds the parameter lock. A run here meanwhile returns kCommSetupBusy, warns
// once, shows no dialog and leaves the file byte for byte the same. Once the holder is killed the
// lock is free, so it does not outlive its process.
TEST_F(RunnerTest, ASecondRunAnywhereIsRefusedUntilTheHolderIsGone) {
  testsupport::Pipe ready;
  testsupport::Pipe release;
  testsupport::Child holder([&] {
    auto lock = ParamLock::take();
    if (!lock) return 1;
    // ready is sent only once the lock is held, so the parent cannot run before it.
    ready.send();
    release.receive(60000);
    return 0;
  });
  ASSERT_TRUE(ready.receive(20000));
  const std::string before = settings_bytes();
  EXPECT_EQ(param_set({1}), kCommSetupBusy);
  ASSERT_EQ(ui_.warnings.size(), 1u);
  EXPECT_EQ(ui_.warnings[0], "RUN|" + message_of(-11011));
  EXPECT_TRUE(ui_.shown_dialogs.empty());
  EXPECT_EQ(settings_bytes(), before);

  holder.kill();
  holder.wait();
  EXPECT_EQ(param_set({1}), kCommSetupCancel) << "a killed holder blocks nothing";
  EXPECT_EQ(ui_.shown_dialogs.size(), 1u);
}

TEST_F(RunnerTest, ARunInTheSameProcessIsRefusedToo) {
  // The act runs while the outer run's dialog is open, so the nested call meets the lock held by
  // this same process.
  ui_.acts.push_back([&](ParamDialog&) { EXPECT_EQ(param_set({1}), kCommSetupBusy); });
  EXPECT_EQ(param_set({1}), kCommSetupCancel);
  EXPECT_EQ(ui_.warnings.size(), 1u);
}

// Neither row can get a dialog: the first has no display, the second offers only kind 10 for tool
// 1. Each returns kCommSetupBusy with one notice and writes nothing.
TEST_F(RunnerTest, NoDialogForTheKindGives3AndWritesNothing) {
  struct Row {
    bool windows;
    int tool;
    std::vector<std::int16_t> kinds;
  };
  const Row rows[] = {
      {false, 0, {1}},                                            // no display
      {true, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},               // only kind 10
  };
  const std::string before = settings_bytes();
  for (const Row& r : rows) {
    ui_.notices.clear();
    ui_.windows = r.windows;
    record_.tool_code = static_cast<std::int16_t>(r.tool);
    EXPECT_EQ(param_set(r.kinds), kCommSetupBusy);
    ASSERT_EQ(ui_.notices.size(), 1u);
    EXPECT_EQ(ui_.notices[0], std::string("RUN|") + kCannotCreateDialog);
  }
  EXPECT_EQ(settings_bytes(), before);
  EXPECT_TRUE(ui_.shown_dialogs.empty());
}

TEST_F(RunnerTest, WithoutAnyWindowsTheProgramsMessageBoxSaysSo) {
  class Box final : public plcresources::MessageBox {
   public:
    std::vector<std::string> shown;
    void show_ok(std::string_view text) override { shown.emplace_back(text); }
  } box;
  // With no settings UI, the message goes to the registered message box. The box is unregistered
  // right after the run, since it is a local of this test.
  plcresources::set_message_box(&box);
  set_settings_ui(nullptr);  // and no QApplication in this process
  const std::string before = settings_bytes();
  EXPECT_EQ(param_set({1}), kCommSetupBusy);
  plcresources::set_message_box(nullptr);
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_NE(box.shown[0].find(kCannotCreateDialog), std::string::npos);
  EXPECT_EQ(settings_bytes(), before);
}

// For tool 1 a modem port shows the serial dialog with kKindModem. For tool 2 none of this
// library's dialogs opens, and the no-dial port kind comes back as kPortModem.
TEST_F(RunnerTest, TheModemKindOpensDialog130ForSomeToolsAndModemlinkForOthers) {
  record_.port_kind = plclink::kPortModem;
  record_.tool_code = 1;
  EXPECT_EQ(param_set({0, 1}), kCommSetupCancel);
  ASSERT_EQ(ui_.shown_dialogs.size(), 1u);
  EXPECT_EQ(ui_.shown_dialogs[0], kDialogSerial);
  EXPECT_EQ(ui_.shown_kinds[0], kKindModem);

  // ToolCode 2: modemlink's dialog, which without a display cancels.
  record_.tool_code = 2;
  record_.port_kind = plclink::kPortModemNoDial;
  EXPECT_EQ(param_set({0, 1}), kCommSetupCancel);
  EXPECT_EQ(ui_.shown_dialogs.size(), 1u) << "no dialog of this library";
  EXPECT_EQ(+record_.port_kind, plclink::kPortModem);
}

// Acts run one per shown dialog, in order. Switching to RS-232C and back discards the typed 9, so
// the third dialog shows the record's 5 again. Since the kind ends unchanged, OK reports status 0
// and keeps station 5.
TEST_F(RunnerTest, SwitchingAwayAndBackDropsTheEditsAndTheKindIsUnchanged) {
  ui_.acts.push_back([](ParamDialog& d) {
    serial(d).type_timeout("9");
    choose(d, kKindRs232c);
  });
  ui_.acts.push_back([](ParamDialog& d) { choose(d, kKindVolka); });
  ui_.acts.push_back([](ParamDialog& d) {
    EXPECT_EQ(serial(d).timeout_text(), "5") << "the working record's value again";
    d.press_ok();
  });
  EXPECT_EQ(param_set({1, 0, 0, 0, 0, 0, 1}), kCommSetupOk);
  EXPECT_EQ(ui_.shown_kinds, (std::vector<int>{0, 6, 0}));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(station_, 5) << "no reset without a change of kind";
}

// The first dialog has no place to open at. The second opens at 10,20, where the test's window for
// the first one closed.
TEST_F(RunnerTest, TheNextDialogOpensWhereTheLastOneClosed) {
  std::optional<WindowPlace> first;
  std::optional<WindowPlace> second;
  ui_.acts.push_back([&](ParamDialog& d) {
    first = d.place_to_open_at();
    choose(d, kKindRs232c);
  });
  ui_.acts.push_back([&](ParamDialog& d) { second = d.place_to_open_at(); });
  EXPECT_EQ(param_set({1, 0, 0, 0, 0, 0, 1}), kCommSetupCancel);
  EXPECT_FALSE(first);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->x, 10);  // where the test's window closed
  EXPECT_EQ(second->y, 20);
}

TEST_F(RunnerTest, OnlyEnglishRecordsGetTheDialogFont) {
  for (const std::int16_t language : {plclink::kLanguageJapanese, plclink::kLanguageEnglish,
                                      plclink::kLanguageGerman}) {
    record_.language = language;
    bool has_font = false;
    ui_.acts.push_back([&](ParamDialog&) { has_font = dialog_font().font().has_value(); });
    EXPECT_EQ(param_set({1}), kCommSetupCancel);
    EXPECT_EQ(has_font, language == plclink::kLanguageEnglish) << "language " << language;
    EXPECT_FALSE(dialog_font().font()) << "released when the run ends";
  }
}

// OK in a kind other than the starting one sets both status flags, resets the station to 0 and
// empties the whole route buffer. Byte 5 held '2' of "LC0102" before. The link mode becomes 1.
TEST_F(RunnerTest, OkInAnotherKindResetsTheStationAndReportsTheChange) {
  record_.link_mode = 4;
  ui_.acts.push_back([](ParamDialog& d) { choose(d, kKindRs232c); });
  ui_.acts.push_back([](ParamDialog& d) { d.press_ok(); });
  EXPECT_EQ(param_set({1, 0, 0, 0, 0, 0, 1}), kCommSetupOk);
  EXPECT_EQ(status_, kStatusValuesChanged | kStatusKindChanged);
  EXPECT_EQ(station_, 0);
  EXPECT_EQ(std::string(route_), "");
  EXPECT_EQ(route_[5], '\0');
  EXPECT_EQ(+record_.link_mode, 1);
}

// The record is reopened before each run. Write flag 0 stores nothing. QorParamSet02 stores the
// COM2 timeout but keeps [SOFTNAME] RUN at 101. QorParamSet also raises it to 102.
TEST_F(RunnerTest, WhatIsWrittenDependsOnTheWriteFlagAndTheExport) {
  const std::string before = settings_bytes();
  auto edit = [](ParamDialog& d) {
    serial(d).choose_port(1);  // COM2, with its own saved values
    serial(d).type_timeout("7");
    d.press_ok();
  };
  ui_.acts.push_back(edit);
  EXPECT_EQ(param_set({1}, 0), kCommSetupOk);
  EXPECT_EQ(settings_bytes(), before) << "nothing without the write flag";

  ASSERT_EQ(QorFileOpen(&record_, "RUN"), 0);
  ui_.acts.push_back(edit);
  EXPECT_EQ(param_set({1}, 1, false), kCommSetupOk);
  EXPECT_EQ(value("SOFTNAME", "RUN"), "101") << "QorParamSet02 leaves [SOFTNAME]";
  EXPECT_EQ(value("COM2", "TIMEOUT"), "7");

  ASSERT_EQ(QorFileOpen(&record_, "RUN"), 0);
  ui_.acts.push_back(edit);
  EXPECT_EQ(param_set({1}, 1, true), kCommSetupOk);
  EXPECT_EQ(value("SOFTNAME", "RUN"), "102");
}

TEST_F(RunnerTest, AFailedStoreIsTheResultAndChangesNothing) {
  // The settings file cannot be replaced: a folder is in its place.
  std::filesystem::remove(settings_file());
  std::filesystem::create_directory(settings_file());
  ui_.acts.push_back([](ParamDialog& d) {
    serial(d).type_timeout("7");
    d.press_ok();
  });
  EXPECT_EQ(param_set({1}), plclink::kErrSettingsFile);
  EXPECT_EQ(+record_.result, plclink::kErrSettingsFile);
  ASSERT_EQ(ui_.warnings.size(), 1u);
  EXPECT_EQ(ui_.warnings[0], "RUN|" + message_of(plclink::kErrSettingsFile));
}

// With a null record, the program's saved COM1 settings are edited and stored directly.
TEST_F(RunnerTest, WithoutARecordTheProgramsSavedSettingsAreEdited) {
  ui_.acts.push_back([](ParamDialog& d) {
    serial(d).type_timeout("8");
    d.press_ok();
  });
  const std::int16_t kinds[1] = {1};
  EXPECT_EQ(CreateQorParamSetDlg(0, "Line", "RUN", nullptr, 0, nullptr, 1, 0, kinds, 1), kCommSetupOk);
  EXPECT_EQ(value("COM1", "TIMEOUT"), "8");
}

// Even with several kinds offered, the box of this export must hold no Ethernet entry.
TEST_F(RunnerTest, CreateQorParamSetDlgNeverListsEthernet) {
  ui_.acts.push_back([](ParamDialog& d) {
    for (const auto& e : d.box_fill().entries) {
      EXPECT_NE(e.kind, kKindEthernet);
      EXPECT_NE(e.kind, kKindEthernetLocal);
    }
  });
  const std::int16_t kinds[8] = {1, 0, 0, 0, 1, 0, 0, 1};
  EXPECT_EQ(CreateQorParamSetDlg(0, "Line", "RUN", nullptr, 0, &record_, 1, 0, kinds, 8), kCommSetupCancel);
  EXPECT_EQ(ui_.shown_dialogs.size(), 1u);
}

// OK returns 1. Choosing slot 12 and axis 5 gives back 12 and 6. Cancel returns 0, leaves the slot
// and raises an axis of 0 to 1. A null slot disables the slot list and only the axis is written.
TEST_F(RunnerTest, RunelStation) {
  struct Row {
    bool with_slot;
    std::int16_t axis_in;
    bool ok;
    int result;
    std::int16_t slot_out;
    std::int16_t axis_out;
  };
  const Row rows[] = {
      {true, 3, true, 1, 12, 6},
      {true, 0, false, 0, 4, 1},    // Cancel: nothing written but the axis raised to 1
      {false, 2, true, 1, 4, 6},    // no slot asked: only the axis
  };
  for (const Row& r : rows) {
    // The slot starts at 4 in every row, so an untouched slot reads 4.
    std::int16_t slot = 4;
    std::int16_t axis = r.axis_in;
    ui_.on_runel = [&](RunelStationDialog& d) {
      EXPECT_EQ(d.enabled(kIdSlotList), r.with_slot);
      if (!r.ok) return;
      d.choose_slot(12);
      d.choose_axis(5);
      d.press_ok();
    };
    EXPECT_EQ(QorRUNELSet(&record_, 0, r.with_slot ? &slot : nullptr, &axis), r.result);
    EXPECT_EQ(slot, r.slot_out);
    EXPECT_EQ(axis, r.axis_out);
  }
}

}  // namespace
