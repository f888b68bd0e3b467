// The small commands: one PLC text protocol command each (or one request
// of another kind), sent on the command template and answered with one
// result code.
//
// Station arguments: 0 is the station the line is plugged into ("EE");
// any other is written with two digits (all digits from 100 on), except
// where a command says "AA" or "FF".
//
// Reply rules:
//   T  "$" 0; "!" and a code: the code negated (decimal when it begins
//      with a digit, else hexadecimal: "41" -41, "A1" -161); "&" CR
//      (more parts) -10100; empty or anything else -10099.
//   S  "$" 0; "!" as above; anything else -10099.
// The route and timer words of the OpenRecord that the basic commands
// read: the route number is the route kind word (offset 286), the
// route-active byte the routing route number (288), the routed station the
// routing unit number (289), and the board timer word the first two bytes
// of the first text field (offset 120).
//
// Every command: -10007 when the task is not open, the manager's and the
// transport's codes as they are (the reply is then not read and the
// outputs stay untouched), -10028 for the argument errors named below,
// which are found before anything is sent. Outputs are written only for a
// "$" reply that carries every field a command decodes; a shorter one
// gives -10099.
#pragma once

#include <cstdint>

#include "plclink/blocks.h"
#include "plclink/export.h"
#include "plclink/records.h"

namespace plclink {

#pragma pack(push, 1)

// The area of QorFill.
struct FillArea {
  std::int32_t kind;  // DeviceKind: 0 L, 1 R, 2 Y, 3 X, 16 E (contact words), 6 LD, 9 DT, 10 FL
  std::int32_t unused1;
  std::int32_t unused2;
  std::int32_t first;
  std::int32_t last;
};
static_assert(sizeof(FillArea) == 20);

// One entry of Qor0D's list.
struct ToolCommandEntry {
  std::int32_t kind;      // DeviceKind: 4, 5, 6, 9, 10, 30 or 31
  std::int32_t sub_kind;  // kind 10 only: 1 and 2 select their own codes
  std::int32_t unused;
  std::int32_t first;
  std::int32_t second;
};
static_assert(sizeof(ToolCommandEntry) == 20);

// One device of Qor17's list.
struct DeviceListEntry {
  std::int32_t kind;  // DeviceKind; -1 ends a list whose count is 0
  std::int32_t number;
  std::int32_t unused1;
  std::int32_t unused2;
};
static_assert(sizeof(DeviceListEntry) == 16);

inline constexpr int kDeviceListMost = 16;

// Qor17's list: a count (0: up to the first entry of kind -1), then the
// entries; at most 16 are sent.
struct DeviceList {
  std::int32_t count;
  DeviceListEntry entries[kDeviceListMost];
};
static_assert(sizeof(DeviceList) == 4 + 16 * kDeviceListMost);

#pragma pack(pop)

// QorSendRec's flag: the frame sets the route (a route request, kind 16).
inline constexpr std::uint32_t kSendRecRoute = 0x2;

// QorPcLinkRead's buffer: the relay data, then the register data.
inline constexpr std::size_t kPcLinkReadSize = kPcLinkRelayBytes + kPcLinkRegisterBytes;

}  // namespace plclink

using plclink::DeviceList;
using plclink::OpenRecord;
using plclink::FillArea;
using plclink::ToolCommandEntry;

// ---------------------------------------------------------------------------
// Basic commands.

// Writes one contact: "#WCS", the area letter of `kind`, the contact
// (T, C and E: four decimal digits; others: the word in three decimal
// digits and the bit in one hexadecimal digit) and "1" or "0". Station 255
// writes "FF" (every station) and reads no reply. -10028 for a kind
// without an area letter. Reply: S.
PLCLINK_API std::int32_t QorWCS(OpenRecord* open, std::int16_t station, std::int16_t kind,
                                std::int16_t number, std::int16_t value);
// Run mode ("#RMR", mode 1) or program mode ("#RMP", any other). Reply: T.
// The next command of the task reaches the PLC 100 ms after the reply at
// the earliest.
PLCLINK_API std::int32_t QorRM(OpenRecord* open, std::int16_t station, std::int16_t mode);
// "#SS%04d%02X" (a, b & 0xFF). Reply: T.
PLCLINK_API std::int32_t QorSS(OpenRecord* open, std::int16_t station, std::int16_t a,
                               std::int32_t b);
// "#TC%02X" (code & 0xFF). Reply: T.
PLCLINK_API std::int32_t QorTC(OpenRecord* open, std::int16_t station, std::int32_t code);
// The route switch of a routed unit: "#PT00", the record's route number
// (four hexadecimal digits) and "0001" (on) or "0000", to the record's
// routed station when its route is active, else to station 0. Reply: T.
PLCLINK_API std::int32_t QorPT(OpenRecord* open, std::int32_t on);
// Without an active route in the record: 0, nothing sent. Otherwise
// Qor0C_02 to station 0 with the record's route number (on) or 0 (off).
PLCLINK_API std::int32_t QorExtCmdSetRout(OpenRecord* open, std::int32_t on);
// Passes a frame the caller built, check code and CR included: the check
// code and CR are cut (before an "&", the two characters before it are
// cut and the frame ends with the "&"), and it goes as a text request, or
// as a route request (kind 16, flag kSendRecRoute). Without a reply buffer
// the manager is told that no reply is wanted; with one (2050 bytes) the
// reply is copied there and classified as QorGetResponse does; a frame to
// every station ("FF"), which nobody answers, ends with the send's result
// and an empty reply there. -10014 for a missing or empty frame; -10028
// for one too short for its check code and CR or longer than a request
// holds. In the touch-panel replay without a manager: 0 at once.
PLCLINK_API std::int32_t QorSendRec(OpenRecord* open, std::uint32_t flags, const char* frame,
                                    char* reply);
// As QorSendRec, for `station`.
PLCLINK_API std::int32_t QorSendRec02(OpenRecord* open, std::int16_t station, std::uint32_t flags,
                                      const char* frame, char* reply);
// Data the manager received from the line (kind 27): min(n, 2050) bytes of
// the reply area into out; the send's result.
PLCLINK_API std::int32_t QorRecData(OpenRecord* open, std::uint16_t n, char* out);
// Sets the board timer (kind 11) from the record's timer word (the first
// two bytes of its first text field); the send's result.
PLCLINK_API std::int32_t QorTimeSet(OpenRecord* open);
// Reads the PC-link area (kind 25): 512 bytes of relay data, then 8192
// bytes of register data into buffer (kPcLinkReadSize); the send's result.
PLCLINK_API std::int32_t QorPcLinkRead(OpenRecord* open, char* buffer);
// The same into two buffers (512 and 8192 bytes), written only on success.
PLCLINK_API std::int32_t QorPcLinkReadVB(OpenRecord* open, char* relays, char* registers);

// ---------------------------------------------------------------------------
// Numbered tool commands ("#0A" to "#3C"). A route of 1 to 127 selects the
// routed form "#EX00" + command + route; 0 or below the plain form.
// Arguments named `ignored` are not read.

PLCLINK_API std::int32_t Qor0A(OpenRecord* open, std::int16_t station, std::int16_t ignored,
                               std::int8_t route);
// "#0B%1X%05d%05d%04X"; routed "#EX000B" with the route in hexadecimal.
PLCLINK_API std::int32_t Qor0B(OpenRecord* open, std::int16_t station, std::int16_t ignored,
                               std::int8_t route, std::int16_t a, std::int32_t b, std::int32_t c,
                               std::int16_t d);
// As Qor0C_02, with route 10 sent as 16.
PLCLINK_API std::int32_t Qor0C(OpenRecord* open, std::int16_t station, std::int16_t route);
// Route selection "#0C%02X" as a route request (kind 16); station 170 is
// "AA". -10028 for a route above 16 or below 0. On an Ethernet port with
// the header setting 1 no reply is read (0).
PLCLINK_API std::int32_t Qor0C_02(OpenRecord* open, std::int16_t station, std::int16_t route);
// Mode 1 with a list: "#EX000D01", the count (1 to 8) and per entry its
// code and two values; mode 1 without a list: "#EX000D00"; other modes
// "#0D". -10028 for a count or kind outside those.
PLCLINK_API std::int32_t Qor0D(OpenRecord* open, std::int16_t station, std::int32_t mode,
                               std::int32_t count, const ToolCommandEntry* list);
PLCLINK_API std::int32_t Qor0E(OpenRecord* open, std::int16_t station);
// Reply S; with flag bit 4 of the record set no reply is read.
PLCLINK_API std::int32_t Qor0F(OpenRecord* open, std::int16_t station);
PLCLINK_API std::int32_t Qor14(OpenRecord* open, std::int16_t station);
// "#15" and the mode; modes 0 and 2 add the value (low byte first). S.
PLCLINK_API std::int32_t Qor15(OpenRecord* open, std::int16_t station, std::int16_t mode,
                               std::int16_t value);
// "#15" and the mode; modes 4 to 7 add the sub-mode, mode 6 with sub-mode 7
// "LODR"; modes 0, 2, 4, 5 and 6 (sub-mode not 7) the value. S.
PLCLINK_API std::int32_t Qor15new(OpenRecord* open, std::int16_t station, std::int16_t mode,
                                  std::uint8_t sub_mode, std::int16_t value);
// "#15" and the mode in hexadecimal; modes 8 and 10 add the text's eight
// characters (blank-padded) in hexadecimal. T.
PLCLINK_API std::int32_t Qor15_8(OpenRecord* open, std::int16_t station, std::uint8_t mode,
                                 const char* text);
// As Qor15_8 with mode 12 (four characters) and 13 (eight), then b. T.
PLCLINK_API std::int32_t Qor15_8H(OpenRecord* open, std::int16_t station, std::uint8_t mode,
                                  const char* text, std::uint8_t b);
// "#16%05d" (routed "#EX0016"); from a "$" reply: o1 (2 digits), o2 (5),
// o4 (5), and in the routed form o3 (2) too. S.
PLCLINK_API std::int32_t Qor16(OpenRecord* open, std::int16_t station, std::int16_t ignored,
                               std::int8_t route, std::int32_t number, std::int16_t* o1,
                               std::int32_t* o2, std::int32_t* o3, std::int32_t* o4);
// As Qor16; o0 takes the route echo of the routed form.
PLCLINK_API std::int32_t Qor16New(OpenRecord* open, std::int16_t station, std::int16_t ignored,
                                  std::int8_t route, std::int32_t number, std::int32_t* o0,
                                  std::int16_t* o1, std::int32_t* o2, std::int32_t* o3,
                                  std::int32_t* o4);
// "#17" and up to 16 device names. -10028 for a negative count or a kind
// without a name. T.
PLCLINK_API std::int32_t Qor17(OpenRecord* open, std::int16_t station, const DeviceList* list);
// "#18" and 16 flags, each 0, 1 or 2 (else -10028). T.
PLCLINK_API std::int32_t Qor18(OpenRecord* open, std::int16_t station, const std::uint8_t* flags);
PLCLINK_API std::int32_t Qor19(OpenRecord* open, std::int16_t station);
// "#1B" and three flags; f1 needs f2 (else -10028). T.
PLCLINK_API std::int32_t Qor1B(OpenRecord* open, std::int16_t station, std::int32_t f1,
                               std::int32_t f2, std::int32_t f3);
PLCLINK_API std::int32_t Qor1C(OpenRecord* open, std::int16_t station, std::int32_t f);
// "#1D" and the kind; from a "$" reply: kinds 0 and 1 one 16-bit value,
// kind 2 twelve characters, kind 4 sixteen 16-bit values into out; other
// kinds nothing. S.
PLCLINK_API std::int32_t Qor1D(OpenRecord* open, std::int16_t station, std::uint8_t kind,
                               void* out);
PLCLINK_API std::int32_t Qor1F(OpenRecord* open, std::int16_t station);
// Asks the manager for one byte received on the line (kind 26); a result
// above 0 means one came and is in out.
PLCLINK_API std::int32_t Qor1Receive(OpenRecord* open, std::uint8_t* out);
PLCLINK_API std::int32_t Qor21(OpenRecord* open, std::int16_t station, std::int16_t ignored,
                               std::int8_t route);
PLCLINK_API std::int32_t Qor25(OpenRecord* open, std::int16_t station);
PLCLINK_API std::int32_t Qor26(OpenRecord* open, std::int16_t station);
PLCLINK_API std::int32_t Qor29(OpenRecord* open, std::int16_t station);
PLCLINK_API std::int32_t Qor2A(OpenRecord* open, std::int16_t station);
PLCLINK_API std::int32_t Qor2B(OpenRecord* open, std::int16_t station);
PLCLINK_API std::int32_t Qor2C(OpenRecord* open, std::int16_t station);
// "#33" (routed "#EX0033") and a, b in five digits; one try. S.
PLCLINK_API std::int32_t Qor33(OpenRecord* open, std::int16_t station, std::int16_t ignored,
                               std::int8_t route, std::int32_t a, std::int32_t b);
// "#39" and the unit twice; from a "$" reply three values. T.
PLCLINK_API std::int32_t Qor39(OpenRecord* open, std::int16_t station, std::uint8_t unit,
                               std::int16_t* o1, std::int16_t* o2, std::int16_t* o3);
// -60 for first above last; sends "#3CFF" only when b is 0 and last is 0
// or below, else 0 without sending. S.
PLCLINK_API std::int32_t Qor3C(OpenRecord* open, std::int16_t station, std::uint8_t b,
                               std::int32_t first, std::int32_t last);
PLCLINK_API std::int32_t QorEX0D(OpenRecord* open, std::int16_t station, std::uint8_t a,
                                 std::uint8_t b, std::uint8_t c, std::uint8_t d, std::int16_t e,
                                 std::int16_t f);
PLCLINK_API std::int32_t QorEX0E(OpenRecord* open, std::int16_t station, std::uint8_t a,
                                 std::uint8_t b, std::uint8_t c);
PLCLINK_API std::int32_t QorEx21(OpenRecord* open, std::int16_t station, std::uint8_t a);
// Fills an area with one value ("#SC" for contact words, "#SD" for data
// registers, the value high byte first). -10028 for another kind. T.
PLCLINK_API std::int32_t QorFill(OpenRecord* open, std::int16_t station, const FillArea* area,
                                 std::int16_t value);
// Note the order: the command number comes before the station. One try. S.
PLCLINK_API std::int32_t QorSubPgDel(OpenRecord* open, std::int16_t command, std::int16_t station,
                                     std::int16_t ignored, std::int8_t route, std::int32_t number);
// As QorSubPgDel, then `count` values low byte first. A "$" reply with "1"
// after the echo gives the two digits after it as the result. S.
PLCLINK_API std::int32_t QorSubPgWtIn(OpenRecord* open, std::int16_t command,
                                      std::int16_t station, std::int16_t ignored,
                                      std::int8_t route, std::int32_t number, std::int32_t count,
                                      const std::int16_t* values);
