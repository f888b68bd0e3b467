// Control ids and string ids of the Ethernet dialogs (163, 164, 165, 166,
// 168, 169, 174): the object names of their widgets and the keys of their
// texts in the resource files.
#pragma once

namespace commsetup {

// Numbers shared by the Ethernet dialogs: dialog ids, control ids that name each dialog's widgets,
// string ids for resource texts, calling-program codes and result codes. Control ids are unique
// only inside one dialog, so one number can name different widgets in different dialogs, and
// ethernet_texts.cpp keys control texts by the (dialog, control) pair for that reason. Label and
// range ids name the static texts beside an edit, while the plain ids name the input fields
// themselves.
inline constexpr int kDialogEtherList = 163;
inline constexpr int kDialogEtherEdit = 165;
inline constexpr int kDialogEtherDest = 168;
inline constexpr int kDialogEtherDetail = 174;

// Dialog 163, the registry list.
inline constexpr int kIdListView = 1512;
// The list dialog's add, change and delete buttons; its OK and Cancel use the shared kIdOk and
// kIdCancel, which ethernet_texts.cpp labels per dialog.
inline constexpr int kIdListAdd = 1548;
inline constexpr int kIdListChange = 1533;
inline constexpr int kIdListDelete = 1551;

// Dialog 165, one registry entry.
inline constexpr int kIdEditTitle = 1513;
inline constexpr int kIdEditUseUnit = 1550;
inline constexpr int kIdEditOwnPort = 1534;
inline constexpr int kIdEditOwnStation = 1508;
inline constexpr int kIdEditDestAddress = 1504;
inline constexpr int kIdEditDestPort = 1506;
inline constexpr int kIdEditDestStation = 1503;
inline constexpr int kIdEditTimeout = 1538;
inline constexpr int kIdEditConnectTimeout = 1596;
// Each edit has a label id, and port and station edits also have a range id whose text shows the
// accepted values, such as 1 to 64 for stations.
inline constexpr int kIdEditOwnStationLabel = 1136;
inline constexpr int kIdEditDestStationLabel = 1139;
inline constexpr int kIdEditOwnStationRange = 1559;
inline constexpr int kIdEditDestStationRange = 1560;
inline constexpr int kIdEditTitleLabel = 1514;
inline constexpr int kIdEditOwnPortLabel = 1515;
inline constexpr int kIdEditOwnPortRange = 1516;
inline constexpr int kIdEditDestAddressLabel = 1517;
inline constexpr int kIdEditDestPortLabel = 1519;
inline constexpr int kIdEditDestPortRange = 1520;
inline constexpr int kIdEditTimeoutLabel = 1521;
inline constexpr int kIdEditConnectTimeoutLabel = 1523;
// The computer's group (port, station) and the destination's (address,
// port, station), titled as dialog 164's.
inline constexpr int kIdEditOwnGroup = 1531;
// These equal kIdSetOwnGroup and kIdSetDestGroup (1531, 1540), so dialogs 165 and 164 name their
// group boxes alike while their texts are still looked up per dialog.
inline constexpr int kIdEditDestGroup = 1540;

// Dialog 164, Ethernet.
inline constexpr int kIdSetTitle = 1536;
// Dialog 164 pairs each edit with label and range ids as dialog 165 does, and adds the own address
// with its automatic-address box, the list and browse buttons, and the transfer controls that kind
// 12 uses.
inline constexpr int kIdSetUseUnit = 1505;
inline constexpr int kIdSetAutoAddress = 1611;
inline constexpr int kIdSetOwnAddress = 1518;
inline constexpr int kIdSetOwnPort = 1501;
inline constexpr int kIdSetOwnStation = 1502;
inline constexpr int kIdSetOwnStationRange = 1557;
inline constexpr int kIdSetOwnStationLabel = 1132;
inline constexpr int kIdSetDestAddress = 1529;
inline constexpr int kIdSetDestPort = 1524;
inline constexpr int kIdSetDestStation = 1525;
inline constexpr int kIdSetDestStationRange = 1558;
inline constexpr int kIdSetDestStationLabel = 1522;
inline constexpr int kIdSetTimeout = 1537;
inline constexpr int kIdSetConnectTimeout = 1594;
inline constexpr int kIdSetList = 1507;
inline constexpr int kIdSetAddToList = 1509;
inline constexpr int kIdSetInitialise = 1124;
inline constexpr int kIdSetBrowse = 1545;
// The transfer box, its trailing label and its settings button are three separate controls, each
// with its own text entry for dialog 164.
inline constexpr int kIdSetTransfer = 1632;
inline constexpr int kIdSetTransferLabel = 1634;
inline constexpr int kIdSetTransferSettings = 1633;
inline constexpr int kIdSetTitleLabel = 1530;
inline constexpr int kIdSetOwnGroup = 1531;
inline constexpr int kIdSetOwnAddressLabel = 1532;
inline constexpr int kIdSetOwnPortLabel = 1535;
inline constexpr int kIdSetOwnPortRange = 1539;
inline constexpr int kIdSetDestGroup = 1540;
inline constexpr int kIdSetDestAddressLabel = 1541;
inline constexpr int kIdSetDestPortLabel = 1542;
inline constexpr int kIdSetDestPortRange = 1543;
inline constexpr int kIdSetTimeoutLabel = 1544;
inline constexpr int kIdSetConnectTimeoutLabel = 1546;

// Dialog 169, remote Ethernet, and its detail 174.
inline constexpr int kIdRemoteAutoAddress = 1615;
inline constexpr int kIdRemoteAddress = 1609;
inline constexpr int kIdRemoteAddressLabel = 1610;
// 1594 is also kIdSetConnectTimeout; the two belong to dialogs 169 and 164, so they do not clash.
inline constexpr int kIdRemoteDetail = 1594;
inline constexpr int kIdDetailSwitch = 1625;
inline constexpr int kIdDetailSlider = 1624;
inline constexpr int kIdDetailCount = 1626;
inline constexpr int kIdDetailCountLabel = 1627;
inline constexpr int kIdDetailLowMemory = 1628;
inline constexpr int kIdDetailLowSpeed = 1629;
inline constexpr int kIdDetailHighMemory = 1630;
inline constexpr int kIdDetailHighSpeed = 1631;
inline constexpr int kIdDetailRemark = 1647;
inline constexpr int kIdDetailNote = 1648;
// A single digit, unlike the other control ids; dialog 174's text table has an entry for it beside
// OK and Cancel.
inline constexpr int kIdDetailHelp = 9;

// Dialog 166, the local Ethernet kinds, and its destination dialog 168.
inline constexpr int kIdMultiAutoAddress = 1613;
inline constexpr int kIdMultiOwnAddress = 1566;
inline constexpr int kIdMultiPortLabel = 1617;
// The first port of dialog 166, whose range text allows 0 or 1025 to 32704 rather than the 32767
// upper bound of dialogs 164 and 165.
inline constexpr int kIdMultiFirstPort = 1568;
inline constexpr int kIdMultiStationLabel = 1590;
inline constexpr int kIdMultiOwnStation = 1576;
inline constexpr int kIdMultiStationRange = 1589;
inline constexpr int kIdMultiPortRange = 1618;
inline constexpr int kIdMultiAddressLabel = 1619;
inline constexpr int kIdMultiOwnGroup = 1620;
// The single-destination group inside dialog 166 repeats dialog 164's destination fields under
// kIdMultiSingle ids.
inline constexpr int kIdMultiLinkUnit = 1582;
inline constexpr int kIdMultiSingleGroup = 1583;
inline constexpr int kIdMultiSingleUseUnit = 1616;
inline constexpr int kIdMultiSingleAddressLabel = 1584;
inline constexpr int kIdMultiSingleAddress = 1586;
inline constexpr int kIdMultiSinglePortLabel = 1585;
inline constexpr int kIdMultiSinglePort = 1587;
inline constexpr int kIdMultiSinglePortRange = 1588;
inline constexpr int kIdMultiSingleStationLabel = 1591;
inline constexpr int kIdMultiSingleStation = 1592;
inline constexpr int kIdMultiSingleStationRange = 1593;
inline constexpr int kIdMultiList = 1572;
inline constexpr int kIdMultiAdd = 1573;
inline constexpr int kIdMultiChange = 1574;
inline constexpr int kIdMultiDelete = 1575;
inline constexpr int kIdMultiTimeout = 1569;
inline constexpr int kIdMultiConnectTimeout = 1595;
inline constexpr int kIdMultiTimeoutLabel = 1570;
inline constexpr int kIdMultiConnectTimeoutLabel = 1571;
inline constexpr int kIdMultiInitialise = 1561;
inline constexpr int kIdTargetUseUnit = 1580;
inline constexpr int kIdTargetStation = 1579;
inline constexpr int kIdTargetAddress = 1577;
inline constexpr int kIdTargetPort = 1578;
// Shares 1593 with kIdMultiSingleStationRange, but that id belongs to dialog 166 and this one to
// dialog 168, so they do not clash.
inline constexpr int kIdTargetComputerPort = 1593;
inline constexpr int kIdTargetStationLabel = 1562;
inline constexpr int kIdTargetStationRange = 1563;
inline constexpr int kIdTargetAddressLabel = 1564;
inline constexpr int kIdTargetPortLabel = 1565;
inline constexpr int kIdTargetPortRange = 1567;
inline constexpr int kIdTargetComputerPortLabel = 1598;

// Strings.
inline constexpr int kStrColumnTitle = 57355;
inline constexpr int kStrColumnOwnPort = 57356;
inline constexpr int kStrColumnOwnStation = 57357;
inline constexpr int kStrColumnDestAddress = 57358;
inline constexpr int kStrColumnDestPort = 57359;
inline constexpr int kStrColumnDestStation = 57360;
inline constexpr int kStrColumnUpdateTime = 57361;
inline constexpr int kStrColumnTimeout = 57362;
inline constexpr int kStrColumnUnit = 57363;
inline constexpr int kStrUnitUsed = 57366;
inline constexpr int kStrUnitNotUsed = 57367;
inline constexpr int kStrColumnComputerPort = 57371;
inline constexpr int kStrColumnConnectTimeout = 57372;
inline constexpr int kStrPortLabel = 57374;
inline constexpr int kStrFirstPortLabel = 57375;
// The library's own: destination lines that were skipped on reading.
inline constexpr int kStrSkippedDestinations = 42;

// Calling programs the Ethernet dialogs treat apart (tool code modulo 100).
inline constexpr int kToolFixedFrame = 2;        // never through the unit, but by transfer
inline constexpr int kToolSettingsProgram = 3;   // its trial run only shows the settings
inline constexpr int kToolWithoutUnit = 4;
inline constexpr int kToolWithoutUnit2 = 6;
inline constexpr int kToolFixedEndpoint = 30;    // no stations, fixed ports
// Compares the raw value, so callers pass the tool code already reduced modulo 100:
// tool_without_unit(104 % 100) is true but tool_without_unit(104) is false. Only 2, 4 and 6 count;
// 3 and 30 do not.
inline constexpr bool tool_without_unit(int tool) {
  return tool == kToolFixedFrame || tool == kToolWithoutUnit || tool == kToolWithoutUnit2;
}

// Result codes the Ethernet dialogs show.
inline constexpr int kErrTimeoutRange = -11030;
inline constexpr int kErrDeleteQuestion = -11031;
inline constexpr int kErrSelectOne = -11033;
inline constexpr int kMsgAddedToList = -11034;
inline constexpr int kErrOwnPortRange = -11038;
inline constexpr int kErrDestPortRange = -11039;
inline constexpr int kErrStationRange = -11040;
inline constexpr int kErrStationTaken = -11041;
inline constexpr int kErrNoFreeStation = -11042;
inline constexpr int kErrFirstPortRange = -11044;
inline constexpr int kErrListWrite = -11035;

}  // namespace commsetup
