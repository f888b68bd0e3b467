// Device kinds of the data-collection programs and the text form of each.
// The numbers are stored in every settings record and sent by the
// spreadsheet side, so they never change.
#pragma once

#include <cstdint>

namespace commonlib {

using DeviceKind = std::int16_t;

namespace device_kind {
inline constexpr DeviceKind L = 0;         // link relays
inline constexpr DeviceKind R = 1;         // internal relays
inline constexpr DeviceKind Y = 2;         // outputs
inline constexpr DeviceKind X = 3;         // inputs
inline constexpr DeviceKind SV = 4;        // timer/counter set values
inline constexpr DeviceKind EV = 5;        // timer/counter elapsed values
inline constexpr DeviceKind LD = 6;        // link registers
inline constexpr DeviceKind R_SPECIAL = 7; // special relays R9000..R910F
inline constexpr DeviceKind dt = 8;        // special data registers
inline constexpr DeviceKind DT = 9;        // data registers
inline constexpr DeviceKind FL = 10;       // file registers
inline constexpr DeviceKind T = 11;        // timer contacts
inline constexpr DeviceKind C = 12;        // counter contacts
inline constexpr DeviceKind m = 17;        // event words
inline constexpr DeviceKind M = 18;        // memory relays
inline constexpr DeviceKind V = 22;        // event relays
inline constexpr DeviceKind WV = 23;       // event relay words
}  // namespace device_kind

}  // namespace commonlib
