// lanevents' real windows offscreen on a work folder made by the fixture
// writer, played with the keyboard and the mouse: what reaches W_Ether.plc,
// what stays, what the user is told.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>

#include "editor_qt_testing.h"
#include "editor_testing.h"
#include "editorshared/startup.h"
#include "mkwork/work_folder.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "qt/ether_editor.h"
#include "records/ether_records.h"
#include "records/ether_texts.h"
#include "settingsfiles/default_files.h"
#include "testsupport/environment.h"
#include "testsupport/qt/when_shown.h"

namespace {

using namespace lanevents;
using editorshared::Answer;
using editorshared_test::application;
using editorshared_test::child;
using editorshared_test::click;
using editorshared_test::RecordingPrompts;
using editorshared_test::red_text;
using editorshared_test::type_into;
using testsupport::when_shown;

// Byte offset of the first station record in W_Ether.plc; station k starts at kStationsAt + k *
// sizeof(EtherStationRecord), so station 0 starts at byte 192.
constexpr std::size_t kStationsAt = 192;

// Fixture over EtherEditor's real windows with lanevents.ini. Tests call open() first, set
// prompts_.answers before any close that may ask to save, and check the questions through
// prompts_.asked.
class EtherWindows : public editorshared_test::EditorWindows<EtherEditor> {
 protected:
  EtherWindows() : EditorWindows(identity(), "lanevents.ini") {}

  std::filesystem::path ether_file() const { return work_ / "W_Ether.plc"; }
  // Station `k` used with computer port `port`, and the overall settings'
  // first receive port `receive`, reception `on`.
  void write_stations(int k, int port, int receive, bool on) {
    // Starts from the default file so that only station k and the general record differ; each
    // replace swaps exactly one record's size, so the file keeps its length.
    std::string bytes = settingsfiles::default_ether_file();
    EtherStationRecord s = settingsfiles::default_ether_station(k);
    s.used = 1;
    s.pc_port = static_cast<std::int16_t>(port);
    bytes.replace(kStationsAt + k * sizeof s, sizeof s, bytes_of(s));
    EtherGeneralRecord g = settingsfiles::default_ether_general();
    g.receive_ports[0] = static_cast<std::int16_t>(receive);
    g.reception = on ? 1 : 0;
    // The general record is overwritten at byte 10, with only receive_ports[0] and reception
    // changed from its default.
    bytes.replace(10, sizeof g, bytes_of(g));
    testsupport::write_file(ether_file(), bytes);
  }

  QTreeWidget* list() { return child<QTreeWidget>(window(), "lvData"); }
  // Space on row `row`: ticks or clears it.
  void toggle(int row) {
    // Focus and the current item are set first so that the Space press on the viewport acts on
    // that row.
    list()->setFocus();
    list()->setCurrentItem(list()->topLevelItem(row));
    QTest::keyClick(list()->viewport(), Qt::Key_Space);
  }
  bool ticked(int row) { return list()->topLevelItem(row)->checkState(0) == Qt::Checked; }
};

// With no edit, the update command reports Message1 of Information and leaves the file
// byte-for-byte as the fixture wrote it, which equals the default file; the list shows 254
// stations numbered from 1.
TEST_F(EtherWindows, TheFixtureWritersFolderIsSavedByteForByte) {
  const std::string before = testsupport::read_file(ether_file());
  EXPECT_EQ(before, settingsfiles::default_ether_file());
  open();
  EXPECT_EQ(list()->topLevelItemCount(), 254);
  EXPECT_EQ(list()->headerItem()->text(0), english("ListView", "Caption0"));
  EXPECT_EQ(list()->topLevelItem(253)->text(0), "254");
  trigger("mnuUpdate");
  EXPECT_EQ(list_message()->text(), english("Information", "Message1"));
  EXPECT_EQ(testsupport::read_file(ether_file()), before);
}

TEST_F(EtherWindows, ARowWhoseComputerPortCollidesCannotBeTicked) {
  // Station 1 uses port 6000; station 3 has port 6000 too, station 4 the
  // receive port 5000.
  write_stations(0, 6000, 5000, true);
  std::string bytes = testsupport::read_file(ether_file());
  // Station 3 (row 2) gets 6000, the port row 0 uses, and station 4 (row 3) gets 5000, the overall
  // receive port.
  for (const auto& [k, port] : {std::pair{2, 6000}, std::pair{3, 5000}}) {
    EtherStationRecord s = settingsfiles::default_ether_station(k);
    s.pc_port = static_cast<std::int16_t>(port);
    bytes.replace(kStationsAt + k * sizeof s, sizeof s, bytes_of(s));
  }
  testsupport::write_file(ether_file(), bytes);
  open();
  ASSERT_TRUE(ticked(0));
  // A refused tick leaves the row unticked and shows a red exclamation: Message3 for the port row
  // 0 uses, Message5 for the receive port.
  toggle(2);
  EXPECT_FALSE(ticked(2));
  EXPECT_EQ(red_text(list_message()), english("Exclamation", "Message3"));
  toggle(3);
  EXPECT_FALSE(ticked(3));
  EXPECT_EQ(red_text(list_message()), english("Exclamation", "Message5"));
  // Row 4 clashes with nothing, so it ticks and the message line is cleared.
  toggle(4);
  EXPECT_TRUE(ticked(4));
  EXPECT_EQ(list_message()->text(), "");
  // A change is pending, so the close asks; answering no closes without saving.
  prompts_.answers = {Answer::no};
  EXPECT_TRUE(window()->close());
}

TEST_F(EtherWindows, UntickingAndTickingBackAsksNothingAtTheClose) {
  // Station 2 (row 1) starts ticked, with no ports and reception off.
  write_stations(1, 0, 0, false);
  open();
  toggle(1);
  EXPECT_FALSE(ticked(1));
  // Back in its loaded state, the list counts as unchanged, so the close asks nothing.
  toggle(1);
  EXPECT_TRUE(ticked(1));
  EXPECT_TRUE(window()->close());
  EXPECT_TRUE(prompts_.asked.empty());
}

TEST_F(EtherWindows, NoAndCancelAtTheCloseLeaveTheFileAndKeepTheWidths) {
  const std::string before = testsupport::read_file(ether_file());
  open();
  toggle(7);
  list()->setColumnWidth(1, 222);
  // The first close gets cancel and stays open, yet Width1 is already stored in the user's columns
  // file. The second gets no, so two questions were asked and W_Ether.plc is untouched.
  prompts_.answers = {Answer::cancel, Answer::no};
  EXPECT_FALSE(window()->close());
  EXPECT_TRUE(window()->isVisible());
  EXPECT_EQ(platform::profile::get_string(user_columns_file(), "ListView", "Width1", ""), "222");
  EXPECT_TRUE(window()->close());
  EXPECT_EQ(prompts_.asked.size(), 2u);
  EXPECT_EQ(testsupport::read_file(ether_file()), before);
}

TEST_F(EtherWindows, NarrowWidthsAnEarlierCloseStoredAreWidenedToTheirCells) {
  // An earlier version shipped widths that cut the station number, IPUNIT
  // and the port, and every close copied them into the user's file; a
  // width the user chose wider than its cells stays as it is.
  write_stations(0, 6000, 5000, true);
  // The folder of the user's columns file is made before the values are written into it.
  ASSERT_TRUE(platform::ensure_dir(user_columns_file().parent_path()));
  ASSERT_TRUE(platform::profile::write_values(user_columns_file(), {{"ListView", "Width0", "30"},
                                                                    {"ListView", "Width1", "222"},
                                                                    {"ListView", "Width5", "20"},
                                                                    {"ListView", "Width9", "20"}}));
  open();
  QTreeWidget* lines = list();
  ASSERT_EQ(lines->topLevelItemCount(), 254);
  EXPECT_EQ(lines->columnWidth(1), 222);
  // Each widened column must be at least as wide as the widest cell size hint over all 254 rows,
  // while column 1 keeps its stored 222.
  for (int column : {0, 5, 9}) {
    int needed = 0;
    for (int row = 0; row < lines->topLevelItemCount(); ++row) {
      needed = std::max(needed, lines->sizeHintForIndex(lines->model()->index(row, column)).width());
    }
    EXPECT_GE(lines->columnWidth(column), needed) << "column " << column;
  }
  // The close keeps the widened widths, not the narrow ones again.
  EXPECT_TRUE(window()->close());
  // The width stored for each widened column equals the width the list shows.
  for (int column : {0, 5, 9}) {
    const std::string key = "Width" + std::to_string(column);
    EXPECT_EQ(platform::profile::get_string(user_columns_file(), "ListView", key, ""),
              std::to_string(lines->columnWidth(column)))
        << key;
  }
}

TEST_F(EtherWindows, PagingStoresThePageAndAnAddressPartStaysBelow256) {
  open();
  list()->setFocus();
  list()->setCurrentItem(list()->topLevelItem(0));
  with_form("EthernetIn", "cmdDetail", [&](QWidget* page) {
    // A third digit that would make 256 is refused, leaving 25; 255 is accepted and, being
    // complete, moves the focus to the next address part.
    type_into(page, "txtIP0", "256");
    EXPECT_EQ(child<QLineEdit>(page, "txtIP0")->text(), "25");
    type_into(page, "txtIP0", "255");
    EXPECT_TRUE(child<QLineEdit>(page, "txtIP1")->hasFocus());
    // Port 1024 gets the red Message2 exclamation when paging; 8000 pages and shows Message2 of
    // Information.
    type_into(page, "txtNumber1", "1024");
    click(page, "cmdPageUp");
    EXPECT_EQ(red_text(child<QLabel>(page, "lblMsg")), english("Exclamation", "Message2"));
    type_into(page, "txtNumber1", "8000");
    click(page, "cmdPageUp");
    EXPECT_EQ(child<QLabel>(page, "lblMsg")->text(), english("Information", "Message2"));
  });
  // Row 0 shows the edited address and port before any save; the close answered yes writes them,
  // and they are read back from station 1's 114 bytes.
  EXPECT_EQ(list()->topLevelItem(0)->text(8), "255.0.0.0");
  EXPECT_EQ(list()->topLevelItem(0)->text(9), "8000");
  prompts_.answers = {Answer::yes};
  EXPECT_TRUE(window()->close());
  const EtherStationRecord saved =
      station_record(testsupport::read_file(ether_file()).substr(kStationsAt, 114));
  EXPECT_EQ(saved.ip[0], 255);
  EXPECT_EQ(saved.port, 8000);
}

TEST_F(EtherWindows, TheOverallSettingsListTheReceivePorts) {
  open();
  with_form("EthernetAll", "cmdOption", [&](QWidget* form) {
    // Clicking inside the check box turns reception on, which the general record later shows as 1.
    QTest::mouseClick(child<QCheckBox>(form, "chkEvent3"), Qt::LeftButton, {}, QPoint(5, 5));
    for (const char* port : {"8000", "1025", "20000"}) {
      type_into(form, "txtDetail3", port);
      click(form, "cmdEnt0");
    }
    auto* ports = child<QListWidget>(form, "lstData");
    ASSERT_EQ(ports->count(), 3);
    // Ports are listed in numeric order, right-aligned in five characters, so 1025 shows as "
    // 1025" ahead of 8000 and 20000.
    EXPECT_EQ(ports->item(0)->text(), " 1025");
    EXPECT_EQ(ports->item(2)->text(), "20000");
    type_into(form, "txtDetail3", "1025");
    click(form, "cmdEnt0");
    EXPECT_EQ(red_text(child<QLabel>(form, "lblMsg")), english("Exclamation", "Message7"));
  });
  // The general record is read from the editor's list in memory, where 8000 sits at
  // receive_ports[1]; the close answered no leaves the file as it was written.
  const GeneralEntry g = general_of(editor_->list().general());
  EXPECT_EQ(g.record.reception, 1);
  EXPECT_EQ(g.record.receive_ports[1], 8000);
  prompts_.answers = {Answer::no};
  EXPECT_TRUE(window()->close());
}

}  // namespace
