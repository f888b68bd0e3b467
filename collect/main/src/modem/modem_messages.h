// General messages and Message.log codes of the modem calls.
#pragma once

namespace tavro::msg {
inline constexpr int kModemStationSilent = 44;  // carries the station number (%d)
inline constexpr int kModemSitesCaption = 51;
inline constexpr int kModemSitesUnreadable = 52;
inline constexpr int kDialFailed = 53;
inline constexpr int kConnectionNumber = 61;  // followed by "%d : "
inline constexpr int kDialling = 63;
inline constexpr int kCallEnded = 64;
inline constexpr int kWaiting = 66;
inline constexpr int kUntilRetry = 67;
inline constexpr int kUntilNextCall = 68;
inline constexpr int kNoStationInUse = 69;
inline constexpr int kCallNotAnswered = 70;
inline constexpr int kNoRequestRegister = 71;
inline constexpr int kRequestUnreadable = 73;
inline constexpr int kLineLost = 74;
inline constexpr int kCallAbandoned = 75;
inline constexpr int kDialRetry = 76;
inline constexpr int kHangingUp = 77;
inline constexpr int kFixedLineLost = 78;
inline constexpr int kFixedLine = 79;
inline constexpr int kNoSuchConnection = 80;
inline constexpr int kModemReopenFailed = 81;
inline constexpr int kAttempt = 83;
inline constexpr int kAlarmCall = 84;
inline constexpr int kAlarmCallConnected = 85;
inline constexpr int kReceptionCall = 88;
inline constexpr int kClosingModemLine = 231;
}  // namespace tavro::msg

namespace tavro::logcode {
// A site's number holding more than dial characters; it is not dialled.
inline constexpr int kDialRefused = 310;
// An incoming call set an event (or asked for one out of range).
inline constexpr int kAlarmCallEvent = 311;
// The fixed modem line was not let go in time.
inline constexpr int kLineNotFreed = 312;
}  // namespace tavro::logcode
