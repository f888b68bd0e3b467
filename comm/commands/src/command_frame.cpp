/*
 * Gives the command layer its frame pieces and its progress window. It builds station fields and
 * converts words or bytes to and from a frame's hex characters. Sends run while the windows are
 * served, and the progress dialog disables its parent while it lives. The parsers check all input
 * before storing any, so a bad reply leaves the output as it was.
 */
#include "command_frame.h"
#include "frame_loop.h"

#include <charconv>
#include <cstdio>

#include "plclink/codes.h"
#include "plclink/device_names.h"
#include "commands/reply_parsing.h"

namespace plccmd {

// Station 7 gives "07". kStationAll becomes "FF" only when all_stations allows it. Numbers outside
// 1 to kHighestNumberedStation, other than the two named stations, give no text.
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
  if (data.size() != out.size() * kWordChars) return false;
  // Nothing is stored from an answer that is not whole words.
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (!parse_word(data.substr(i * kWordChars, kWordChars))) return false;
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<std::int16_t>(*parse_word(data.substr(i * kWordChars, kWordChars)));
  }
  return true;
}

// All `digits` characters must form the number: with digits 3, "12x" gives nothing, though
// from_chars alone would stop after "12".
std::optional<int> number_at(std::string_view text, std::size_t at, std::size_t digits, int base) {
  if (text.size() < at + digits) return std::nullopt;
  int value = 0;
  const char* first = text.data() + at;
  const auto [end, error] = std::from_chars(first, first + digits, value, base);
  if (error != std::errc{} || end != first + digits) return std::nullopt;
  return value;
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
    // The buffer has room for one more than kWordChars, and only kWordChars characters are
    // appended.
    MP_bin2asc(word, four);
    text.append(four, kWordChars);
  }
}

void append_byte_pairs(std::string& text, std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (const std::uint8_t byte : bytes) {
    // High digit first and in capitals: 0x3C appends "3C".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
}

bool decode_byte_pairs(std::string_view text, std::vector<std::uint8_t>& bytes) {
  // An odd length is refused before anything is appended.
  if (text.size() % 2 != 0) return false;
  const auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  const std::size_t before = bytes.size();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = digit(text[i]);
    const int low = digit(text[i + 1]);
    if (high < 0 || low < 0) {
      // Bytes appended before the bad digit are removed again, so the vector ends as the caller
      // gave it; "0AZ1" appends nothing.
      bytes.resize(before);
      return false;
    }
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return true;
}

int send_frame(plclink::TaskCommand& command, int station, std::string_view text,
               std::uint16_t flags) {
  command.new_request(station, flags);
  // The text is passed with its length, as a string_view need not end in a null.
  if (!command.format_frame("%.*s", static_cast<int>(text.size()), text.data())) {
    // A frame that does not format is recorded on the command as kErrBadArgument, and nothing is
    // sent.
    return command.set_result(plclink::kErrBadArgument);
  }
  return send_serving_windows(command);
}

int send_serving_windows(plclink::TaskCommand& command) {
  int result = 0;
  // The result is caught in the lambda, since it is the send's code and not serve_while's that is
  // returned.
  progress_ui().serve_while([&] { result = command.send(); });
  return result;
}

int send_next_part(plclink::TaskCommand& command, int station, char start, std::uint16_t flags,
                   plclink::StationNames names) {
  command.new_request(station, flags);
  // The frame is the start character, the station's text for `names`, and an ampersand.
  command.format_frame("%c%s&", start, plclink::station_text(station, names).c_str());
  int result = 0;
  progress_ui().serve_while([&] { result = command.send(plclink::REQ_TEXT, 0); });
  return result;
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
  // The resources are loaded before Create and before the title and message strings are looked up.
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
  // Messages are pumped first, so a waiting Cancel click sets the flag before it is read.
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
