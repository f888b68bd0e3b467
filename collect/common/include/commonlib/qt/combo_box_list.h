// A QComboBox as the list commonlib_T_DeviceSet fills.
#pragma once

#include <QComboBox>
#include <QString>

#include "commonlib/list_control.h"
#include "platform/text.h"

namespace commonlib {

class ComboBoxList final : public ListControl {
 public:
  explicit ComboBoxList(QComboBox* box) : box_(box) {}
  void clear() override { box_->clear(); }
  void add_item(std::string_view text) override {
    // The list's texts are 8-bit in the Japanese code page, so each is converted to UTF-8 before
    // Qt receives it.
    box_->addItem(QString::fromStdString(platform::cp932_to_utf8_lossy(text)));
  }

 private:
  // Not owned and never deleted here: the box must outlive this list.
  QComboBox* box_;
};

}  // namespace commonlib
