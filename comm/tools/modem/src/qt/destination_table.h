// The destination list view 30070: three columns (title, number,
// properties), full-row selection, movable columns, sorted by a click on
// a heading through the model.
#pragma once

#include <QTableWidget>
#include <functional>
#include <optional>

#include "book/destination_list.h"
#include "registry/column_widths.h"

namespace modem_qt {

class DestinationTable final : public QTableWidget {
 public:
  DestinationTable(const std::array<QString, 3>& headings, const modem::ColumnWidths& widths,
                   QWidget* parent);

  // Shows the rows and the selection of the list; scrolls `top` to the
  // top when given.
  void show_list(const modem::DestinationList& list, std::optional<int> top = std::nullopt);
  modem::ColumnWidths widths() const;
  // The row the user selected; nullopt without one.
  std::optional<int> chosen_row() const;
  void on_sort(std::function<void(modem::ListColumn)> handler) { sort_ = std::move(handler); }
  void on_row_chosen(std::function<void(int)> handler) { chosen_ = std::move(handler); }

 private:
  std::function<void(modem::ListColumn)> sort_;
  std::function<void(int)> chosen_;
  bool filling_ = false;
};

}  // namespace modem_qt
