// The Ethernet dialogs' own texts (UTF-8), the model of every language's
// resources; empty when there is none.
#pragma once

#include <string_view>

namespace commsetup {

std::string_view ethernet_own_string(int id);
std::string_view ethernet_own_caption(int dialog);
std::string_view ethernet_own_control(int dialog, int control);

}  // namespace commsetup
