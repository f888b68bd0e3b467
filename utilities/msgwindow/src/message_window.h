// The message window of the spreadsheet side: one line of text and one
// button, for one message channel of sheetlink (0 messages, 1 errors,
// 3 modem messages). The model holds what the window shows and answers
// the private messages sheetlink posts; the Qt view only draws it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace msgwindow {

inline constexpr std::int16_t kChannelMessage = 0;
inline constexpr std::int16_t kChannelError = 1;
inline constexpr std::int16_t kChannelModem = 3;

// Offsets of the private messages from the base.
inline constexpr std::uint32_t kWithCancel = 100;
inline constexpr std::uint32_t kWithOk = 101;
inline constexpr std::uint32_t kTextOnly = 102;
inline constexpr std::uint32_t kWithForcedQuit = 103;
inline constexpr std::uint32_t kClose = 104;

// 1024 + [ETC] WMUSERST of the work folder's TAVRO.INI; 100 when missing or
// when a message of the base would leave the private range, as sheetlink
// and the main program take it, so that all three agree.
std::int32_t message_base(int user_start);

struct ChannelInfo {
  std::int16_t channel;
  const char* class_name;  // of the endpoint sheetlink posts to
  const char* caption;
};
// nullptr for a number that is no channel.
const ChannelInfo* channel_info(std::int16_t channel);

// Which window to open: asked up to three times, for channel 0, then 1,
// then 3; nullopt when none of the answers fits.
std::optional<std::int16_t> choose_channel(const std::function<std::int16_t()>& ask);

// What a message record of the channel holds for the window: its text
// (CP932, up to the first NUL) and, for channels 0 and 3, the button code.
struct Message {
  std::string text;
  std::optional<std::int16_t> button;
};
// Room a record needs; a shorter one reads as padded with NUL bytes.
inline constexpr std::size_t kRecordSize = 512;
Message read_record(std::int16_t channel, std::span<const char> record);

// The calls into sheetlink.
struct SheetPort {
  virtual ~SheetPort() = default;
  virtual void set_window(std::int16_t channel, std::uint32_t window) = 0;
  virtual void get_message(std::span<char> record) = 0;
  virtual void acknowledge(std::int16_t channel) = 0;
};

class MessageWindowModel {
 public:
  MessageWindowModel(std::int16_t channel, std::int32_t base, SheetPort& sheet);

  const ChannelInfo& info() const { return *info_; }
  // Before the window exists: sheetlink forgets an earlier one.
  void prepare();
  // The window exists under `window`: registered, the message fetched and
  // shown.
  void attach(std::uint32_t window);
  // The window goes: the registration is withdrawn (once).
  void detach();

  enum class Reaction { ignored, refreshed, close };
  Reaction on_private_message(std::uint32_t number);
  // The button: channels 0 and 3 report it; the window then closes.
  void press();

  const std::string& text() const { return text_; }  // CP932
  bool button_shown() const { return button_shown_; }
  const std::string& button_caption() const { return button_caption_; }

 private:
  bool has_button_states() const;
  void fetch();
  void apply(std::int16_t code);

  std::int16_t channel_;
  const ChannelInfo* info_;
  std::int32_t base_;
  SheetPort& sheet_;
  std::string text_;
  bool button_shown_ = true;
  std::string button_caption_;
  bool attached_ = false;
};

}  // namespace msgwindow
