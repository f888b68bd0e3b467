// The flat functions of sheetlink: the main program's half (requests,
// commands, events, hand-overs, message channels, state) and the calls of
// the message windows. A window is the endpoint id of the frame or dialog
// that receives the private messages (0 = none). Every function returns at
// once: nothing here waits for the spreadsheet side. Unless said otherwise
// the result is a code of records.h (0 or negative).
#pragma once

#include <cstdint>

#include "sheetlink/export.h"
#include "sheetlink/records.h"

// ------------------------------------------------------------ main program

// Messages go to `window` from now on (its base read from TAVRO.INI now);
// 0 stops them.
SHEETLINK_API std::int16_t SheetSetMainWindow(std::uint32_t window);
// Closes the request or command just served with `code`: the exchange the
// calling thread took up (SheetGet...) since its last SheetAck, or, when it
// fetched nothing, one of the kinds served without a fetch. An exchange
// opened since, after the requester of the one served gave up, stays open.
SHEETLINK_API std::int16_t SheetAck(std::int16_t code);
SHEETLINK_API std::int16_t SheetSetBusy(std::int16_t busy);

SHEETLINK_API std::int16_t SheetGetRequest(sheetlink::SheetRequest* request, sheetlink::SheetValue* value,
                                           sheetlink::SheetExtra* extra);
// `item` counts from 1 to the batch count the batch message carried.
SHEETLINK_API std::int16_t SheetGetBatchItem(sheetlink::SheetRequest* request, sheetlink::SheetValue* value,
                                             std::int16_t item);
SHEETLINK_API std::int16_t SheetPutResult(const sheetlink::SheetValue* value);
// `book` and `sheet` receive at most 256 bytes each, NUL included.
SHEETLINK_API std::int16_t SheetGetCommand(sheetlink::SheetCommandRecord* record, char* book, char* sheet);
SHEETLINK_API std::int16_t SheetGetCyclicCommand(std::int16_t* timer, std::int16_t* state,
                                                 std::int32_t* interval);

// Event 0 .. 1599: its state 0 or 1 (or a negative code).
SHEETLINK_API std::int16_t SheetGetEvent(std::int16_t event);
SHEETLINK_API std::int16_t SheetSetEvent(std::int16_t event, std::int16_t state);
SHEETLINK_API std::int16_t SheetReadEvents(sheetlink::EventTable* table);
SHEETLINK_API std::int16_t SheetWriteEvents(const sheetlink::EventTable* table);

SHEETLINK_API std::int16_t SheetSetLinkState(std::int16_t code);
SHEETLINK_API std::int16_t SheetGetLinkState(std::int16_t* state);
// Withdraws the announcement `*state` (1 or 2) when it is still the
// current one; `*state` receives the link state after the call.
SHEETLINK_API std::int16_t SheetClearLinkState(std::int16_t* state);

// Each hand-over replaces what the same call handed over before.
SHEETLINK_API std::int16_t SheetPutDisplayValues(const sheetlink::DisplayRecord* records,
                                                 const sheetlink::DisplayText* texts, std::int16_t count);
SHEETLINK_API std::int16_t SheetPutFileRequests(const sheetlink::FileRequest* table, std::int16_t count);
// 1000 macro numbers, -1 (0xFFFF) = none.
SHEETLINK_API std::int16_t SheetPutMacroRequests(const std::int16_t* table);
SHEETLINK_API std::int16_t SheetPutMailStatus(std::int16_t definition, const sheetlink::MailStatusRecord* record);
SHEETLINK_API std::int16_t SheetPutMailData(std::int16_t definition, sheetlink::MailDataBuffer* buffer);

// Message channels 0, 1 and 3: `code` 100, 101, 103 show `text` with a
// button, 102 without one, 104 closes the window (text may be null). The
// text is kept for the window (cut to 255 bytes at a character boundary).
SHEETLINK_API std::int16_t SheetShowMessage(std::int16_t code, const char* text);
SHEETLINK_API std::int16_t SheetShowError(std::int16_t code, const char* text);
SHEETLINK_API std::int16_t SheetShowModemMessage(std::int16_t code, const char* text);
SHEETLINK_API std::int16_t SheetSetMessageWindow(std::int16_t channel, std::uint32_t window);
// Non-zero once after the user cancelled on the modem window.
SHEETLINK_API std::int16_t SheetGetModemCancel();
SHEETLINK_API std::int16_t SheetSetComPort(std::int16_t port);
// Non-zero while the main program operates.
SHEETLINK_API std::int16_t SheetIsCollecting();

// ---------------------------------------------------------- message window

// The channel whose window this process is to show (0, 1 or 3), else -1.
SHEETLINK_API std::int16_t SheetGetMessageKind();
// Fills the record of this process's channel (MsgDispRecord,
// ErrorDispRecord or ModemDispRecord).
SHEETLINK_API std::int16_t SheetGetMessage(void* record);
// The user pressed the button of channel 0 or 3.
SHEETLINK_API std::int16_t SheetAckMessage(std::int16_t channel);

// ------------------------------------------------------- settings editors

// The network type of the main program's connection, as the settings
// editors ask it (commonlib_W_sNetworkType): 4 when stations are reached
// through the VOLKA network of a modem, another value otherwise.
SHEETLINK_API std::int16_t sheetlink_W_sNetworkTypeModem();
