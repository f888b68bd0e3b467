// CDlgFont on Qt windows: the FontDialog adapter of a widget and its
// children, for every program and library whose dialogs are Qt widgets.
// Control ids are the widgets' object names.
#pragma once

#include <span>

#include <QWidget>

#include "plcresources/dlg_font.h"

namespace plcresources {

// Gives the font to `window` (unless `children_only`) and to each of its
// child widgets whose object name is not one of `kept_ids`. Nothing when
// the holder has no font.
void apply_font(const CDlgFont& font, QWidget* window, bool children_only,
                std::span<const int> kept_ids = {});

}  // namespace plcresources
