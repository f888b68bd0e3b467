// CDlgFont: the fixed dialog face that the English resources are laid out
// for. The choice itself (face and size) knows nothing of any widget
// toolkit; a dialog receives it through the small FontTarget interface,
// which a toolkit adapter implements for its windows and controls.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plcresources {

inline constexpr const char* kDialogFontFace = "MS Sans Serif";
// Horizontal dialog base unit of the standard system font, used when the
// caller has no display to measure.
inline constexpr int kDefaultDialogBaseUnitX = 8;

struct DialogFont {
  std::string face;
  int tenths_of_point = 0;  // 90 is a 9-point font
};

// A dialog or one of its controls, as far as fonts go.
class FontTarget {
 public:
  virtual ~FontTarget() = default;
  virtual int control_id() const = 0;  // 0 for the dialog and unnumbered controls
  virtual void set_font(const DialogFont& font, bool redraw) = 0;
};

class FontDialog : public FontTarget {
 public:
  // The child windows, first to last.
  virtual std::vector<FontTarget*> child_windows() = 0;
};

class CDlgFont {
 public:
  // Only with `flag` 1 (the English resources): the face at 720 divided by
  // the horizontal dialog base unit, in tenths of a point. A base unit that
  // gives no size leaves no font. Any other flag does nothing.
  void Create(int flag, int dialog_base_unit_x = kDefaultDialogBaseUnitX);
  // Gives the font to the dialog (unless `children_only`) and to each child
  // window whose control id is 0 or not among `kept_ids` (a list that ends
  // at its first 0). Nothing without a font or a dialog.
  void Apply(FontDialog* dialog, bool children_only, std::span<const int> kept_ids = {}) const;
  void Release();

  const std::optional<DialogFont>& font() const { return font_; }

 private:
  std::optional<DialogFont> font_;
};

}  // namespace plcresources
