// A dialog that a parameter dialog opens over itself (the registry list
// and its entries, a destination, the detail settings): a model without
// widgets that ends with OK or Cancel.
#pragma once

#include <optional>

#include "dialogs/control_ids.h"

namespace commsetup {

class SubDialog {
 public:
  virtual ~SubDialog() = default;
  virtual int dialog_id() const = 0;
  std::optional<int> end_code() const { return end_; }
  virtual void press_cancel() { end(kIdCancel); }
  virtual bool enabled(int) const { return true; }
  virtual bool visible(int) const { return true; }

 protected:
  void end(int code) { end_ = code; }

 private:
  std::optional<int> end_;
};

}  // namespace commsetup
