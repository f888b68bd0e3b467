/*
 * Provides the recording progress interface and small helpers for the command tests. create_view
 * makes a shared Window record, keeps it in made and hands back a view that writes into it.
 * Because the test holds the same record, it can still read the shown fields, positions, pump
 * count and open flag after the command has destroyed the view. Parent lookups fall back to active
 * when no known window matches.
 */
#include "plccmd_fixture.h"

#include <algorithm>
#include <cstdio>

#include "plclink/plclink.h"

namespace plccmd_test {
namespace {

class RecordingView final : public plccmd::ProgressView {
 public:
  RecordingView(RecordingProgressUi& ui, std::shared_ptr<RecordingProgressUi::Window> window)
      : ui_(ui), window_(std::move(window)) {}
  // Closing the view is visible afterwards as open == false, so tests can check that the command
  // released its window.
  ~RecordingView() override { window_->open = false; }

  void show(const ProgressFields& fields) override {
    window_->shown = fields;
    // Only changes are kept: showing positions 1, 1, 2 records {1, 2}.
    if (window_->positions.empty() || window_->positions.back() != fields.position) {
      window_->positions.push_back(fields.position);
    }
  }
  bool pump() override {
    ++window_->pumps;
    if (ui_.on_pump) ui_.on_pump();
    // on_pump runs before the cancel check; with cancel_at_pump 1, the first pump already asks to
    // stop.
    return ui_.cancel_at_pump != 0 && window_->pumps == ui_.cancel_at_pump;
  }

 private:
  RecordingProgressUi& ui_;
  std::shared_ptr<RecordingProgressUi::Window> window_;
};

}  // namespace

WindowId RecordingProgressUi::dialog_parent(WindowId requested) {
  if (windows.count(requested) != 0) return requested;
  return active;
}

WindowId RecordingProgressUi::window_owner(WindowId parent, WindowId task_window) {
  // The parent is tried before the task window; if neither is known, active is returned.
  for (const WindowId id : {parent, task_window}) {
    if (windows.count(id) != 0) return id;
  }
  return active;
}

bool RecordingProgressUi::is_enabled(WindowId window) {
  const auto it = windows.find(window);
  // An unknown id counts as disabled.
  return it != windows.end() && it->second;
}

void RecordingProgressUi::set_enabled(WindowId window, bool enabled) {
  const auto it = windows.find(window);
  if (it != windows.end()) it->second = enabled;
}

std::unique_ptr<plccmd::ProgressView> RecordingProgressUi::create_view(WindowId parent) {
  auto window = std::make_shared<Window>();
  window->parent = parent;
  // Records the parent's state at creation, so a test can see whether the command disabled the
  // parent before opening its view.
  window->parent_enabled_at_creation = is_enabled(parent);
  made.push_back(window);
  return std::make_unique<RecordingView>(*this, window);
}

std::string word_text(const std::vector<std::uint16_t>& words) {
  std::string text;
  char four[8];
  for (const std::uint16_t word : words) {
    // Low byte first: 0x1234 gives "3412"; four has room for the four digits and the terminator.
    std::snprintf(four, sizeof four, "%02X%02X", word & 0xFF, word >> 8);
    text += four;
  }
  return text;
}

void PlccmdTest::set_capabilities(int unit, std::uint8_t flags) {
  QorTaskGetDataHandle(record_.task_number)->capability_flags[unit] = flags;
}

int PlccmdTest::lock_owner() const {
  const plclink::ManagerBlock* block = QorMgrGetDataHandle(kManager);
  // A missing block reads as 0, the same as no owner.
  return block != nullptr ? block->lock_owner : 0;
}

}  // namespace plccmd_test
