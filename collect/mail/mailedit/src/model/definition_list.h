// The main window's list of the 100 mail definitions without its widgets:
// the cells of each row, the execute boxes, the changed flag, the saved
// contents of Copy and Paste, Clear, and Save.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "csvexport/mail_data.h"
#include "mailui/prompts.h"

namespace mailedit {

inline constexpr int kColumnCount = 19;
struct ColumnInfo {
  int title;  // string of the table
  int width;  // pixels
};
extern const std::array<ColumnInfo, kColumnCount> kColumns;

// Device texts of a definition.
std::string relay_text(std::int16_t kind, std::int32_t number);  // "M0", "R10F"
std::string event_text(std::int16_t number);                      // "V0"
std::string trigger_text(const CMailData& definition);

// A default definition with its number.
CMailData default_definition(int number);

using RowCells = std::array<std::string, kColumnCount>;
// The cells of a definition's row.
RowCells definition_cells(const CMailData& definition);

class DefinitionList {
 public:
  // `array` as read (complemented to 100 with numbered defaults).
  DefinitionList(CMailDataArray array, bool execute_mail);

  // Definition `number` (1 to 100).
  CMailData definition(int number) const { return array_.GetAt(number - 1); }
  void store(const CMailData& definition);
  CMailDataArray& array() { return array_; }
  const CMailDataArray& array() const { return array_; }
  RowCells cells(int number) const { return definition_cells(definition(number)); }

  bool changed() const { return changed_; }
  void mark_changed() { changed_ = true; }
  bool execute_mail() const { return execute_mail_; }
  // Box 1130: a change that Save must keep.
  void set_execute_mail(bool on);
  // The check box of a row.
  void set_row_execute(int number, bool on);

  // Copy, Paste and Clear of the Edit menu, on the selected row's number.
  void copy(int number);
  bool has_saved_contents() const { return saved_.has_value(); }
  void paste(int number);
  void clear(int number, mailui::Prompts& prompts);

  // Writes W_MAILDATA.PLC into `folder`: the result of WriteMailDataFile.
  // Only a save that worked clears the changed flag; a failure is shown.
  int save(const std::string& folder, mailui::Prompts& prompts);

  // Whether the window may close now: with changes, the question whether
  // to save them (Yes saves, and a failed save keeps the window).
  bool may_close(const std::string& folder, mailui::Prompts& prompts);

 private:
  CMailDataArray array_;
  bool execute_mail_;
  bool changed_ = false;
  std::optional<CMailData> saved_;
};

}  // namespace mailedit
