// The destination list of both modem programs: the book held as the rows
// of a three-column list, in display order, with one selected row. A save
// writes the rows in this order, so a sort by a column is kept.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "book/properties_text.h"

namespace modem {

enum class ListColumn { title = 0, number = 1, properties = 2 };

class DestinationList {
 public:
  // The rows of the first (at most 4096) entries.
  void fill(std::span<const DestinationEntry> entries);
  void clear();

  int count() const { return static_cast<int>(rows_.size()); }
  bool empty() const { return rows_.empty(); }
  const DestinationRow& row(int i) const { return rows_.at(static_cast<std::size_t>(i)); }
  const std::vector<DestinationRow>& rows() const { return rows_; }

  // False when the list is full (4096 rows).
  bool append(DestinationRow row);
  void replace(int i, DestinationRow row);
  void remove(int i);

  // Sorts ascending by the column's text, comparing the first 49 bytes as
  // unsigned values; rows with equal texts keep their order.
  void sort_by(ListColumn column);

  std::optional<int> selected() const { return selected_; }
  // Selects row i (row 0 when i is outside 0 to 4095); nothing on an
  // empty list.
  void select(int i);
  void clear_selection() { selected_.reset(); }

  // The row to scroll to the top to bring row i into view: nullopt while
  // the list holds at most 10 rows.
  std::optional<int> top_row_for(int i) const;

  std::vector<DestinationEntry> entries() const;

 private:
  std::vector<DestinationRow> rows_;
  std::optional<int> selected_;
};

}  // namespace modem
