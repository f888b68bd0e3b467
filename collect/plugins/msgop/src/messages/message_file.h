// W_WRDMSG.PLC as bytes: its head and the message numbers it holds. A pure
// reading of the file.
#pragma once

#include <string_view>

namespace msgop {

// The head of a W_WRDMSG image and the message numbers it holds whole.
struct MessagesHead {
  bool version_ok = false;
  int count = 0;  // as the head says, within 0-100
  int whole = 0;  // of those, the ones the bytes hold whole
};
MessagesHead read_head(std::string_view bytes);

}  // namespace msgop
