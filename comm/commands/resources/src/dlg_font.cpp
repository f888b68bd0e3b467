/*
 * Holds an optional dialog font derived from a dialog base unit and gives it to a dialog and its
 * children, skipping kept control ids.
 */
#include "plcresources/dlg_font.h"

#include <algorithm>

namespace plcresources {
namespace {

constexpr int kFontScale = 720;

bool kept(int id, std::span<const int> kept_ids) {
  if (id == 0) return false;
  // Only ids before the list's first 0 count, and id 0 is never kept.
  const auto end = std::find(kept_ids.begin(), kept_ids.end(), 0);
  return std::find(kept_ids.begin(), end, id) != end;
}

}  // namespace

void CDlgFont::Create(int flag, int dialog_base_unit_x) {
  if (flag != 1) return;
  font_.reset();
  if (dialog_base_unit_x <= 0) return;
  // A base unit of 8 gives 90 tenths, a 9-point font; one above 720 gives 0 and no font.
  const int tenths = kFontScale / dialog_base_unit_x;
  if (tenths <= 0) return;
  font_ = DialogFont{kDialogFontFace, tenths};
}

void CDlgFont::Apply(FontDialog* dialog, bool children_only, std::span<const int> kept_ids) const {
  if (!font_ || dialog == nullptr) return;
  if (!children_only) dialog->set_font(*font_, true);
  for (FontTarget* child : dialog->child_windows()) {
    if (child != nullptr && !kept(child->control_id(), kept_ids)) child->set_font(*font_, true);
  }
}

void CDlgFont::Release() {
  font_.reset();
}

}  // namespace plcresources
