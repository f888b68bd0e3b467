// Flat exports of the message channels: the main program's side and the
// message windows' side.
#include "messages/channels.h"
#include "sheetlink/sheetlink.h"

using namespace sheetlink;

// The three show exports differ only in channel. messages::show rejects codes outside
// kShowWithCancel to kShowClose. It returns kShownWithoutWindow when the text is kept but no live
// window took it.
SHEETLINK_API std::int16_t SheetShowMessage(std::int16_t code, const char* text) {
  return messages::show(kChannelMessage, code, text);
}

SHEETLINK_API std::int16_t SheetShowError(std::int16_t code, const char* text) {
  return messages::show(kChannelError, code, text);
}

SHEETLINK_API std::int16_t SheetShowModemMessage(std::int16_t code, const char* text) {
  return messages::show(kChannelModem, code, text);
}

SHEETLINK_API std::int16_t SheetSetMessageWindow(std::int16_t channel, std::uint32_t window) {
  return messages::set_window(channel, window);
}

SHEETLINK_API std::int16_t SheetGetModemCancel() { return messages::take_modem_cancel(); }

SHEETLINK_API std::int16_t SheetGetMessageKind() { return messages::get_kind(); }

// record must be large enough for the record type of this process's own channel. get_message
// copies that record's full size into it without a size check.
SHEETLINK_API std::int16_t SheetGetMessage(void* record) {
  if (record == nullptr) return kErrArgument;
  return messages::get_message(record);
}

// Only the message and modem channels are accepted. Acknowledging the modem channel also sets the
// flag that SheetGetModemCancel takes.
SHEETLINK_API std::int16_t SheetAckMessage(std::int16_t channel) { return messages::acknowledge(channel); }
