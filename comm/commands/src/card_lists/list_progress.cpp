/*
 * Keeps the list call's progress window optional. With progress hidden, every method still tracks
 * the position but shows nothing, and cancel_asked is always false.
 */
#include "card_lists/list_progress.h"

namespace plccmd {

ListProgress::ListProgress(const plclink::OpenRecord& open, CommandResources& resources,
                           int message_id, bool cancel_button) {
  if (wants_progress(open, true)) {
    dialog_.emplace(open, resources, CommandProgress::Texts{kStrCardTitle, message_id}, 1,
                    cancel_button);
  }
}

void ListProgress::start(const std::string& text, std::int32_t range) {
  carry_from(0);
  if (!dialog_) return;
  dialog_->set_range(range);
  dialog_->advance(0);
  dialog_->set_message(text);
}

bool ListProgress::cancel_asked() { return dialog_ && dialog_->cancel_asked(); }

void ListProgress::advance(std::int32_t part) {
  // Carried 3 and part 2 put the bar at 5, the position the next file then carries.
  position_ = carried_ + part;
  if (dialog_) dialog_->advance(position_);
}

WindowId ListProgress::window() const { return dialog_ ? dialog_->parent() : 0; }

}  // namespace plccmd
