// A read-only property dialog (modeless): one box per field of its record,
// and OK. It deletes itself when closed.
#pragma once

#include <QDialog>

#include "properties/property_records.h"

namespace commmonitor {

class PropertyDialog final : public QDialog {
 public:
  PropertyDialog(const PropertyRecord& record, QWidget* parent);
};

}  // namespace commmonitor
