/*
 * Builds the table once, on first call, by joining each component's rows in a fixed order; every
 * later call returns that same vector.
 */
#include "window_table.h"

#include "rows.h"

namespace windows_test {

const std::vector<WindowRow>& window_rows() {
  static const std::vector<WindowRow> rows = [] {
    std::vector<WindowRow> all;
    for (auto part : {commsetup_rows(), plccmd_rows(), modem_rows(), monitor_rows(), collect_rows(),
                      utilities_rows(), editors_rows(), plugins_rows(), mail_rows(), appstart_rows(),
                      prefedit_rows()}) {
      all.insert(all.end(), part.begin(), part.end());
    }
    return all;
  }();
  return rows;
}

}  // namespace windows_test
