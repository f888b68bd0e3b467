// Control ids of the library's dialogs: the object names of their widgets
// and the keys of their texts in the resource files.
#pragma once

namespace commsetup {

// Every dialog.
inline constexpr int kIdOk = 1;
// kIdOk and kIdCancel have the values of kCommSetupOk and kCommSetupCancel. Each value here is
// also a widget's object name and its text key in the resource files, so renumbering one leaves
// that widget without its name and text.
inline constexpr int kIdCancel = 2;
// These ids are shared by every dialog, so each one names the same widget in all of them.
inline constexpr int kIdNetworkType = 1116;
inline constexpr int kIdHelp = 1581;
inline constexpr int kIdNetworkLabel = 1115;

// Dialog 130, serial and modem ports.
inline constexpr int kIdInitialise = 1008;
// Dialog 185 has no time-out constant of its own and uses kIdTimeoutList (1032) from this group,
// so that one value serves two dialogs.
inline constexpr int kIdPortLabel = 1011;
inline constexpr int kIdPortList = 1028;
inline constexpr int kIdBaudLabel = 1012;
inline constexpr int kIdBaudList = 1029;
inline constexpr int kIdTimeoutLabel = 1013;
inline constexpr int kIdTimeoutList = 1032;
inline constexpr int kIdTimeoutUnit = 1014;
inline constexpr int kIdDataGroup = 1018;
inline constexpr int kIdData7 = 1021;
inline constexpr int kIdData8 = 1022;
inline constexpr int kIdStopGroup = 1020;
inline constexpr int kIdStop1 = 1026;
inline constexpr int kIdStop2 = 1027;
inline constexpr int kIdParityGroup = 1019;
inline constexpr int kIdParityNone = 1023;
inline constexpr int kIdParityOdd = 1024;
inline constexpr int kIdParityEven = 1025;
inline constexpr int kIdParityZero = 1030;
inline constexpr int kIdAutoGroup = 1042;
inline constexpr int kIdAutoData = 1040;
inline constexpr int kIdAutoParity = 1041;
inline constexpr int kIdAutoBaud = 1114;
inline constexpr int kIdLineTimeoutLabel = 1120;
inline constexpr int kIdLineTimeoutList = 1121;
inline constexpr int kIdLineTimeoutUnit = 1122;
inline constexpr int kIdInitCommandLabel = 1118;
inline constexpr int kIdInitCommand = 1119;
inline constexpr int kIdDialGroup = 1556;
inline constexpr int kIdDialPulse = 1552;
inline constexpr int kIdDialTone = 1553;
inline constexpr int kIdDialOther = 1554;
inline constexpr int kIdDialCommand = 1555;
inline constexpr int kIdTransferGroup = 1634;
inline constexpr int kIdTransferCheck = 1632;
inline constexpr int kIdTransferButton = 1633;
// These three note controls belong to dialog 130's group even though they carry the Fixed prefix,
// which elsewhere marks dialog 170.
inline constexpr int kIdFixedNote1 = 1301;
inline constexpr int kIdFixedNote2 = 1302;
inline constexpr int kIdFixedNote3 = 1303;

// Dialog 170, the fixed-format serial port.
inline constexpr int kIdFixedPortList = 1602;
inline constexpr int kIdFixedTimeoutList = 1603;
inline constexpr int kIdFixed19200 = 1604;
inline constexpr int kIdFixed9600 = 1605;
inline constexpr int kIdFixedData = 1606;
inline constexpr int kIdFixedStop = 1607;
inline constexpr int kIdFixedParity = 1608;

// Dialog 152, network boards.
inline constexpr int kIdBoardInitialise = 1124;
// Each of the four lists has its label at its own id plus four. For example, the board list is
// 1126 and its label is 1130, and the time-out list is 1129 with its label at 1133.
inline constexpr int kIdBoardList = 1126;
inline constexpr int kIdSegmentList = 1127;
inline constexpr int kIdInterruptList = 1128;
inline constexpr int kIdBoardTimeoutList = 1129;
inline constexpr int kIdBoardLabel = 1130;
inline constexpr int kIdSegmentLabel = 1131;
inline constexpr int kIdInterruptLabel = 1132;
inline constexpr int kIdBoardTimeoutLabel = 1133;

// Dialog 185, USB (the time-out list is 1032 as in dialog 130).
inline constexpr int kIdUsbModel = 1645;
inline constexpr int kIdUsbModelLabel = 1646;

// Dialog 183, the RUNEL sender station.
inline constexpr int kIdAxisLabel = 1641;
inline constexpr int kIdSlotLabel = 1642;
inline constexpr int kIdSlotList = 1643;
inline constexpr int kIdAxisList = 1644;

// Dialog 102, transfer through another port.
inline constexpr int kIdViaRoute = 1001;
inline constexpr int kIdViaStation = 1002;
inline constexpr int kIdDestRoute = 1003;
inline constexpr int kIdDestStation = 1004;
inline constexpr int kIdOtherPlc = 1005;
inline constexpr int kIdConnectedPort = 1006;
inline constexpr int kIdConnectedPortLabel = 1007;
inline constexpr int kIdViaRouteLabel = 1635;
inline constexpr int kIdViaStationLabel = 1636;
inline constexpr int kIdDestGroup = 1637;
inline constexpr int kIdViaGroup = 1638;
inline constexpr int kIdDestRouteLabel = 1639;
inline constexpr int kIdDestStationLabel = 1640;

}  // namespace commsetup
