// The network-type box (control 1116) that every parameter dialog of a run
// carries: one box for the whole run. It chooses the kind the run starts
// at, normalises the record's port kind to it, lists the allowed kinds and
// keeps the kind the user chose when a dialog closes.
#pragma once

#include <optional>
#include <vector>

#include "plclink/records.h"
#include "runner/network_kinds.h"

namespace commsetup {

struct BoxEntry {
  int kind;       // item data
  int label_id;   // string id of its text
};

struct BoxFill {
  std::vector<BoxEntry> entries;
  int selection = -1;  // -1: nothing selected
  bool enabled = false;
};

// The place of a closed dialog, so that the next one opens there.
struct WindowPlace {
  int x = 0;
  int y = 0;
};

class NetworkTypeBox {
 public:
  // Chooses the start kind from the record's port kind and the mask and
  // sets the record's port kind from it.
  NetworkTypeBox(plclink::OpenRecord& record, KindMask mask);

  int current_kind() const { return current_; }
  int start_kind() const { return start_; }
  KindMask mask() const { return mask_; }
  int tool_code() const { return tool_; }
  bool kind_unchanged() const { return current_ == start_; }

  // The entries of the box when a dialog attaches it.
  BoxFill fill() const;
  // When a dialog closes: the selected entry's kind becomes the current
  // kind (no selection keeps it), and the dialog's place is kept.
  void detach(const BoxFill& fill, int selection, std::optional<WindowPlace> place);
  void set_current_kind(int kind) { current_ = kind; }
  const std::optional<WindowPlace>& saved_place() const { return place_; }

 private:
  int current_ = 0;
  int start_ = 0;
  KindMask mask_ = 0;
  int tool_ = 0;
  std::optional<WindowPlace> place_;
};

}  // namespace commsetup
