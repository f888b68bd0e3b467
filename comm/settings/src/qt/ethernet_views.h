// The Qt views of the Ethernet dialogs.
#pragma once

#include <memory>
#include <optional>

#include "qt/view_base.h"

namespace commsetup {

class SubDialog;

// The view of an Ethernet parameter dialog (164, 169); null for others.
std::unique_ptr<ParamView> make_ethernet_view(ParamDialog& dialog, QWidget* parent);
// Runs an Ethernet sub-dialog (163, 165, 174) modally; nullopt for others.
std::optional<int> run_ethernet_sub_dialog(SubDialog& dialog, QWidget* parent);

}  // namespace commsetup
