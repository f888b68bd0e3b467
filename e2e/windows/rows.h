// The rows of each component's windows (rows_<component>.cpp).
#pragma once

#include <vector>

#include "window_table.h"

namespace windows_test {

// Each function returns the window rows of one component and is defined in that component's rows
// file; appstart_rows, for example, returns ten rows named "appstarter …".
std::vector<WindowRow> commsetup_rows();
std::vector<WindowRow> plccmd_rows();
std::vector<WindowRow> modem_rows();
std::vector<WindowRow> monitor_rows();
std::vector<WindowRow> collect_rows();
std::vector<WindowRow> utilities_rows();
std::vector<WindowRow> mail_rows();
std::vector<WindowRow> appstart_rows();
std::vector<WindowRow> editors_rows();
std::vector<WindowRow> plugins_rows();
std::vector<WindowRow> prefedit_rows();

}  // namespace windows_test
