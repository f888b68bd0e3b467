// The registry list dialog (163) and its entry dialog (165): models
// without widgets. The list dialog owns its entries while it is open and
// rewrites the list file after each change; the entry dialog edits one
// entry and checks it on OK.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dialogs/sub_dialog.h"
#include "ethernet/ether_entry.h"
#include "plclink/records.h"

namespace commsetup {

// The time-out lists of the Ethernet dialogs: 1 to 950 (49 items) and the
// connection time-outs 1 to 180 (21 items).
std::span<const int> ether_timeout_values();
std::span<const int> connect_timeout_values();
// The value a time-out list shows for `value`: out of range or not in the
// list gives the default (15, respectively 60).
int shown_ether_timeout(long long value);
int shown_connect_timeout(long long value);

// The number an edit of digits holds; nullopt when it holds none.
std::optional<long long> edit_number(const std::string& text);

// What the caller of a list or entry dialog hands over.
struct EtherCaller {
  plclink::OpenRecord* record = nullptr;  // the working record
  const char* program_key = nullptr;
  std::uint32_t flags = 0;
  int tool() const { return record->tool_code % 100; }
};

class EtherEditDialog final : public SubDialog {
 public:
  // `entry` null: a new entry ("Default"), which the caller takes on OK.
  EtherEditDialog(const EtherCaller& caller, const CEtherDataObj* entry);
  int dialog_id() const override;

  const CEtherDataObj& entry() const { return entry_; }
  bool adding() const { return adding_; }

  // The fields as the controls show them.
  std::string title;
  bool use_unit = true;
  std::string own_port;
  std::string own_station;
  std::string dest_address;  // the address control's text
  std::string dest_port;
  std::string dest_station;
  int timeout = kDefaultEtherTimeout;
  int connect_timeout = kDefaultConnectTimeout;

  void type_title(const std::string& text);
  void press_ok();
  // The field that got the focus (its text selected) when OK refused.
  int focus() const { return focus_; }

  bool enabled(int control) const override;
  bool visible(int control) const override;

 private:
  bool fail(int code, int control);
  EtherCaller caller_;
  CEtherDataObj entry_;
  bool adding_;
  int focus_ = 0;
};

class EtherListDialog final : public SubDialog {
 public:
  static constexpr int kColumnCount = 10;
  enum Column : int {
    kColTitle, kColOwnPort, kColOwnStation, kColDestAddress, kColDestPort,
    kColDestStation, kColTimeout, kColConnectTimeout, kColUnit, kColUpdateTime,
  };

  explicit EtherListDialog(const EtherCaller& caller);
  int dialog_id() const override;

  // Reads the list (a file that cannot be read is reported) and selects
  // the first row.
  void open();

  // Rows in list order.
  std::size_t row_count() const { return entries_.size(); }
  const CEtherDataObj& row(std::size_t i) const { return entries_[i]; }
  std::string cell_text(std::size_t row, int column) const;
  int column_header(int column) const;
  bool column_hidden(int column) const;  // the station columns for tool 30
  bool selected(std::size_t row) const { return selected_[row]; }
  std::optional<std::size_t> focused_row() const { return focused_; }
  // The chosen entry after Select.
  const std::optional<CEtherDataObj>& chosen() const { return chosen_; }

  // The rows the user selected; none (a click beside the rows) selects
  // the row holding the selection mark again.
  void set_selection(const std::vector<std::size_t>& rows);
  void select_all();
  void sort_by(int column);
  void press_select();
  void press_add();
  void press_change();
  void double_click(std::size_t row);
  void press_delete();

  bool enabled(int control) const override;

 private:
  bool edit_row(std::size_t row);
  void save();
  void show(int code) const;
  bool select_forbidden() const;

  EtherCaller caller_;
  std::vector<CEtherDataObj> entries_;
  std::vector<bool> selected_;
  std::optional<std::size_t> focused_;
  std::optional<CEtherDataObj> chosen_;
  bool ascending_ = true;
  int last_sorted_ = -1;  // no column yet
};

}  // namespace commsetup
