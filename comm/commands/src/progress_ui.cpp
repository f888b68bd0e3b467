#include <mutex>

#include "plccmd/progress_ui.h"

#if PLCCMD_WITH_QT
#include "qt/qt_progress_ui.h"
#endif

namespace plccmd {

// Defined here, so that the library itself holds the interfaces' vtables
// and type information for every program that implements them.
ProgressView::~ProgressView() = default;
ProgressUi::~ProgressUi() = default;

void ProgressUi::serve_while(const std::function<void()>& work) { work(); }

namespace {

// Without a display there are no windows: nothing to disable, nothing to
// show and nobody to cancel; the commands run as they would with a window.
class HeadlessProgressUi final : public ProgressUi {
 public:
  WindowId dialog_parent(WindowId) override { return 0; }
  WindowId window_owner(WindowId, WindowId) override { return 0; }
  bool is_enabled(WindowId) override { return false; }
  void set_enabled(WindowId, bool) override {}
  std::unique_ptr<ProgressView> create_view(WindowId) override { return nullptr; }
};

std::mutex g_mutex;
ProgressUi* g_installed = nullptr;

}  // namespace

ProgressUi& progress_ui() {
  std::lock_guard lock(g_mutex);
  if (g_installed != nullptr) return *g_installed;
#if PLCCMD_WITH_QT
  if (ProgressUi* qt = qt_progress_ui()) return *qt;
#endif
  static HeadlessProgressUi headless;
  return headless;
}

void set_progress_ui(ProgressUi* ui) {
  std::lock_guard lock(g_mutex);
  g_installed = ui;
}

}  // namespace plccmd
