// The network kinds a parameter run offers (0 to 16): the entries of the
// network-type box, the index of the runner's dialog table and the bits of
// the allowed-kind mask; the run's flag word and the status word of each
// dialog.
#pragma once

#include <cstdint>

namespace commsetup {

inline constexpr int kKindCount = 17;

enum NetworkKind : int {
  kKindVolka = 0,            // "VOLKA(RS232C)"
  kKindModem = 1,
  kKindBoardH = 2,           // "ZIRADA-R"
  kKindBoardP = 3,           // "VIVEVU-V"
  kKindEthernet = 4,
  kKindNoConnection = 5,
  kKindRs232c = 6,
  kKindEthernetLocal = 7,
  kKindEthernetRemote = 8,
  kKindFixedSerial = 9,      // a serial port with a fixed frame format
  kKindModemNoDialog = 10,   // never listed, no dialog
  kKindVolkaTransfer = 11,   // "VOLKA(RS232C)" with transfer through another port
  kKindEthernet2 = 12,
  kKindEthernetRemote2 = 13,
  kKindEthernetLocal2 = 14,
  kKindUsb = 15,
  kKindUsbLong = 16,         // USB with time-outs from 5 s
};

using KindMask = std::uint32_t;
constexpr KindMask kind_bit(int kind) { return KindMask{1} << kind; }
constexpr bool has_kind(KindMask mask, int kind) {
  return kind >= 0 && kind < kKindCount && (mask & kind_bit(kind)) != 0;
}

// The run's flag word.
inline constexpr std::uint32_t kParamWrite = 0x10000000;       // store after OK
inline constexpr std::uint32_t kParamTest = 0x20000000;        // trial connection
inline constexpr std::uint32_t kParamOwnRecord = 0x40000000;   // the caller gave its record
inline constexpr std::uint32_t kParamRouteReset = 0x80000000;  // reset the station designation

// The status word of a dialog (ParamStatus).
inline constexpr std::uint16_t kStatusValuesChanged = 0x0001;
inline constexpr std::uint16_t kStatusKindChanged = 0x0002;
inline constexpr std::uint16_t kStatusModemDisconnected = 0x0004;

// Results of a run and of its dialogs.
inline constexpr int kResultOk = 1;
inline constexpr int kResultCancel = 2;
inline constexpr int kResultBusy = 3;        // also: the user chose another kind
inline constexpr int kResultOtherKind = 3;
inline constexpr int kResultModemConnected = 10;
inline constexpr int kResultModemDisconnected = 20;

// Dialog templates.
inline constexpr int kDialogTransfer = 102;
inline constexpr int kDialogSerial = 130;
inline constexpr int kDialogBoard = 152;
inline constexpr int kDialogEthernet = 164;
inline constexpr int kDialogEthernetLocal = 166;
inline constexpr int kDialogEthernetRemote = 169;
inline constexpr int kDialogFixedSerial = 170;
inline constexpr int kDialogRunel = 183;
inline constexpr int kDialogUsb = 185;
inline constexpr int kNoDialog = 0;

// The tool code's kind of calling program (ToolCode modulo 100).
inline constexpr int tool_kind(int tool_code) { return tool_code % 100; }

// The dialog of a kind (kNoDialog for kind 10), the port kind it stores
// and the string id of its label in the network-type box.
int dialog_of_kind(int kind);
int port_kind_of_kind(int kind);
int label_of_kind(int kind);

// The allowed kinds as the calling program's tool code changes them.
KindMask adjust_kind_mask(int tool_code, KindMask mask);

// The kind a record's port kind starts at, before the mask is applied.
int kind_from_port(int port_kind, int tool_code, KindMask mask);

}  // namespace commsetup
