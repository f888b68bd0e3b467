#include <cstdio>
#include <mutex>

#include "csvexport/save_as_ui.h"
#include "export/csv_file_out.h"

#if CSVEXPORT_WITH_QT
#include "qt/qt_save_as_ui.h"
#endif

namespace csvexport {
namespace {

// Without a display there is nobody to choose a file: the dialog is
// cancelled, and messages go to standard error.
class HeadlessSaveAsUi final : public SaveAsUi {
 public:
  std::optional<std::filesystem::path> choose_file(std::uint32_t, const SaveAsRequest&) override {
    return std::nullopt;
  }
  void show_message(std::uint32_t, std::string_view text) override {
    std::fprintf(stderr, "csvexport: %.*s\n", static_cast<int>(text.size()), text.data());
  }
};

std::mutex g_mutex;
SaveAsUi* g_installed = nullptr;

}  // namespace

// Defined here, so that the library holds the interface's vtable for every
// program that implements it.
SaveAsUi::~SaveAsUi() = default;

void set_save_as_ui(SaveAsUi* ui) {
  std::lock_guard lock(g_mutex);
  g_installed = ui;
}

SaveAsUi& active_save_as_ui() {
  std::lock_guard lock(g_mutex);
  if (g_installed != nullptr) return *g_installed;
#if CSVEXPORT_WITH_QT
  if (SaveAsUi* qt = qt_save_as_ui()) return *qt;
#endif
  static HeadlessSaveAsUi headless;
  return headless;
}

}  // namespace csvexport
