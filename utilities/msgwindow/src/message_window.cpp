/*
 * Holds the message window's model: the known channels, how each channel's record is read, and how
 * private messages change the window. A MessageWindowModel registers with the SheetPort by
 * channel: prepare passes 0, attach passes the window and reads the record into text and button,
 * and detach clears the registration once. Later messages counted from base_ either close the
 * window or fetch the record again and set the button. The error channel keeps a fixed OK button
 * and only refreshes its text.
 */
#include "message_window.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "sheetlink/records.h"

namespace msgwindow {
namespace {

constexpr std::array<ChannelInfo, 3> kChannels{{
    {kChannelMessage, "msgwindow_CLASS", "TAVRO Message window"},
    {kChannelError, "W_TCERRMSG_CLASS", "TAVRO Error wndow"},
    {kChannelModem, "W_TCMODEMMSG_CLASS", "TAVRO Modem Message window"},
}};

// Where each record keeps its fields.
constexpr std::size_t kMessageButton = 6;
constexpr std::size_t kMessageText = 8;
constexpr std::size_t kErrorText = 96;
constexpr std::size_t kModemButton = 182;
constexpr std::size_t kModemText = 184;

std::string text_at(std::span<const char> record, std::size_t offset) {
  // An offset past the record gives empty text; a text without a NUL runs to the record's end.
  if (offset >= record.size()) return {};
  const auto begin = record.begin() + static_cast<std::ptrdiff_t>(offset);
  return std::string(begin, std::find(begin, record.end(), '\0'));
}

std::int16_t i16_at(std::span<const char> record, std::size_t offset) {
  std::uint8_t bytes[2] = {0, 0};
  for (std::size_t i = 0; i < 2 && offset + i < record.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(record[offset + i]);
  }
  // Little-endian: bytes 0x34 0x12 give 0x1234, and bytes past the record read as 0.
  return static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
}

const char* caption_of(std::int16_t code) {
  switch (code) {
    case kWithCancel: return "Cancel";
    case kWithOk: return "OK";
    case kWithForcedQuit: return "Forced quit";
    default: return nullptr;
  }
}

}  // namespace

std::int32_t message_base(int user_start) { return sheetlink::message_base_of(user_start); }

const ChannelInfo* channel_info(std::int16_t channel) {
  for (const ChannelInfo& info : kChannels) {
    if (info.channel == channel) return &info;
  }
  return nullptr;
}

std::optional<std::int16_t> choose_channel(const std::function<std::int16_t()>& ask) {
  for (std::int16_t channel : {kChannelMessage, kChannelError, kChannelModem}) {
    // ask is called again for each candidate, up to three times; a kind that matches no channel
    // gives nullopt.
    if (ask() == channel) return channel;
  }
  return std::nullopt;
}

Message read_record(std::int16_t channel, std::span<const char> record) {
  Message m;
  switch (channel) {
    case kChannelMessage:
      m.button = i16_at(record, kMessageButton);
      m.text = text_at(record, kMessageText);
      break;
    case kChannelError:
      m.text = text_at(record, kErrorText);
      break;
    case kChannelModem:
      m.button = i16_at(record, kModemButton);
      m.text = text_at(record, kModemText);
      break;
    default:
      break;
  }
  return m;
}

MessageWindowModel::MessageWindowModel(std::int16_t channel, std::int32_t base, SheetPort& sheet)
    : channel_(channel), info_(channel_info(channel)), base_(base), sheet_(sheet) {
  if (info_ == nullptr) info_ = &kChannels[0];
  // The error window's button closes it and says "OK" from the start.
  if (!has_button_states()) button_caption_ = "OK";
}

bool MessageWindowModel::has_button_states() const { return channel_ != kChannelError; }

void MessageWindowModel::prepare() { sheet_.set_window(channel_, 0); }

void MessageWindowModel::attach(std::uint32_t window) {
  sheet_.set_window(channel_, window);
  attached_ = true;
  std::array<char, kRecordSize> record{};
  sheet_.get_message(record);
  const Message m = read_record(channel_, record);
  text_ = m.text;
  // A code without a caption leaves the default caption, and kTextOnly hides the button.
  if (has_button_states() && m.button) {
    if (*m.button == kTextOnly) {
      button_shown_ = false;
    } else if (const char* caption = caption_of(*m.button)) {
      button_caption_ = caption;
    }
  }
}

void MessageWindowModel::detach() {
  // Only the first call after attach clears the registration.
  if (!attached_) return;
  attached_ = false;
  sheet_.set_window(channel_, 0);
}

void MessageWindowModel::fetch() {
  std::array<char, kRecordSize> record{};
  sheet_.get_message(record);
  text_ = read_record(channel_, record).text;
}

void MessageWindowModel::apply(std::int16_t code) {
  if (code == kTextOnly) {
    button_shown_ = false;
  } else {
    button_shown_ = true;
    button_caption_ = caption_of(code);
  }
}

MessageWindowModel::Reaction MessageWindowModel::on_private_message(std::uint32_t number) {
  // Example: with base 1000, message 1000 + kClose closes the window, and any number below 1000 is
  // ignored.
  if (number < static_cast<std::uint32_t>(base_)) return Reaction::ignored;
  const std::uint32_t offset = number - static_cast<std::uint32_t>(base_);
  if (offset == kClose) return Reaction::close;
  // Apart from kClose, only offsets from kWithCancel to kWithForcedQuit take effect.
  if (offset < kWithCancel || offset > kWithForcedQuit) return Reaction::ignored;
  if (!has_button_states()) {
    // On the error channel only kTextOnly refreshes the text, and no button state is applied.
    if (offset != kTextOnly) return Reaction::ignored;
    fetch();
    return Reaction::refreshed;
  }
  fetch();
  apply(static_cast<std::int16_t>(offset));
  return Reaction::refreshed;
}

void MessageWindowModel::press() {
  // Pressing the button on the error channel acknowledges nothing.
  if (has_button_states()) sheet_.acknowledge(channel_);
}

}  // namespace msgwindow
