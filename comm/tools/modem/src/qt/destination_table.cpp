/*
 * Shows a DestinationList in a read-only three-column table and passes the user's actions back: a
 * heading click calls the sort handler, a selection change calls the row handler. show_list
 * rebuilds every row from the list and sets filling_ meanwhile, so its own selection changes are
 * not reported as choices.
 */
#include "qt/destination_table.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>

#include "qt/display_text.h"

namespace modem_qt {

namespace {

constexpr int kRowsShown = 6;
constexpr int kWidestList = 880;

}  // namespace

DestinationTable::DestinationTable(const std::array<QString, 3>& headings,
                                   const modem::ColumnWidths& widths, QWidget* parent)
    : QTableWidget(0, 3, parent) {
  setHorizontalHeaderLabels({headings[0], headings[1], headings[2]});
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  verticalHeader()->hide();
  horizontalHeader()->setSectionsMovable(true);
  horizontalHeader()->setSectionsClickable(true);
  // The headings keep the list's font: a heading drawn bold for the
  // selected row would no longer fit the width the user gave its column.
  horizontalHeader()->setHighlightSections(false);
  for (int c = 0; c < 3; ++c) setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
  // The list shows its columns and some rows, however small its window
  // starts (a column widened past the screen scrolls).
  int columns = 0;
  for (int c = 0; c < 3; ++c) columns += columnWidth(c);
  // Example: columns of 200, 150 and 100 give a minimum width of 450 plus both frames and a scroll
  // bar; a total past 880 counts as 880.
  setMinimumSize(std::min(columns, kWidestList) + 2 * frameWidth() + verticalScrollBar()->sizeHint().width(),
                 horizontalHeader()->sizeHint().height() + kRowsShown * verticalHeader()->defaultSectionSize() +
                     2 * frameWidth());
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    if (!sort_) return;
    // The wait cursor covers the sort handler, which runs before the cursor is restored.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    sort_(static_cast<modem::ListColumn>(column));
    QApplication::restoreOverrideCursor();
  });
  connect(this, &QTableWidget::itemSelectionChanged, this, [this] {
    // Ignored while show_list fills the table, and when no handler is set.
    if (filling_ || !chosen_) return;
    if (auto row = chosen_row()) chosen_(*row);
  });
}

void DestinationTable::show_list(const modem::DestinationList& list, std::optional<int> top) {
  filling_ = true;
  setRowCount(list.count());
  for (int i = 0; i < list.count(); ++i) {
    const modem::DestinationRow& row = list.row(i);
    const std::array<std::string, 3> texts = {row.title, row.number, row.properties};
    for (int c = 0; c < 3; ++c) {
      auto* item = new QTableWidgetItem(to_qt(texts[static_cast<std::size_t>(c)]));
      if (c == 2) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // The table takes each new item, and replacing an item deletes the old one.
      setItem(i, c, item);
    }
  }
  // Clearing first means a list without a selection leaves no row selected.
  clearSelection();
  if (const auto selected = list.selected()) selectRow(*selected);
  // A top row at or past the row count is ignored.
  if (top && *top < rowCount()) scrollToItem(item(*top, 0), QAbstractItemView::PositionAtTop);
  filling_ = false;
}

modem::ColumnWidths DestinationTable::widths() const {
  return {columnWidth(0), columnWidth(1), columnWidth(2)};
}

std::optional<int> DestinationTable::chosen_row() const {
  const auto rows = selectionModel()->selectedRows();
  if (rows.isEmpty()) return std::nullopt;
  // Single selection makes the first selected row the only one.
  return rows.front().row();
}

}  // namespace modem_qt
