// The entry points as a caller reaches them, through the shared library,
// in a process without a display.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "commsetup/commsetup.h"
#include "plclink/codes.h"
#include "testsupport/environment.h"

namespace {

// With no display, each station and route entry returns its code without touching any output:
// station stays 4, the route text stays "LC01", the map keeps 7 and the record compares equal byte
// for byte. CreateQorCMSetDlg, HbxOnLine and QorNetworkSet give 3, while QorIPUNITRouteSet gives
// -1.
TEST(CommSetupApi, WithoutADisplayTheStationAndRouteEntriesChangeNothing) {
  OpenRecord record{};
  record.port_kind = plclink::kPortSerial;
  record.link_mode = 1;  // the own station: a kind word of 0 would be made 1
  // A copy of the record before any call, so that the memcmp at the end shows that no field
  // changed.
  const OpenRecord before = record;
  std::int16_t station = 4;
  char route[120] = "LC01";
  std::int32_t map[2] = {7, 7};
  std::uint8_t status[26] = {};
  EXPECT_EQ(CreateQorCMSetDlg(0, "c", "KEY", nullptr, 0, &record, &station, route), 3);
  // No task to search the serial settings of.
  EXPECT_EQ(HbxOnLine(&record, 0, "c", "KEY", nullptr, 0, 1, &station, route, map, status), 3);
  EXPECT_EQ(QorNetworkSet(0, "c", "KEY", nullptr, 0, 0, &record, &station, route, 0, 0), 3);
  EXPECT_EQ(QorIPUNITRouteSet(&record, 0, "KEY", "c", 0, &station, route, 0), -1);  // no dialog opened
  EXPECT_EQ(station, 4);
  EXPECT_STREQ(route, "LC01");
  EXPECT_EQ(map[0], 7);
  EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
  // Without the record or the route buffer nothing runs.
  EXPECT_EQ(CreateQorCMSetDlg(0, "c", "KEY", nullptr, 0, nullptr, &station, route), 3);
  EXPECT_EQ(QorNetworkSet(0, "c", "KEY", nullptr, 0, 0, &record, &station, nullptr, 0, 0), 3);
  EXPECT_EQ(HbxOnLine(nullptr, 0, "c", "KEY", nullptr, 0, 1, &station, route, map, status), 3);
}

// QorParamSet without a display returns 3. It writes 0 into the status, which starts at -1 so the
// write can be seen, and it leaves the settings file byte for byte as it was. QorRUNELSet returns
// 0, sets the axis to 1 and keeps the slot at 2.
TEST(CommSetupApi, WithoutADisplayNoDialogAndNothingWritten) {
  const auto install = testsupport::make_temp_dir("install");
  ::setenv("PLCSUITE_INSTALL_DIR", install.c_str(), 1);
  // The \r\n line ends are part of the byte compare further down, so any rewrite would be caught,
  // even one that changes only the line ends.
  testsupport::write_file(install / "KELM_QORCOMM.INI", "[SOFTNAME]\r\nKEY=101\r\n");
  OpenRecord record{};
  record.port_kind = plclink::kPortSerial;
  record.port_number = 1;
  const std::int16_t kinds[1] = {1};
  std::int16_t status = -1;
  EXPECT_EQ(QorParamSet(&record, "KEY", 0, "c", nullptr, nullptr, 0, kinds, 1, nullptr, &status,
                        nullptr, 1, 0),
            3);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(testsupport::read_file(install / "KELM_QORCOMM.INI"), "[SOFTNAME]\r\nKEY=101\r\n");
  std::int16_t slot = 2;
  std::int16_t axis = 0;
  EXPECT_EQ(QorRUNELSet(&record, 0, &slot, &axis), 0);
  EXPECT_EQ(axis, 1);
  EXPECT_EQ(slot, 2);
}

// QorIPDEthernetInitial returns 0 for a null record. For a real record it returns nonzero and sets
// the Ethernet port kind. Both help setters return 0 for a function and for null.
TEST(CommSetupApi, EthernetDefaultsAndHelpCallbacks) {
  EXPECT_EQ(QorIPDEthernetInitial(nullptr), 0);
  OpenRecord record{};
  EXPECT_NE(QorIPDEthernetInitial(&record), 0);
  // The unary plus promotes the field to an integer, so the comparison and any failure message use
  // its numeric value.
  EXPECT_EQ(+record.port_kind, plclink::kPortEthernet);
  // A lambda that captures nothing converts to the plain function pointer the setter takes.
  EXPECT_EQ(SetCommDlgCallHelp([](std::int32_t) {}), 0);
  EXPECT_EQ(SetCommDlgCallHelp(nullptr), 0);
  EXPECT_EQ(SetRouteDlgCallHelp(nullptr), 0);
}

}  // namespace
