// The window of one monitor document: its records as lines of fixed-pitch
// text, following the newest while monitoring, scrolled by keys and bars,
// printed page by page and saved as text. It draws straight from the
// document's ring; what it shows is decided by its ViewState.
#pragma once

#include <QAbstractScrollArea>
#include <QStringList>

#include <functional>

#include "documents/monitor_document.h"
#include "view/view_state.h"

class QPrinter;

namespace commmonitor {

class MonitorView final : public QAbstractScrollArea {
 public:
  // `closed` runs when the view goes, after its last use of the document.
  MonitorView(MonitorDocument& document, std::function<void()> closed, QWidget* parent = nullptr);
  ~MonitorView() override;

  MonitorDocument& document() { return document_; }
  const ViewState& state() const { return state_; }
  // The texts drawn by the last screen drawing, row by row.
  const QStringList& drawn_lines() const { return drawn_lines_; }
  // Repaints at once (as the view does after a key or a bar).
  void repaint_now();

  // The document commands.
  void toggle_monitoring();
  void clear_monitoring();
  void save_as();
  // The pages the records of the last screen drawing take on `printer`.
  int print_pages(QPrinter& printer);
  // Prints them (the printer's page range, when it has one); the number of
  // pages printed.
  int print(QPrinter& printer);
  int print_lines_per_page() const { return print_lines_per_page_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void scrollContentsBy(int, int) override {}

 private:
  void apply(QScrollBar* bar, const BarSetting& setting);
  void on_bar_action(bool vertical, int action);

  MonitorDocument& document_;
  std::function<void()> closed_;
  ViewState state_;
  RingPosition drawn_at_;  // count and write position of the last screen drawing
  QStringList drawn_lines_;
  int print_lines_per_page_ = 0;
};

}  // namespace commmonitor
