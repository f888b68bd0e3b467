// The three message channels (0 general messages, 1 errors, 3 modem
// messages): the main program shows a text in one; sheetlink keeps it and
// tells the channel's window, which fetches it. A channel without a window
// has the message-window program started for it, when it is installed.
#pragma once

#include <cstdint>

namespace sheetlink::messages {

inline constexpr const char* kMessageWindowProgram = "msgwindow";

std::int16_t show(std::int16_t channel, std::int16_t code, const char* text);
std::int16_t set_window(std::int16_t channel, std::uint32_t window);
std::int16_t get_kind();
std::int16_t get_message(void* record);
std::int16_t acknowledge(std::int16_t channel);
std::int16_t take_modem_cancel();

}  // namespace sheetlink::messages
