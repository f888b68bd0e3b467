/*
 * Maps each network kind to its dialog template, stored port kind and box label, and derives which
 * kinds a run offers and where it starts. A table indexed by kind number backs the three lookups,
 * and each lookup falls back to a fixed value for a number outside 0 to 16. adjust_kind_mask
 * narrows or widens the caller's allowed-kind mask by the tool code's last two digits.
 * kind_from_port picks a starting kind from a record's port kind, preferring a variant that the
 * mask allows.
 */
#include "runner/network_kinds.h"

#include <array>

#include "frame/texts.h"
#include "plclink/codes.h"

namespace commsetup {
namespace {

struct KindRow {
  int dialog;
  int port_kind;
  int label;
};

// One row per kind, in kind order, so a kind number is its row index. More rows than kKindCount
// would not compile, while fewer would leave the trailing rows zero.
constexpr std::array<KindRow, kKindCount> kKinds = {{
    {kDialogSerial, plclink::kPortSerial, kStrLabelVolka},              // 0
    {kDialogSerial, plclink::kPortModem, kStrLabelModem},               // 1
    {kDialogBoard, plclink::kPortBoardH, kStrLabelBoardH},              // 2
    {kDialogBoard, plclink::kPortBoardP, kStrLabelBoardP},              // 3
    {kDialogEthernet, plclink::kPortEthernet, kStrLabelEthernet},       // 4
    {kDialogBoard, plclink::kPortNone, kStrLabelNoConnection},          // 5
    {kDialogSerial, plclink::kPortSerial, kStrLabelRs232c},             // 6
    {kDialogEthernetLocal, plclink::kPortEthernet, kStrLabelEthernetLocal},    // 7
    {kDialogEthernetRemote, plclink::kPortEthernet17, kStrLabelEthernetRemote}, // 8
    {kDialogFixedSerial, plclink::kPortSerial, kStrLabelModem},         // 9
    {kNoDialog, plclink::kPortModem, 0},                                // 10
    {kDialogSerial, plclink::kPortSerial, kStrLabelVolka},              // 11
    {kDialogEthernet, plclink::kPortEthernet, kStrLabelEthernet},       // 12
    {kDialogEthernetRemote, plclink::kPortEthernet17, kStrLabelEthernetRemote}, // 13
    {kDialogEthernetLocal, plclink::kPortEthernet, kStrLabelEthernetLocal},     // 14
    {kDialogUsb, plclink::kPortUsb, kStrLabelUsb},                      // 15
    {kDialogUsb, plclink::kPortUsb, kStrLabelUsb},                      // 16
}};

// Returns nullptr for any number outside 0 to 16, so each caller below supplies its own fallback.
const KindRow* row(int kind) {
  return kind >= 0 && kind < kKindCount ? &kKinds[static_cast<std::size_t>(kind)] : nullptr;
}

// Tool kinds that change the allowed kinds.
constexpr int kToolGeneral = 0;
// Values compared with tool_kind(tool_code), the code modulo 100; a tool code of 105, for example,
// selects kToolDial.
constexpr int kToolMain = 1;
constexpr int kToolSettings = 3;
constexpr int kToolFixedSerial = 4;
constexpr int kToolDial = 5;
constexpr int kToolLocalEthernet = 6;
constexpr int kToolUsbTool = 11;
constexpr int kToolDial2 = 16;

}  // namespace

// Returns kNoDialog both for kind 10, whose row has no dialog, and for an out-of-range kind.
int dialog_of_kind(int kind) {
  const KindRow* r = row(kind);
  return r != nullptr ? r->dialog : kNoDialog;
}

// An out-of-range kind falls back to the serial port kind.
int port_kind_of_kind(int kind) {
  const KindRow* r = row(kind);
  return r != nullptr ? r->port_kind : plclink::kPortSerial;
}

// Returns 0 for kind 10 and for out-of-range kinds.
int label_of_kind(int kind) {
  const KindRow* r = row(kind);
  return r != nullptr ? r->label : 0;
}

// A negative tool code returns the mask unchanged; this also keeps negative remainders of
// tool_kind out of the switch. Each case clears some kind bits and may set others. For
// kToolGeneral only the exact code 0 adds 0x8000, so 100 or 200 pass through as given. Settings
// tools branch on whether kind 10 is already allowed. Tool kinds without a case keep the mask.
KindMask adjust_kind_mask(int tool_code, KindMask mask) {
  if (tool_code < 0) return mask;
  switch (tool_kind(tool_code)) {
    case kToolGeneral:
      return tool_code == 0 ? mask | 0x8000 : mask;
    case kToolMain:
      return mask & ~KindMask{0x250};
    case kToolSettings:
      return has_kind(mask, kKindModemNoDialog) ? (mask & ~KindMask{0x4760}) | 0x8003
                                                : (mask & ~KindMask{0x4360}) | 0x8001;
    case kToolFixedSerial:
      return (mask & ~KindMask{0x41E3}) | 0x210;
    case kToolDial:
    case kToolDial2:
      return mask & ~KindMask{0x240};
    case kToolLocalEthernet:
      return (mask & ~KindMask{0x43E2}) | 0x11;
    case kToolUsbTool:
      return mask | 0x8000;
    default:
      return mask;
  }
}

// The result can lie outside the mask. For example, Ethernet with tool 3 gives kind 4 when kind 7
// is not allowed, and the type box then checks it against the mask. An unknown port kind maps to
// the no-connection kind.
int kind_from_port(int port_kind, int tool_code, KindMask mask) {
  const int tool = tool_kind(tool_code);
  switch (port_kind) {
    case plclink::kPortSerial:
      // For tool kind 2, serial prefers kind 6 when allowed, else kind 11.
      if (tool == 2) return has_kind(mask, kKindRs232c) ? kKindRs232c : kKindVolkaTransfer;
      if (tool == kToolFixedSerial) return kKindFixedSerial;
      return kKindVolka;
    case plclink::kPortBoardH: return kKindBoardH;
    case plclink::kPortBoardP: return kKindBoardP;
    case plclink::kPortEthernet:
      switch (tool) {
        case kToolMain:
        case kToolDial:
        case 9:
        case kToolDial2:
          return has_kind(mask, kKindEthernetLocal2) ? kKindEthernetLocal2 : kKindEthernetLocal;
        case 2: return has_kind(mask, kKindEthernet) ? kKindEthernet : kKindEthernet2;
        case kToolSettings: return has_kind(mask, kKindEthernetLocal) ? kKindEthernetLocal : kKindEthernet;
        default: return kKindEthernet;
      }
    case plclink::kPortModem:
    case plclink::kPortModemNoDial: return kKindModem;
    case plclink::kPortEthernet17:
      return has_kind(mask, kKindEthernetRemote2) ? kKindEthernetRemote2 : kKindEthernetRemote;
    case plclink::kPortUsb: return has_kind(mask, kKindUsbLong) ? kKindUsbLong : kKindUsb;
    default: return kKindNoConnection;
  }
}

}  // namespace commsetup
