#include "command_frame.h"
#include "frame_loop.h"

#include <cstdio>

#include "plclink/codes.h"
#include "plclink/device_names.h"
#include "commands/reply_parsing.h"

namespace plccmd {

std::optional<StationText> frame_station(int station, bool all_stations) {
  StationText text{};
  if (station == kStationOnLine) {
    std::snprintf(text.text, sizeof text.text, "EE");
  } else if (all_stations && station == kStationAll) {
    std::snprintf(text.text, sizeof text.text, "FF");
  } else if (station > 0 && station <= kHighestNumberedStation) {
    std::snprintf(text.text, sizeof text.text, "%02d", station);
  } else {
    return std::nullopt;
  }
  return text;
}

bool decode_words(std::string_view reply, std::size_t at, std::span<std::int16_t> out) {
  const std::string_view data = plclink::part_data(reply, at);
  if (data.size() < out.size() * kWordChars) return false;
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = MP_asc2bin(data.data() + i * kWordChars, nullptr);
  }
  return true;
}

std::optional<std::uint16_t> parse_word(std::string_view four) {
  if (four.size() < kWordChars) return std::nullopt;
  unsigned value = 0;
  // The high byte's characters come second.
  constexpr std::size_t kOrder[kWordChars] = {2, 3, 0, 1};
  for (const std::size_t at : kOrder) {
    const char c = four[at];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else {
      return std::nullopt;
    }
    value = value << 4 | digit;
  }
  return static_cast<std::uint16_t>(value);
}

void append_words(std::string& text, std::span<const std::int16_t> words) {
  char four[kWordChars + 1];
  for (const std::int16_t word : words) {
    MP_bin2asc(word, four);
    text.append(four, kWordChars);
  }
}

int send_frame(plclink::TaskCommand& command, int station, std::string_view text,
               std::uint16_t flags) {
  command.new_request(station, flags);
  if (!command.format_frame("%.*s", static_cast<int>(text.size()), text.data())) {
    return command.set_result(plclink::kErrBadArgument);
  }
  return command.send();
}

CommandProgress::CommandProgress(const plclink::OpenRecord& open, CommandResources& resources,
                                 Texts texts, std::int32_t range, bool cancel_button,
                                 WindowId parent)
    : ui_(progress_ui()),
      parent_(ui_.dialog_parent(parent != 0 ? parent : open.parent_window)),
      dialog_(parent_, ui_) {
  // The user must not start another command from the parent meanwhile; a
  // parent that was disabled already is left to whoever disabled it.
  if (parent_ != 0 && ui_.is_enabled(parent_)) {
    ui_.set_enabled(parent_, false);
    parent_was_enabled_ = true;
  }
  resources.load(open);
  dialog_.Create();
  if (!cancel_button) dialog_.HideCancel();
  dialog_.SetWindowText(command_string(texts.title_id));
  dialog_.SetMessage(command_string(texts.message_id));
  dialog_.SetRange(0, range);
  dialog_.RedrawWindow();
}

CommandProgress::~CommandProgress() {
  if (parent_was_enabled_) ui_.set_enabled(parent_, true);
  dialog_.DestroyWindow();
}

bool CommandProgress::cancel_asked() {
  dialog_.PumpMessage();
  return dialog_.cancel_flag() == 1;
}

void CommandProgress::hide_bar() {
  dialog_.HideProgressBar();
  dialog_.RedrawWindow();
}

void CommandProgress::set_range(std::int32_t range) { dialog_.SetRange(0, range); }

void CommandProgress::set_message(std::string_view text) {
  dialog_.SetMessage(text);
  dialog_.RedrawWindow();
}

void CommandProgress::advance(std::int32_t position) {
  dialog_.SetPos(position);
  dialog_.RedrawWindow();
}

}  // namespace plccmd
