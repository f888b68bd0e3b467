/*
 * Keeps the book as display rows in a vector, plus an optional selected index, and converts
 * between rows and book entries through row_of and entry_of. Removal and sorting adjust the
 * selection so it keeps pointing at the same row, or clear it. top_row_for works out scrolling for
 * a ten-row view.
 */
#include "book/destination_list.h"

#include <algorithm>
#include <string_view>

namespace modem {
namespace {

// Texts that agree in their first 49 bytes sort as equal and keep their earlier order.
constexpr std::size_t kSortedBytes = 49;
constexpr int kVisibleRows = 10;

const std::string& column_text(const DestinationRow& row, ListColumn column) {
  switch (column) {
    case ListColumn::title: return row.title;
    case ListColumn::number: return row.number;
    case ListColumn::properties: break;
  }
  // The properties column, and any value not listed, compares by the properties text.
  return row.properties;
}

bool bytes_before(std::string_view a, std::string_view b) {
  a = a.substr(0, kSortedBytes);
  b = b.substr(0, kSortedBytes);
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // Bytes compare as unsigned, so bytes of 0x80 and above sort after all ASCII.
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

}  // namespace

void DestinationList::fill(std::span<const DestinationEntry> entries) {
  clear();
  const std::size_t count = std::min<std::size_t>(entries.size(), kMaxDestinations);
  rows_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) rows_.push_back(row_of(entries[i]));
}

void DestinationList::clear() {
  rows_.clear();
  selected_.reset();
}

bool DestinationList::append(DestinationRow row) {
  if (count() >= kMaxDestinations) return false;
  rows_.push_back(std::move(row));
  return true;
}

void DestinationList::replace(int i, DestinationRow row) {
  rows_.at(static_cast<std::size_t>(i)) = std::move(row);
}

void DestinationList::remove(int i) {
  rows_.erase(rows_.begin() + i);
  // Removing the selected row clears the selection; removing a row above it moves it up by one,
  // e.g. selected 5, remove 2 gives 4.
  if (selected_ && (*selected_ >= count() || *selected_ == i)) selected_.reset();
  else if (selected_ && *selected_ > i) --*selected_;
}

void DestinationList::sort_by(ListColumn column) {
  std::optional<DestinationRow> chosen;
  if (selected_) chosen = rows_[static_cast<std::size_t>(*selected_)];
  std::stable_sort(rows_.begin(), rows_.end(), [column](const auto& a, const auto& b) {
    return bytes_before(column_text(a, column), column_text(b, column));
  });
  // The selection stays with its row.
  if (chosen) {
    // Rows equal in all three texts cannot be told apart, so the selection lands on the first of
    // them.
    const auto it = std::find(rows_.begin(), rows_.end(), *chosen);
    selected_ = static_cast<int>(it - rows_.begin());
  }
}

void DestinationList::select(int i) {
  if (rows_.empty()) {
    selected_.reset();
    return;
  }
  // An index outside 0 to 4095 becomes 0, and one past the end becomes the last row: with 3 rows,
  // select(7) gives 2.
  if (i < 0 || i >= kMaxDestinations) i = 0;
  selected_ = std::min(i, count() - 1);
}

std::optional<int> DestinationList::top_row_for(int i) const {
  if (count() <= kVisibleRows) return std::nullopt;
  // Near the end the top row is count minus 9: with 25 rows, any i from 15 gives 16. Otherwise one
  // row above i stays in view, so i = 7 gives 6.
  if (i >= count() - kVisibleRows) return count() - (kVisibleRows - 1);
  return std::max(i - 1, 0);
}

std::vector<DestinationEntry> DestinationList::entries() const {
  std::vector<DestinationEntry> entries;
  entries.reserve(rows_.size());
  for (const DestinationRow& row : rows_) entries.push_back(entry_of(row));
  return entries;
}

}  // namespace modem
