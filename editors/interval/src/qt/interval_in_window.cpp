/*
 * Builds IntervalIn: the labels, the cmbInterval box and the shared output controls. The box
 * writes its index straight into page_.fields.interval, and show_fields refills every control from
 * the page.
 */
#include "qt/interval_in_window.h"

#include "editorshared/qt/window_parts.h"
#include "records/interval_texts.h"

namespace velmo {
namespace {

constexpr const char* kLabels[] = {"No.", "処理", "処理間隔", "局番", "ﾃﾞﾊﾞｲｽ", "出力形式", "ｺﾒﾝﾄ"};

}  // namespace

IntervalInWindow::IntervalInWindow(IntervalPage& page, const QFont& font, QWidget* parent)
    : TimerInWindow(page, "IntervalIn", font, parent), page_(page) {
  const std::vector<QLabel*> labels = label_array("Label", kLabels);
  interval_ = new QComboBox(this);
  interval_->setObjectName("cmbInterval");
  connect(interval_, &QComboBox::currentIndexChanged, this,
          [this](int index) { page_.fields.interval = index; });
  make_output({.number_kind = editorshared::BoxKind::device_number,
               .number_clipboard_keys_pass = true,
               .number_max = kDeviceNumberMax,
               .comment_max = kCommentMax,
               .comment_chars = 42});
  // cmbInterval is the only control this window adds to the layout besides the output controls.
  place(labels, {row({interval_})}, {interval_});
}

void IntervalInWindow::show_fields() {
  show_output();
  // The items end with one marked extra when the kept interval is not in the table, so index 25
  // has an item to show.
  editorshared::set_box_items(*interval_, page_.interval_items(), page_.fields.interval);
}

}  // namespace velmo
