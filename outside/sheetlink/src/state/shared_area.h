// The state sheetlink keeps for both sides, in one shared memory under one
// named mutex. Every process that uses sheetlink holds it open, so it lives
// as long as the main program or a spreadsheet client runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sheetlink/records.h"

namespace sheetlink::detail {

inline constexpr const char* kAreaName = "SheetLink State";
inline constexpr const char* kLockName = "SheetLink Lock";
// Set whenever an exchange is answered or dropped; the requester waits on it.
inline constexpr const char* kAnswerEventName = "SheetLink Answer";

inline constexpr std::uint32_t kAreaMagic = 0x4B4C4853;  // "SHLK"
inline constexpr std::uint32_t kAreaVersion = 3;

// Index of a message channel in the area: channels 0, 1 and 3.
inline constexpr std::size_t kChannelSlots = 3;

enum ExchangeState : std::int16_t {
  kExchangeFree = 0,
  kExchangePending = 1,   // claimed by a requester; posted once `posted` is 1
  kExchangeAnswered = 2,  // SheetAck came; the requester collects the answer
  kExchangeDropped = 3,   // its main program has gone, or withdrew without taking it up
};

// The kinds the main program answers after fetching what they carry
// (SheetGetRequest, SheetGetBatchItem, SheetGetCommand,
// SheetGetCyclicCommand). The others (the answers to what it announced, a
// station check) it answers without a fetch, so their answers look alike.
inline bool answered_after_fetch(std::int32_t offset) {
  return offset == kSingleRequest || offset == kBatchRequest || offset == kCommand || offset == kCyclicCommand;
}

#pragma pack(push, 1)

// The one exchange that the main program answers with SheetAck.
struct Exchange {
  std::uint32_t sequence;        // counts exchanges, so a late hand never touches a newer one
  std::int32_t requester_pid;
  std::uint32_t target;          // the main window it was posted to
  std::int32_t offset;           // which message (kSingleRequest, kCommand, ...)
  std::int16_t state;            // ExchangeState
  std::int16_t posted;
  std::int16_t abandoned;        // the requester stopped waiting
  std::int16_t code;             // SheetAck's code
  std::int16_t result_put;
  std::int16_t batch_count;
  std::int16_t fetched;          // the main program took it up (SheetGet*)
  std::int16_t unused;
  SheetRequest request;
  SheetValue value;
  SheetExtra extra;
  SheetValue result;
  SheetCommandRecord command;
  std::int16_t cyclic_timer;
  std::int16_t cyclic_state;
  std::int32_t cyclic_interval;
  SheetRequest batch_requests[kBatchItemMax];
  SheetValue batch_values[kBatchItemMax];
};

struct MessageChannel {
  std::uint32_t window;          // registered window, 0 none
  std::int32_t base;             // its message base, read when it registered
  std::int32_t starter_pid;      // the message-window program started for it
  std::int16_t wanted;           // a message waits for a window
  std::int16_t shown;            // a message is up
  std::int16_t code;             // the last code
  std::int16_t button;
  std::int16_t acknowledged;     // its button was pressed since the last message
  char text[kMessageTextSize];
};

struct SharedArea {
  std::uint32_t magic;
  std::uint32_t version;
  std::uint32_t size;
  std::uint32_t main_window;
  std::int32_t main_base;
  std::int16_t busy;
  std::int16_t link_state;
  std::int16_t com_port;
  std::int16_t collecting;
  std::int16_t modem_cancel;
  std::int16_t display_pending;
  std::int16_t files_pending;
  std::int16_t macros_pending;
  std::int32_t display_count;
  std::int32_t file_count;
  // The kind (offset) of an exchange answered without a fetch that was
  // posted and given up by its requester before the main program answered
  // it; 0 none. The next SheetAck that follows no fetch is its answer, so
  // no other exchange of such a kind is opened until it has come.
  std::int16_t owed_answer;
  std::int16_t unused_head;
  Exchange exchange;
  EventTable events;
  DisplayRecord display_records[kDisplayRecordMax];
  DisplayText display_texts[kDisplayRecordMax];
  FileRequest files[kFileRequestMax];
  std::int16_t macros[kMacroRequestCount];
  std::int16_t mail_pending[kMailDefinitionCount];
  MailStatusRecord mail_status[kMailDefinitionCount];
  MailDataBuffer mail_data[kMailDefinitionCount];
  MessageChannel channels[kChannelSlots];
};

#pragma pack(pop)

static_assert(sizeof(Exchange) == 32 + 18 + 48 + 14 + 48 + 520 + 8 + kBatchItemMax * (18 + 48));
static_assert(sizeof(MessageChannel) == 22 + kMessageTextSize);
static_assert(offsetof(SharedArea, exchange) == 48);
static_assert(sizeof(SharedArea) ==
              48 + sizeof(Exchange) + 1600 + kDisplayRecordMax * (58 + 46) + kFileRequestMax * 272 +
                  kMacroRequestCount * 2 + kMailDefinitionCount * (2 + 665 + 665) +
                  kChannelSlots * sizeof(MessageChannel));

}  // namespace sheetlink::detail
