// The numbering schemes of the communication layer in one place: result
// codes and their classes, request kinds, port kinds, manager indexes, task
// numbers, tool and language codes, and the flag bits of the records.
// Add new codes here, never as bare numbers in a function.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace plclink {

// ---------------------------------------------------------------------------
// Result codes (the int result of every call of the layer).
//   0 success; above 0 counts, states or manager answers;
//   -1 .. -256 the PLC's own error code, negated;
//   -257 .. -9998 further codes with texts of their own;
//   -9999 .. -10319 and -10900 and below: library codes;
//   -10320 .. -10899 memory-card and general-memory codes.
inline constexpr int kOk = 0;

// An address range whose last address lies before its first; the PLC
// answers such a range with its code 60, and the library refuses it with
// the same code before sending.
inline constexpr int kErrReversedRange = -60;
// The caller's buffer filled up before a program upload's text ended (the
// same number, by the command library's own choice).
inline constexpr int kErrProgramBufferFull = -60;

inline constexpr int kErrBoardAttach = -10000;       // board driver could not be attached
inline constexpr int kErrBoardOpen = -10001;         // board (or line) open failed
inline constexpr int kErrPortKind = -10002;          // port kind not allowed
inline constexpr int kErrManagerFull = -10003;       // the manager serves 512 tasks already
inline constexpr int kErrManagerStart = -10005;      // manager not started, or its window is gone
inline constexpr int kErrManagerGone = -10006;       // the manager did not answer
inline constexpr int kErrTaskNotOpen = -10007;       // the task is not open
inline constexpr int kErrNotAWindow = -10009;        // the caller's window is not a window
inline constexpr int kErrReadFailed = -10010;        // reading the port failed
inline constexpr int kErrReplyTooLong = -10011;      // reply longer than the buffer
inline constexpr int kErrNoReply = -10012;           // no reply within the time-out
inline constexpr int kErrCheckCode = -10013;         // check code of a reply wrong
inline constexpr int kErrEmptyFrame = -10014;        // empty frame
inline constexpr int kErrReplyCut = -10015;          // reply cut off by the time-out
inline constexpr int kErrWriteFailed = -10020;       // writing to the port failed
inline constexpr int kErrWriteTimeout = -10021;      // a write did not complete within the time-out
inline constexpr int kErrFirstListTooLong = -10025;  // a device list longer than its command takes
inline constexpr int kErrSecondListTooLong = -10026; // the second device list of "#28" too long
inline constexpr int kErrBadArgument = -10028;       // bad argument
// The Ethernet line's own codes.
inline constexpr int kErrEtherStartup = -10030;      // the socket layer cannot be started
inline constexpr int kErrEtherSocket = -10031;       // a socket cannot be created
inline constexpr int kErrEtherSend = -10033;         // sending a frame failed
inline constexpr int kErrEtherReceive = -10035;      // receiving failed, or the reply is malformed
inline constexpr int kErrEtherCleanup = -10036;      // the socket layer cannot be ended
inline constexpr int kErrEtherClose = -10037;        // a socket cannot be closed
inline constexpr int kErrEtherCheckCode = -10038;    // check code of an Ethernet reply wrong
inline constexpr int kErrEtherNoReply = -10039;      // no complete reply within the time-out
inline constexpr int kErrEtherTableFull = -10040;    // Ethernet destination table full
inline constexpr int kErrEtherBind = -10041;         // the own address and port cannot be bound
inline constexpr int kErrEtherConnect = -10042;      // connecting failed, timed out or was cancelled
inline constexpr int kErrEtherLinger = -10043;       // the socket's close cannot be set
// Ethernet destination conflicts found when a task chooses its manager.
inline constexpr int kErrEtherPortTaken = -10044;     // the computer port serves another connection
inline constexpr int kErrEtherOtherPort = -10045;     // the unit is reached from another computer port
inline constexpr int kErrEtherTableMap = -10046;      // the Ethernet unit table cannot be mapped
inline constexpr int kErrEtherListening = -10047;     // the destination is a listening server entry
inline constexpr int kErrEtherNonBlocking = -10048;  // a socket cannot be made non-blocking
inline constexpr int kErrSettingsFile = -10051;      // settings file cannot be opened
inline constexpr int kErrCountBelowOne = -10052;     // a word, contact or character count below 1
inline constexpr int kErrNoEtherConnection = -10053; // no Ethernet connection for tool and station
inline constexpr int kErrSearchFailed = -10053;      // the connection search found nothing, or was cancelled
inline constexpr int kErrCancelled = -10054;         // the user cancelled a multi-frame exchange
inline constexpr int kErrModemDial = -10060;         // modem initialisation or dialling failed
inline constexpr int kErrModemCommandMode = -10062;  // the modem did not return to command mode
inline constexpr int kErrModemCallUp = -10063;       // a modem call is already up
inline constexpr int kErrModemNotOwner = -10064;     // the call belongs to another task
inline constexpr int kErrModemOnComPort = -10065;    // modem task on a plain COM port manager
inline constexpr int kErrModemNotConnected = -10066; // modem request while not connected
inline constexpr int kErrModemAfterHangUp = -10067;  // the command after the hang-up got no reply
inline constexpr int kErrModemInit = -10068;         // the modem did not take its initialisation
inline constexpr int kErrNoPhoneNumber = -10070;     // no phone number
inline constexpr int kErrEtherCrc = -10080;          // CRC check of an Ethernet reply wrong
inline constexpr int kErrBadReply = -10099;          // bad or empty reply
inline constexpr int kMoreFrames = -10100;           // more frames follow
inline constexpr int kErrLockTimeout = -10101;       // transaction lock not obtained in time
inline constexpr int kErrNotModemPort = -10900;      // a modem request on a port without a modem

// Monitor reads: a reply with more data than a page registers.
inline constexpr int kErrMonitorContactData = -10025;  // over 28 characters of contact data
inline constexpr int kErrMonitorWordData = -10026;     // over 252 characters of word data

// Random access: an item kind above 10 (the PLC's range of codes, as the
// callers of the random reads test for it).
inline constexpr int kErrRandomItemKind = -1;

// The simulator link (in the PLC's range of codes: they have no texts of
// their own).
inline constexpr int kErrSimulatorStart = -100;     // the simulator did not start or get ready
inline constexpr int kErrSimulatorSlotBusy = -101;  // a simulator runs in the slot already
inline constexpr int kErrSimulatorAbsent = -102;    // no simulator runs in the slot

// Memory-card statuses 1 to 27 give -10320 to -10346 (status n: -10319 - n).
inline constexpr int kCardStatusBase = -10319;
inline constexpr int kCardStatusLast = 27;

// Image devices: frame, message and device errors.
inline constexpr int kErrImageStart = -15000;         // frame does not begin with "<"
inline constexpr int kErrImageFrameKind = -15001;     // not "FB"
inline constexpr int kErrImageSequence = -15002;      // another sequence number
inline constexpr int kErrImageMark = -15003;          // neither "$" nor "!"
inline constexpr int kErrImageEsc = -15004;           // no ESC after "$"
inline constexpr int kErrImageCy = -15005;            // not "CY"
inline constexpr int kErrImageA0 = -15006;            // not "A0"
inline constexpr int kErrImageMarker1 = -15050;       // first marker not 0x3031
inline constexpr int kErrImageCommand = -15051;       // answers another command
inline constexpr int kErrImageMarker2 = -15052;
inline constexpr int kErrImageListCount = -15053;     // another number of selector words
inline constexpr int kErrImageListWord = -15054;      // another selector word
inline constexpr int kErrImageMarker3 = -15055;
inline constexpr int kErrImageErrorType = -15056;     // an error answer whose data is not type 6
inline constexpr int kErrImageDataLength = -15057;    // data length not that of its type
inline constexpr int kErrImageDataType = -15058;      // another data type than the command's
inline constexpr int kErrImageDevice = -15100;        // the device refused the frame ("!")
inline constexpr int kErrImageDevice40 = -15101;      // ... with code 40
inline constexpr int kErrImageDevice41 = -15102;      // ... with code 41
inline constexpr int kErrImageDeviceOther = -15150;   // device error without a code of its own
inline constexpr int kErrImageDeviceGroup1 = -15151;  // high byte 1 .. 6: -15151 .. -15156
inline constexpr int kErrImageDevice8001 = -15157;    // 0x8001 .. 0x8008: -15157 .. -15164

// Classes that QorErrClass gives.
inline constexpr int kClassSuccess = 0;
inline constexpr int kClassPositive = 1;
inline constexpr int kClassPlc = 2;
inline constexpr int kClassOwnText = 3;
inline constexpr int kClassMemoryCard = 4;
inline constexpr int kClassLibrary = 99;

// Range bounds of the classes.
inline constexpr int kPlcCodeLowest = -256;
inline constexpr int kOwnTextLowest = -9998;
inline constexpr int kLibraryLowest = -10319;
inline constexpr int kMemoryCardLowest = -10899;

// ---------------------------------------------------------------------------
// Manager answers.
inline constexpr int MGR_SUCCESS = 10000;          // request served without error
inline constexpr int kMgrLastClientClosed = 999;   // close of the last client
inline constexpr int kMgrServerConnected = 10001;  // server check: a unit has connected
inline constexpr int kMgrReplayAnswer = 10002;     // answered from the touch-panel replay table

// ---------------------------------------------------------------------------
// Request kinds (the data word of a copied-data request).
inline constexpr std::uint32_t REQ_OPEN = 1;
inline constexpr std::uint32_t REQ_TEXT = 10;
inline constexpr std::uint32_t REQ_BOARD_TIMER = 11;
inline constexpr std::uint32_t REQ_BOARD_CMD = 12;
inline constexpr std::uint32_t REQ_MONITOR = 15;
inline constexpr std::uint32_t REQ_ROUTE = 16;
inline constexpr std::uint32_t REQ_RANDOM = 20;
inline constexpr std::uint32_t REQ_PCLINK = 25;
inline constexpr std::uint32_t REQ_RECEIVE = 26;
inline constexpr std::uint32_t REQ_RECDATA = 27;
inline constexpr std::uint32_t REQ_DIAL = 30;
inline constexpr std::uint32_t REQ_HANGUP = 31;
inline constexpr std::uint32_t REQ_MODEM_STATUS = 35;
inline constexpr std::uint32_t REQ_SERVER_CHECK = 40;
inline constexpr std::uint32_t REQ_SERVER_CONNECT = 41;
inline constexpr std::uint32_t REQ_ROUTED_RAW = 50;
inline constexpr std::uint32_t REQ_PHS = 51;       // 51 to 55: the PHS requests
inline constexpr std::uint32_t REQ_PHS_LAST = 55;
inline constexpr std::uint32_t REQ_PANEL = 60;
inline constexpr std::uint32_t REQ_RAW = 100;      // raw text (DevSendData)
inline constexpr std::uint32_t REQ_RAW_P3 = 101;   // raw text (P3SendMessage)
inline constexpr std::uint32_t REQ_RAW_DATA = 110; // raw data without a route
inline constexpr std::uint32_t REQ_IMAGE = 120;
inline constexpr std::uint32_t REQ_CLOSE = 999;

// Kinds whose data is an OpenRecord rather than a RequestRecord.
inline constexpr bool request_carries_open_record(std::uint32_t kind) {
  return kind == REQ_OPEN || kind == REQ_SERVER_CONNECT;
}

// ---------------------------------------------------------------------------
// Port kinds (OpenRecord port kind field).
enum PortKind : std::int16_t {
  kPortNone = 0,
  kPortSerial = 1,
  kPortBoardH = 2,         // network-H board
  kPortBoardP = 3,         // P board
  kPortUnused = 4,
  kPortEthernet = 5,       // Ethernet client
  kPortModem = 6,          // modem on a COM port, dialled at start
  kPortModemNoDial = 7,    // modem on a COM port, not dialled at start
  kPortEthernet17 = 8,     // Ethernet client (port code 17)
  kPortEthernetServer = 9, // Ethernet server mode
  kPortUsb = 10,
};

inline constexpr bool is_ethernet_port(int kind) {
  return kind == kPortEthernet || kind == kPortEthernet17 || kind == kPortEthernetServer;
}
inline constexpr bool is_modem_port(int kind) {
  return kind == kPortModem || kind == kPortModemNoDial;
}
inline constexpr bool is_com_port(int kind) {
  return kind == kPortSerial || kind == kPortModem || kind == kPortModemNoDial;
}

// ---------------------------------------------------------------------------
// Port codes: the number stored per program in [SOFTNAME] of the settings
// file. Any value that is not one of these reads as COM1.
inline constexpr int kPortCodeNone = 0;
inline constexpr int kPortCodeComFirst = 1;        // COM1 to COM5
inline constexpr int kPortCodeComLast = 5;
inline constexpr int kPortCodeModemFirst = 6;      // modem on COM1 to COM5
inline constexpr int kPortCodeModemLast = 10;
inline constexpr int kPortCodeBoardH0 = 11;        // network-H boards 0, 1, 2
inline constexpr int kPortCodeBoardH2 = 13;
inline constexpr int kPortCodeBoardP = 14;
inline constexpr int kPortCodeEthernet = 15;
inline constexpr int kPortCodeEthernet17 = 17;
inline constexpr int kPortCodeUsb = 20;
inline constexpr int kPortCodeComBase = 100;       // 101 to 115: COM1 to COM15
inline constexpr int kPortCodeModemBase = 500;     // 501 to 515: modem on COM1 to COM15
inline constexpr int kPortCodeModemShift = 5;      // 6 to 10: modem on COM(code - 5)

inline constexpr int kComPortFirst = 1;
inline constexpr int kComPortLast = 15;
inline constexpr int kBoardNumberLast = 3;         // board numbers the settings accept

// ---------------------------------------------------------------------------
// Manager indexes (1 to 84): they number the manager process, its window
// slot in the GlobalBlock, its ManagerBlock and its named objects.
inline constexpr int kManagerFirst = 1;
inline constexpr int kManagerLast = 84;
inline constexpr int kManagerCount = 84;
inline constexpr int kManagerBoardHFirst = 1;    // network-H boards 0 to 2
inline constexpr int kManagerBoardHLast = 3;
inline constexpr int kManagerBoardP = 4;
inline constexpr int kManagerEtherFirst = 5;     // 5 to 4 + the Ethernet manager count
inline constexpr int kManagerEtherLast = 68;
inline constexpr int kManagerComFirst = 69;      // COM1
inline constexpr int kManagerComLast = 83;       // COM15
inline constexpr int kManagerUsb = 84;
inline constexpr int kManagerComBase = 68;       // manager = 68 + COM number

inline constexpr int kEtherManagerCountMin = 16;
inline constexpr int kEtherManagerCountMax = 64;

inline constexpr bool valid_manager(int manager) {
  return manager >= kManagerFirst && manager <= kManagerLast;
}

// Display names of the managers, by manager index - 1: the boards, the
// Ethernet managers "Ethernet(1)" to "Ethernet(64)", "Com1" to "Com15" and
// the USB manager. The monitor names its tree nodes and device logs by
// them, and the command library names routes by them.
inline constexpr std::array<std::string_view, kManagerCount> kRouteNames = {
    "Dadoza-r(0)",  "Zirada-r(1)",  "Zirada-r(2)",  "Vivevu-v",     "Ethernet(1)",  "Ethernet(2)",
    "Ethernet(3)",  "Ethernet(4)",  "Ethernet(5)",  "Ethernet(6)",  "Ethernet(7)",  "Ethernet(8)",
    "Ethernet(9)",  "Ethernet(10)", "Ethernet(11)", "Ethernet(12)", "Ethernet(13)", "Ethernet(14)",
    "Ethernet(15)", "Ethernet(16)", "Ethernet(17)", "Ethernet(18)", "Ethernet(19)", "Ethernet(20)",
    "Ethernet(21)", "Ethernet(22)", "Ethernet(23)", "Ethernet(24)", "Ethernet(25)", "Ethernet(26)",
    "Ethernet(27)", "Ethernet(28)", "Ethernet(29)", "Ethernet(30)", "Ethernet(31)", "Ethernet(32)",
    "Ethernet(33)", "Ethernet(34)", "Ethernet(35)", "Ethernet(36)", "Ethernet(37)", "Ethernet(38)",
    "Ethernet(39)", "Ethernet(40)", "Ethernet(41)", "Ethernet(42)", "Ethernet(43)", "Ethernet(44)",
    "Ethernet(45)", "Ethernet(46)", "Ethernet(47)", "Ethernet(48)", "Ethernet(49)", "Ethernet(50)",
    "Ethernet(51)", "Ethernet(52)", "Ethernet(53)", "Ethernet(54)", "Ethernet(55)", "Ethernet(56)",
    "Ethernet(57)", "Ethernet(58)", "Ethernet(59)", "Ethernet(60)", "Ethernet(61)", "Ethernet(62)",
    "Ethernet(63)", "Ethernet(64)", "Com1",         "Com2",         "Com3",         "Com4",
    "Com5",         "Com6",         "Com7",         "Com8",         "Com9",         "Com10",
    "Com11",        "Com12",        "Com13",        "Com14",        "Com15",        "USB-DV"};

// The display name of a manager; empty for an index outside 1 to 84.
inline constexpr std::string_view route_name(int manager) {
  return valid_manager(manager) ? kRouteNames[static_cast<std::size_t>(manager - 1)]
                                : std::string_view{};
}

// The manager whose display name is `name` (compared exactly), or 0.
inline constexpr int manager_of_route_name(std::string_view name) {
  for (int manager = kManagerFirst; manager <= kManagerLast; ++manager) {
    if (kRouteNames[static_cast<std::size_t>(manager - 1)] == name) return manager;
  }
  return 0;
}

static_assert(route_name(kManagerBoardP) == "Vivevu-v");
static_assert(route_name(kManagerEtherLast) == "Ethernet(64)");
static_assert(route_name(kManagerComBase + 1) == "Com1");
static_assert(route_name(kManagerUsb) == "USB-DV");
static_assert(manager_of_route_name("Com15") == kManagerComLast);

// ---------------------------------------------------------------------------
// Task numbers (1 to 512).
inline constexpr int kTaskFirst = 1;
inline constexpr int kTaskLast = 512;
inline constexpr int kTaskCount = 512;

inline constexpr bool valid_task(int task) { return task >= kTaskFirst && task <= kTaskLast; }

// ---------------------------------------------------------------------------
// Tool codes: the calling program's kind is the code modulo 100, its
// variant the code divided by 100.
inline constexpr int tool_kind(int tool_code) { return tool_code % 100; }
inline constexpr int tool_variant(int tool_code) { return tool_code / 100; }

inline constexpr int kToolKindMainProgram = 1;   // PLC_STATION stands for the unit on Ethernet
inline constexpr int kToolKindPanelLink = 11;    // touch-panel link tools: replay applies
inline constexpr int kToolKindPanelReplay = 12;  // replay mode 1 runs without a manager

inline constexpr int kToolKindOwnEtherThread = 0;   // wants an Ethernet manager of its own
inline constexpr int kToolKindEnablesParent = 3;
inline constexpr int kToolKindPosSerial = 4;        // serial settings from [POS_COMn]
inline constexpr int kToolKindDialFromRecord = 5;   // dial string from the record
inline constexpr int kToolKindShareEther = 9;
inline constexpr int kToolKindNoDial = 10;
inline constexpr int kToolKindDialFromRecord2 = 16;

// ---------------------------------------------------------------------------
// Language codes; any other value is treated as English.
enum LanguageCode : std::int16_t {
  kLanguageJapanese = 0,
  kLanguageEnglish = 1,
  kLanguageChineseSimplified = 2,
  kLanguageChineseTraditional = 3,
  kLanguageKorean = 4,
  kLanguageSpanish = 5,
  kLanguageItalian = 6,
  kLanguageGerman = 7,
  kLanguageFrench = 8,
  kLanguageThai = 9,
};

// ---------------------------------------------------------------------------
// OpenRecord flag word.
inline constexpr std::uint16_t kOpenFlagLockTimeout = 0x0001;   // lock waits end after 2000 ms
inline constexpr std::uint16_t kOpenFlagCopy1 = 0x0002;         // copied into requests where said
inline constexpr std::uint16_t kOpenFlagNoCloseEvent = 0x0004;  // QorClose skips the close event
inline constexpr std::uint16_t kOpenFlagCopy3 = 0x0008;
inline constexpr std::uint16_t kOpenFlagCopy4 = 0x0010;
inline constexpr std::uint16_t kOpenFlagCopy12 = 0x1000;

// RequestRecord flag word.
inline constexpr std::uint16_t kRequestNoReply = 0x0001;
inline constexpr std::uint16_t kRequestOneTry = 0x0002;
inline constexpr std::uint16_t kRequestAlarmMode1 = 0x0004;
inline constexpr std::uint16_t kRequestNoRouting = 0x0008;      // no pending routing text first
inline constexpr std::uint16_t kRequestFlag4 = 0x0010;
inline constexpr std::uint16_t kRequestRawStationMinus1 = 0x0020;
inline constexpr std::uint16_t kRequestImage = 0x0040;
inline constexpr std::uint16_t kRequestReceiveOnly = 0x0100;
inline constexpr std::uint16_t kRequestNonBlockingRead = 0x1000;  // as 0x0008, reply read non-blocking
// The answers of the PHS requests (kinds 51 to 55).
inline constexpr std::uint16_t kRequestPhsEnq = 0x0200;      // the single byte ENQ
inline constexpr std::uint16_t kRequestPhsDleEot = 0x0400;   // ends with DLE EOT
inline constexpr std::uint16_t kRequestPhsPercent = 0x0800;  // complete after n "%" in a row
// The flags of a received-data request (kind 27): binary data, one try.
inline constexpr std::uint16_t kRequestReceivedData = kRequestOneTry | kRequestRawStationMinus1;

// QorWP10RecCheck: the modem said something other than a ring.
inline constexpr int kModemNotRinging = 2;

// Route kinds (OpenRecord route kind field).
inline constexpr std::uint16_t kRouteNone = 0;
inline constexpr std::uint16_t kRouteRouted = 0x8000;
inline constexpr std::uint16_t kRouteRouted2 = 0x8001;

// ---------------------------------------------------------------------------
// Log rings: bits of a ring's flag byte (TaskBlock, ManagerBlock).
inline constexpr std::uint8_t kLogOn = 0x01;
inline constexpr std::uint8_t kLogWrapped = 0x80;  // reported once by the get-flag functions

// Kind flags of the log writers (NewSendMonitor, SendMonitor).
inline constexpr int kLogSent = 0x01;         // else received
inline constexpr int kLogBinary = 0x02;       // bytes in hexadecimal
inline constexpr int kLogBinaryWhole = 0x10;  // hexadecimal, whole length also when received
inline constexpr int kLogDump = 0x20;         // hexadecimal dump with the characters

// ---------------------------------------------------------------------------
// Device kinds (area codes): the numbering of the PLC's device areas that
// frames, device names and the common library share. Kinds 0 to 3, 7 and
// 15 are contact areas numbered contact-wise (word * 16 + bit).
enum DeviceKind : std::int16_t {
  kDeviceL = 0,           // "L", contacts
  kDeviceR = 1,           // "R", contacts 0 .. R
  kDeviceY = 2,           // "Y", contacts
  kDeviceX = 3,           // "X", contacts
  kDeviceSV = 4,          // "SV", words
  kDeviceEV = 5,          // "EV", words
  kDeviceLD = 6,          // "LD", words
  kDeviceSpecialR = 7,    // "R", contacts SRS .. SR
  kDeviceSpecialDT = 8,   // "DT", words SDS .. SD
  kDeviceDT = 9,          // "DT", words
  kDeviceFL = 10,         // "FL", words
  kDeviceT = 11,          // "T", contacts numbered in decimal
  kDeviceC = 12,          // "C", contacts numbered in decimal
  kDeviceIX = 13,         // "I", index registers
  kDeviceP = 15,          // "P", contacts
  kDeviceE = 16,          // "E", contacts numbered in decimal
  kDeviceIC = 20,         // "IC", words; no area letter in frames
  kDeviceWL = 30,         // "WL": L contacts as words
  kDeviceWR = 31,         // "WR": R contacts as words, 0 .. WR
  kDeviceWY = 32,         // "WY": Y contacts as words
  kDeviceWX = 33,         // "WX": X contacts as words
  kDeviceSpecialWR = 34,  // "WR": special relays as words, WSRS .. WSR
};

// ---------------------------------------------------------------------------
// Timing.
inline constexpr std::uint32_t kLockTimeoutMs = 2000;  // transaction lock limit (flag bit 0)

}  // namespace plclink
