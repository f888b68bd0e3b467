/*
 * Converts between numeric port codes and a port kind plus number. Serial and modem ports each
 * have a code range of their own, plus a second range offset from a base by the COM number.
 * port_of_code accepts both ranges. checked_port_code keeps the offset forms and the listed fixed
 * codes and turns any other code into kPortCodeComFirst. port_code_text goes the other way,
 * writing corrected port numbers back into the record.
 */
#include "tasks/port_codes.h"

#include "plclink/codes.h"

namespace plclink {
namespace {

bool in(int value, int low, int high) { return value >= low && value <= high; }

constexpr int kComCodeFirst = kPortCodeComBase + kComPortFirst;
constexpr int kComCodeLast = kPortCodeComBase + kComPortLast;
constexpr int kModemCodeFirst = kPortCodeModemBase + kComPortFirst;
constexpr int kModemCodeLast = kPortCodeModemBase + kComPortLast;

int checked_com_port(OpenRecord& record) {
  // An out-of-range COM number is replaced by the first COM port and stored back, so the record
  // matches the code produced.
  if (!in(record.port_number, kComPortFirst, kComPortLast)) record.port_number = kComPortFirst;
  return record.port_number;
}

}  // namespace

bool is_serial_port_code(int code) {
  return in(code, kPortCodeComFirst, kPortCodeComLast) || in(code, kComCodeFirst, kComCodeLast);
}

bool is_modem_port_code(int code) {
  return in(code, kPortCodeModemFirst, kPortCodeModemLast) ||
         in(code, kModemCodeFirst, kModemCodeLast);
}

int checked_port_code(int code) {
  // The offset serial and modem forms pass unchanged.
  if (in(code, kComCodeFirst, kComCodeLast) || in(code, kModemCodeFirst, kModemCodeLast)) {
    return code;
  }
  if (in(code, kPortCodeNone, kPortCodeEthernet) || code == kPortCodeEthernet17 ||
      code == kPortCodeUsb) {
    return code;
  }
  return kPortCodeComFirst;
}

PortOfCode port_of_code(int code) {
  if (in(code, kPortCodeComFirst, kPortCodeComLast)) return {kPortSerial, code};
  if (in(code, kComCodeFirst, kComCodeLast)) return {kPortSerial, code - kPortCodeComBase};
  if (in(code, kPortCodeModemFirst, kPortCodeModemLast)) {
    // The modem's own range maps to a port number by subtracting kPortCodeModemShift, not by its
    // base.
    return {kPortModem, code - kPortCodeModemShift};
  }
  if (in(code, kModemCodeFirst, kModemCodeLast)) return {kPortModem, code - kPortCodeModemBase};
  // Board H codes give board numbers counted from 0.
  if (in(code, kPortCodeBoardH0, kPortCodeBoardH2)) return {kPortBoardH, code - kPortCodeBoardH0};
  switch (code) {
    case kPortCodeBoardP: return {kPortBoardP, 0};
    case kPortCodeEthernet: return {kPortEthernet, 0};
    case kPortCodeEthernet17: return {kPortEthernet17, 0};
    // USB carries kManagerUsb as its number instead of 0.
    case kPortCodeUsb: return {kPortUsb, kManagerUsb};
    default: return {kPortNone, 0};
  }
}

std::string port_code_text(OpenRecord& record) {
  switch (record.port_kind) {
    case kPortSerial: return std::to_string(kPortCodeComBase + checked_com_port(record));
    case kPortBoardH:
      // An out-of-range board number is reset to 0, but the text is the board-0 code for every
      // board number.
      if (!in(record.port_number, 0, kBoardNumberLast)) record.port_number = 0;
      return std::to_string(kPortCodeBoardH0);
    case kPortBoardP: return std::to_string(kPortCodeBoardP);
    case kPortEthernet: return std::to_string(kPortCodeEthernet);
    case kPortModem:
    // Both modem kinds give the same offset modem code, so the text cannot tell the no-dial kind
    // apart.
    case kPortModemNoDial: return std::to_string(kPortCodeModemBase + checked_com_port(record));
    case kPortEthernet17: return std::to_string(kPortCodeEthernet17);
    case kPortUsb: return std::to_string(kPortCodeUsb);
    // Unknown kinds give the no-port code.
    default: return std::to_string(kPortCodeNone);
  }
}

}  // namespace plclink
