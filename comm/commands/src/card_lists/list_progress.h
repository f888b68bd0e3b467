// The one progress window of a memory-card list call (a list copy or the
// card image): each entry or stage gets its text and range, and the file
// exchanges move its bar on from where the previous file of the entry left
// it. With the record's progress windows hidden it shows nothing and
// nothing cancels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "command_frame.h"
#include "command_texts.h"
#include "memory_card/card_transfer.h"
#include "plccmd/progress_ui.h"
#include "plclink/records.h"

namespace plccmd {

class ListProgress final : public CardProgress {
 public:
  ListProgress(const plclink::OpenRecord& open, CommandResources& resources, int message_id,
               bool cancel_button);

  // A new entry or stage: its text, the bar 0 .. range at 0.
  void start(const std::string& text, std::int32_t range);
  // The exchange that follows moves the bar on from `position`.
  void carry_from(std::int32_t position) { carried_ = position; position_ = position; }
  std::int32_t position() const { return position_; }

  // For the frame loop: after each part.
  bool cancel_asked() override;
  void advance(std::int32_t part) override;

  // The window that dialogs of the call go over.
  WindowId window() const;

 private:
  std::optional<CommandProgress> dialog_;
  std::int32_t carried_ = 0;
  std::int32_t position_ = 0;
};

}  // namespace plccmd
