// The records and numbers that pass between the main program and the
// spreadsheet side through sheetlink: requests and commands, the event
// table, display values, file and macro requests, mail status and mail
// data, and the message records of the message windows. Every record is
// packed and little-endian; the offsets below are what both sides rely on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sheetlink {

// ---------------------------------------------------------------------------
// Result codes of the flat functions (int16).
inline constexpr std::int16_t kOk = 0;
inline constexpr std::int16_t kShownWithoutWindow = 1;  // message kept; no window shows it yet
inline constexpr std::int16_t kErrArgument = -1;        // null pointer, number out of range
inline constexpr std::int16_t kErrNoState = -2;         // the shared state cannot be opened
inline constexpr std::int16_t kErrStateBusy = -3;       // the shared state stayed locked
inline constexpr std::int16_t kErrNothingPending = -4;  // no request or command of that kind waits
inline constexpr std::int16_t kErrTooLarge = -5;        // more entries than sheetlink's table holds
inline constexpr std::int16_t kErrNoChannel = -6;       // this process shows no message channel

// ---------------------------------------------------------------------------
// The main program's link service, through which the spreadsheet side
// learns that something was announced (the data of the item is only a
// changing number; what was announced is the link state).
inline constexpr const char* kLinkService = "TAVRO";
inline constexpr const char* kLinkTopic = "LinkTopic";
inline constexpr const char* kLinkItem = "Item1";

// ---------------------------------------------------------------------------
// Private messages: the number posted is the receiver's base + an offset.
// A base is 1024 (the first private message number) + [ETC] WMUSERST of the
// work folder's TAVRO.INI, 100 when the key is missing or out of range
// (message_base_of below).
inline constexpr std::int32_t kFirstPrivateMessage = 1024;
inline constexpr std::int32_t kDefaultUserStart = 100;

// To the main program's frame; wparam of kBatchRequest = the item count.
inline constexpr std::int32_t kBatchRequest = 0;
inline constexpr std::int32_t kSingleRequest = 1;
inline constexpr std::int32_t kCommand = 2;
inline constexpr std::int32_t kDisplayTaken = 3;
inline constexpr std::int32_t kFileDone = 4;
inline constexpr std::int32_t kMacroDone = 5;
inline constexpr std::int32_t kCollectStart = 6;
inline constexpr std::int32_t kCollectStop = 7;
inline constexpr std::int32_t kCyclicCommand = 16;
inline constexpr std::int32_t kStationCheck = 17;
inline constexpr std::int32_t kMailReset = 18;

// Message window codes (SheetShowMessage and its kin); the window of the
// channel is posted base + code.
inline constexpr std::int16_t kShowWithCancel = 100;
inline constexpr std::int16_t kShowWithOk = 101;
inline constexpr std::int16_t kShowTextOnly = 102;
inline constexpr std::int16_t kShowWithForcedQuit = 103;
inline constexpr std::int16_t kShowClose = 104;

// The private messages end here; the highest offset posted on a base is
// the message windows' close code. [ETC] WMUSERST counts only when every
// message of its base stays in the private range; else the default does.
inline constexpr std::int32_t kLastPrivateMessage = 0x7FFF;
inline constexpr std::int32_t kHighestMessageOffset = kShowClose;
constexpr bool user_start_fits(long long user_start) {
  return user_start >= 0 && kFirstPrivateMessage + user_start + kHighestMessageOffset <= kLastPrivateMessage;
}
constexpr std::int32_t message_base_of(long long user_start) {
  return kFirstPrivateMessage + static_cast<std::int32_t>(user_start_fits(user_start) ? user_start : kDefaultUserStart);
}

// Message channels.
inline constexpr std::int16_t kChannelMessage = 0;
inline constexpr std::int16_t kChannelError = 1;
inline constexpr std::int16_t kChannelModem = 3;
inline constexpr std::int16_t kNoChannel = -1;  // SheetGetMessageKind: no window is wanted

// Link states (SheetSetLinkState, SheetGetLinkState).
inline constexpr std::int16_t kLinkTaken = 0;
inline constexpr std::int16_t kLinkDisplay = 1;
inline constexpr std::int16_t kLinkFiles = 2;
inline constexpr std::int16_t kLinkMacros = 3;
inline constexpr std::int16_t kLinkMail = 4;
inline constexpr std::int16_t kLinkThreadStop = 5;
inline constexpr std::int16_t kLinkCollectionStopped = 9;

// Command types of SheetCommandRecord.
inline constexpr std::int16_t kCommandStart = 1;
inline constexpr std::int16_t kCommandReread = 2;
inline constexpr std::int16_t kCommandPublishAll = 3;
inline constexpr std::int16_t kCommandRereadCollecting = 4;
inline constexpr std::int16_t kCommandReload = 10;
inline constexpr std::int16_t kCommandClose = 11;
inline constexpr std::int16_t kCommandStop = 99;

// Request kinds of SheetRequest.
inline constexpr std::int16_t kRequestContact = 1;  // a contact or an event
inline constexpr std::int16_t kRequestWord = 2;
inline constexpr std::int16_t kRequestText = 3;
inline constexpr std::int16_t kRequestStation = 5;

// COM port (SheetSetComPort).
inline constexpr std::int16_t kComPortNone = 0;
inline constexpr std::int16_t kComPortUsb = -1;

// Table sizes.
inline constexpr std::size_t kEventCount = 1600;            // V0 .. V99F
inline constexpr std::size_t kBatchItemMax = 1000;
inline constexpr std::size_t kDisplayRecordMax = 8192;
inline constexpr std::size_t kFileRequestMax = 600;
inline constexpr std::size_t kMacroRequestCount = 1000;
inline constexpr std::int16_t kNoMacroRequest = -1;         // 0xFFFF
inline constexpr std::size_t kMailDefinitionCount = 100;
inline constexpr std::size_t kCyclicTimerCount = 100;       // timers 1 .. 100
inline constexpr std::size_t kMessageTextSize = 256;        // with its NUL

// Longest texts, without the NUL.
inline constexpr std::size_t kDeviceLettersMax = 3;
inline constexpr std::size_t kDeviceNumberMax = 5;
inline constexpr std::size_t kValueTextMax = 32;
inline constexpr std::size_t kTextWordsMax = 16;            // words of a text request (its form)
inline constexpr std::size_t kNameMax = 255;                // book and sheet
inline constexpr std::size_t kMailPathMax = 299;

#pragma pack(push, 1)

// One request of the spreadsheet side.
struct SheetRequest {
  std::int16_t kind;       // kRequest*; any other kind does nothing
  std::int16_t station;    // 0 .. 254, 255 = all stations
  char device[4];          // device letters, NUL-terminated ("R", "DT", "V")
  char number[6];          // device number text, NUL-terminated
  // Contact: 1 set/reset, else a pulse; word: 1 = 16-bit, 2 = 32-bit;
  // text: number of words (at most kTextWordsMax).
  std::int16_t form;
  // Contact and station: -1 off, 0 toggle, 1 on, else the value's first 32
  // bits; word: operation-formula number (0 none).
  std::int16_t operation;
};

// The value area of a request (input) and of its result (output).
struct SheetValue {
  double value;
  char text[34];            // NUL-terminated, at most 32 characters
  std::int16_t text_colour;
  std::int16_t back_colour; // -1 = none
  std::uint8_t unused[2];
};

// The extra area of a single request.
struct SheetExtra {
  std::int16_t unused0;
  std::int16_t station;     // the sheet item's station
  std::uint8_t unused4[4];
  std::int16_t definition;  // bit-text or operation-formula number
  std::int16_t cell[2];     // the sheet item's cell reference
};

struct SheetCommandRecord {
  std::int16_t type;        // kCommand*
  std::uint8_t unused[2];
  char book[256];           // may be empty
  char sheet[256];
  std::uint8_t unused_end[4];
};

// The states of the events V0 .. V99F (event = word * 16 + bit): 0 off, 1 on.
struct EventTable {
  std::uint8_t state[kEventCount];
};

// One shown cell's values.
struct DisplayRecord {
  std::int16_t type;         // 0 contact, 1 word, 3 event relay, 4/5 station state; -1 ends a list
  std::int16_t station;
  std::int16_t format;       // data format of a word record
  std::int16_t word_count;
  std::int16_t definition;
  std::int16_t cell[2];
  std::int16_t values[17];   // the words read; for contacts and states only the first
  double value;              // numeric value of a word record
  std::int16_t extra;
};

// The text of the display record with the same index.
struct DisplayText {
  double value;
  char text[34];             // NUL-terminated
  std::int16_t text_colour;  // 0 .. 7
  std::int16_t back_colour;  // -1 = none
};

// One file request (the first 272 bytes of a sheet's file-request
// definition; words counted in 16-bit units from the start).
struct FileRequest {
  std::int16_t station;         // word 0
  std::int16_t cell[2];         // words 1, 2
  char file_name[258];          // words 3 .. 131, NUL-terminated
  std::int16_t number;          // word 132
  std::int16_t event_number;    // word 133
  std::int16_t event_value;     // word 134
  std::int16_t variant;         // word 135
};

// What a mail definition needs of the spreadsheet side.
struct MailStatusRecord {
  std::int16_t cell_data;       // 1: the definition sends cell data
  std::int16_t zero;
  std::int16_t all_sheets;      // 1: every sheet's data is updated
  std::int16_t attach_book;     // 1: the book is attached
  char sheet[41];
  char start_cell[8];
  char end_cell[8];
  std::uint8_t unused[600];
};

// Filled by SheetPutMailData: two NUL-terminated paths.
struct MailDataBuffer {
  std::uint8_t unused[65];
  char book_path[300];          // the spreadsheet book
  char cell_data_path[300];     // a text file with the definition's cell data
};

// The message records of SheetGetMessage, one per channel.
struct MsgDispRecord {          // channel 0
  std::uint8_t unused[6];
  std::int16_t button;          // 100 Cancel, 101 OK, 102 none, 103 Forced quit
  char text[kMessageTextSize];
};
struct ErrorDispRecord {        // channel 1
  std::uint8_t unused[96];
  char text[kMessageTextSize];
};
struct ModemDispRecord {        // channel 3
  std::uint8_t unused[182];
  std::int16_t button;
  char text[kMessageTextSize];
};

#pragma pack(pop)

static_assert(sizeof(SheetRequest) == 18);
static_assert(offsetof(SheetRequest, device) == 4 && offsetof(SheetRequest, number) == 8);
static_assert(offsetof(SheetRequest, form) == 14 && offsetof(SheetRequest, operation) == 16);
static_assert(sizeof(SheetValue) == 48);
static_assert(offsetof(SheetValue, text) == 8 && offsetof(SheetValue, text_colour) == 42);
static_assert(offsetof(SheetValue, back_colour) == 44);
static_assert(sizeof(SheetExtra) == 14);
static_assert(offsetof(SheetExtra, station) == 2 && offsetof(SheetExtra, definition) == 8);
static_assert(offsetof(SheetExtra, cell) == 10);
static_assert(sizeof(SheetCommandRecord) == 520);
static_assert(offsetof(SheetCommandRecord, book) == 4 && offsetof(SheetCommandRecord, sheet) == 260);
static_assert(sizeof(EventTable) == 1600);
static_assert(sizeof(DisplayRecord) == 58);
static_assert(offsetof(DisplayRecord, cell) == 10 && offsetof(DisplayRecord, values) == 14);
static_assert(offsetof(DisplayRecord, value) == 48 && offsetof(DisplayRecord, extra) == 56);
static_assert(sizeof(DisplayText) == 46);
static_assert(offsetof(DisplayText, text) == 8 && offsetof(DisplayText, text_colour) == 42);
static_assert(offsetof(DisplayText, back_colour) == 44);
static_assert(sizeof(FileRequest) == 272);
static_assert(offsetof(FileRequest, file_name) == 6 && offsetof(FileRequest, number) == 2 * 132);
static_assert(offsetof(FileRequest, variant) == 2 * 135);
static_assert(sizeof(MailStatusRecord) == 665);
static_assert(offsetof(MailStatusRecord, sheet) == 8 && offsetof(MailStatusRecord, start_cell) == 49);
static_assert(offsetof(MailStatusRecord, end_cell) == 57 && offsetof(MailStatusRecord, unused) == 65);
static_assert(sizeof(MailDataBuffer) == 665);
static_assert(offsetof(MailDataBuffer, book_path) == 65);
static_assert(offsetof(MailDataBuffer, cell_data_path) == 365);
static_assert(offsetof(MsgDispRecord, button) == 6 && offsetof(MsgDispRecord, text) == 8);
static_assert(offsetof(ErrorDispRecord, text) == 96);
static_assert(offsetof(ModemDispRecord, button) == 182 && offsetof(ModemDispRecord, text) == 184);

}  // namespace sheetlink
