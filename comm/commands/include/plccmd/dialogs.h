// The library's small modal dialogs as state without widgets: task
// selection (dialog 131, QorGetTaskLCdata), the running Ethernet tasks
// (dialog 101, QorGetTcpIpData) and the overwrite confirmation (dialog 132,
// COverwriteDlg). A DialogUi runs them: Qt windows when the program runs a
// Qt application, else the headless form, which answers 131 and 101 with
// Cancel and 132 with No (the user's file is kept).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plccmd/export.h"
#include "plccmd/progress_ui.h"
#include "plclink/ipunit_entry.h"
#include "plclink/records.h"

using plclink::OpenRecord;

namespace plccmd {

// Dialog 131: the other running tasks of the record's manager, under the
// manager's route name.
class PLCCMD_CXX_API TaskSelectionDialog {
 public:
  static constexpr int kRouteWords = 20;
  struct Item {
    int task;
    std::string text;  // "%03d %s": task number and name
  };

  explicit TaskSelectionDialog(OpenRecord& record);

  // Lists the tasks again (the choice is dropped, both texts become a
  // single space); the number of tasks listed.
  int fill();
  const std::string& root() const { return root_; }
  const std::vector<Item>& items() const { return items_; }
  // A selection by the item's text: a task item is chosen (its unit, route
  // words and route text taken from its task); the root is not, and the
  // remembered item stays chosen. The item now selected (-1: none).
  int select(const std::string& text);
  // Once a second: true when the manager's tasks are no longer those listed.
  bool tasks_changed() const;

  int chosen() const { return chosen_; }
  std::int16_t chosen_unit() const { return chosen_unit_; }
  const std::int32_t* route_words() const { return route_words_; }
  const std::string& chosen_text() const { return chosen_text_; }
  const std::string& route_text() const { return route_text_; }

 private:
  OpenRecord& record_;
  std::string root_;
  std::vector<Item> items_;
  int listed_ = 0;
  int chosen_ = -1;
  std::int16_t chosen_unit_ = -1;
  std::int32_t route_words_[kRouteWords] = {};
  std::string chosen_text_ = " ";
  std::string route_text_ = " ";
};

// Dialog 101: one row of nine columns per Ethernet entry of the managers.
class PLCCMD_CXX_API EtherTaskDialog {
 public:
  static constexpr int kColumns = 9;
  using Row = std::vector<std::string>;

  EtherTaskDialog();
  // Column titles (string table), in the resource code page.
  const std::vector<std::string>& titles() const { return titles_; }
  const std::vector<Row>& rows() const { return rows_; }
  // OK on a row: the result image (task 0; the columns read back).
  bool accept(int row);
  const plclink::IpunitEntry& result() const { return result_; }

 private:
  std::vector<std::string> titles_;
  std::vector<Row> rows_;
  std::string with_;
  std::string without_;
  plclink::IpunitEntry result_{};
};

// Dialog 132.
class PLCCMD_CXX_API OverwriteDialog {
 public:
  enum Answer : int { kYes = 0, kAll = 1, kNo = 2, kCancel = 3 };
  enum Button : int { kButtonYes = 6, kButtonAll = 8, kButtonNo = 7, kButtonCancel = 2 };
  static constexpr std::size_t kMessageLimit = 100;

  explicit OverwriteDialog(const char* message);
  const std::string& message() const { return message_; }  // at most 100 characters
  std::string title() const;
  // The answer of a button (Esc and the window's close count as Cancel).
  static int answer_of(int button);

 private:
  std::string message_;
};

// Dialog 129: the connection search's walk over its table of serial
// settings, one probe a step, in front of the user.
class PLCCMD_CXX_API ConnectionSearchDialog {
 public:
  enum Step : int { kFound, kGoOn, kEnded };
  struct Entry {
    std::int16_t baud;  // index: 0..8 = 1200 .. 230400 baud
    std::int16_t data_bits;
    std::int16_t parity;  // 0 none, 1 odd, 2 even, 3 space
  };
  // Probes the record copy's settings at the station: 0 when the PLC answers.
  using Probe = std::function<int(OpenRecord& copy, int station)>;

  ConnectionSearchDialog(const OpenRecord& record, int station, bool phs, Probe probe);
  // The table the dialog walks (72 serial entries, 48 for the PHS unit).
  static std::vector<Entry> table(bool phs);

  std::string title() const;
  std::string message() const { return message_; }
  // Controls 1000 to 1006 of the entry on show.
  std::string task_name() const;
  std::string type_text() const;
  std::string port_text() const;
  std::string baud_text() const;
  std::string data_text() const;
  std::string parity_text() const;
  std::string stop_text() const;
  int range() const { return range_; }
  int position() const { return steps_; }
  int index() const { return index_; }
  // One timer step: the probe of the entry on show, then the next entry.
  Step step();
  // The record copy with the settings found.
  const OpenRecord& found() const { return copy_; }

 private:
  void show_entry();

  OpenRecord copy_;
  int station_;
  bool phs_;
  Probe probe_;
  std::vector<Entry> table_;
  int index_ = 0;
  int steps_ = 0;
  int range_ = 0;
  std::string message_;
};

class PLCCMD_CXX_API DialogUi {
 public:
  virtual ~DialogUi();
  // Shows a message (the dialogs' "no running task" and "tasks changed").
  virtual void message(const std::string& title, const std::string& text) = 0;
  // Runs the dialog modally: 1 after OK, else 0.
  virtual int run_task_selection(TaskSelectionDialog& dialog) = 0;
  virtual int run_ether_tasks(EtherTaskDialog& dialog) = 0;
  // 0 to 3 (OverwriteDialog::Answer).
  virtual int run_overwrite(WindowId parent, OverwriteDialog& dialog) = 0;
  // 1 when the search found settings, 2 when the user cancelled, -1 when
  // the table ended (or no window could be made).
  virtual int run_search(ConnectionSearchDialog& dialog);
};

PLCCMD_CXX_API DialogUi& dialog_ui();
// Puts `ui` in place (not owned; nullptr goes back to the default).
PLCCMD_CXX_API void set_dialog_ui(DialogUi* ui);

// The overwrite confirmation as its callers run it.
class PLCCMD_CXX_API COverwriteDlg {
 public:
  COverwriteDlg(WindowId parent, const char* message);
  int DoModal();

 private:
  WindowId parent_;
  OverwriteDialog dialog_;
};

}  // namespace plccmd

// 1 when the user chose a task with OK (unit number and its 20 route words
// filled), else 0 with both left as they were.
PLCCMD_API std::int32_t QorGetTaskLCdata(OpenRecord* open, std::int16_t* unit,
                                         std::int32_t* route_words);
// 1 after OK with the chosen row's entry image in `result` (94 bytes),
// else 0.
PLCCMD_API std::int32_t QorGetTcpIpData(OpenRecord* open, plclink::IpunitEntry* result);
// Finds the serial settings at which the PLC (or the PHS data unit) on the
// record's port answers, within what the record's automatic-setting flags
// leave free: the present settings, a quick list of 24, then dialog 129.
// 0 with the settings in the record and the manager (and the status read's
// record, when given), or -10007, -10066 (a modem line), -10053 (not found
// or cancelled: the manager keeps its settings), or the lock's code.
PLCCMD_API std::int32_t QorComAutoSet(OpenRecord* open, std::int16_t station, void* status);
