// Library start, the shared work folder and data-logger list across
// processes, and the running marker.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "commonlib/library.h"
#include "dlu_list.h"
#include "platform/clock.h"
#include "test_helpers.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

namespace {

using commonlib::DluEntry;

DluEntry entry(std::int16_t unit, const char* address, std::uint16_t port = 9094) {
  DluEntry e{};
  e.unit_no = unit;
  std::strncpy(e.ip_address, address, sizeof(e.ip_address));
  e.port = port;
  return e;
}

std::vector<std::int16_t> listed_units() {
  std::vector<std::int16_t> units;
  for (std::int16_t i = 0; i < 254; ++i) {
    DluEntry e{};
    if (commonlib_GetDluData(i, &e) == 0) break;
    units.push_back(e.unit_no);
  }
  return units;
}

class Library : public testing::Test {
 protected:
  void SetUp() override { commonlib_test::fresh_namespace(); }
  void TearDown() override { DllCommonlibMain(0, COMMONLIB_PROCESS_DETACH, nullptr); }
};

TEST_F(Library, WorkFolderAndListAreSharedWithLaterProcesses) {
  ASSERT_EQ(commonlib_GetDluCount(), 0);  // attaches: this process now holds the maps
  char folder[260] = "junk";
  commonlib_W_vGetWorkFolder(folder);
  EXPECT_STREQ(folder, "");

  // A child loads the library afresh, publishes a folder and units, and
  // ends; the memories live on because this process still holds them.
  testsupport::Child writer([] {
    DllCommonlibMain(0, COMMONLIB_PROCESS_DETACH, nullptr);
    commonlib_W_vSetWorkFolder("/srv/tavro work");
    if (commonlib_SetDluData(entry(7, "192.168.1.7")) != 1) return 1;
    if (commonlib_SetDluData(entry(3, "192.168.1.3")) != 1) return 2;
    return 0;
  });
  ASSERT_EQ(writer.wait(), 0);

  commonlib_W_vGetWorkFolder(folder);
  EXPECT_STREQ(folder, "/srv/tavro work");
  EXPECT_EQ(listed_units(), (std::vector<std::int16_t>{3, 7}));

  // A second reader that loads the library now sees, and keeps, the same.
  testsupport::Child reader([] {
    DllCommonlibMain(0, COMMONLIB_PROCESS_DETACH, nullptr);
    char seen[260] = {};
    commonlib_W_vGetWorkFolder(seen);
    if (std::string(seen) != "/srv/tavro work") return 1;
    char address[16] = {};
    commonlib_GetIPAddr(7, address);
    if (std::string(address) != "192.168.1.7") return 2;
    return commonlib_GetDluCount() == 2 ? 0 : 3;
  });
  EXPECT_EQ(reader.wait(), 0);
  EXPECT_EQ(commonlib_GetDluCount(), 2);
}

TEST_F(Library, MemoriesStartEmptyAgainAfterTheLastHolder) {
  commonlib_W_vSetWorkFolder("/work");
  ASSERT_EQ(commonlib_SetDluData(entry(1, "10.0.0.1")), 1);
  DllCommonlibMain(0, COMMONLIB_PROCESS_DETACH, nullptr);

  char folder[260] = "junk";
  commonlib_W_vGetWorkFolder(folder);
  EXPECT_STREQ(folder, "");
  EXPECT_EQ(commonlib_GetDluCount(), 0);
}

TEST_F(Library, WorkFolderLimits) {
  commonlib_W_vSetWorkFolder("/a/b");
  commonlib_W_vSetWorkFolder("");
  char folder[260] = "junk";
  commonlib_W_vGetWorkFolder(folder);
  EXPECT_STREQ(folder, "");  // an empty path only clears it

  const std::string longest(259, 'w');
  commonlib_W_vSetWorkFolder(longest.c_str());
  commonlib_W_vGetWorkFolder(folder);
  EXPECT_EQ(std::string(folder), longest);

  // One character more does not fit: no truncated path is published.
  const std::string too_long(260, 'w');
  commonlib_W_vSetWorkFolder(too_long.c_str());
  commonlib_W_vGetWorkFolder(folder);
  EXPECT_STREQ(folder, "");

  commonlib_W_vSetWorkFolder(nullptr);
  commonlib_W_vGetWorkFolder(nullptr);  // refused, no crash
}

TEST_F(Library, UnitsAreKeptSortedAndReplacedInPlace) {
  ASSERT_EQ(commonlib_SetDluData(entry(5, "10.0.0.5")), 1);
  ASSERT_EQ(commonlib_SetDluData(entry(2, "10.0.0.2")), 1);
  ASSERT_EQ(commonlib_SetDluData(entry(9, "10.0.0.9")), 1);
  EXPECT_EQ(listed_units(), (std::vector<std::int16_t>{2, 5, 9}));
  EXPECT_EQ(commonlib_GetDluCount(), 3);

  ASSERT_EQ(commonlib_SetDluData(entry(5, "10.0.0.55", 1025)), 1);
  EXPECT_EQ(listed_units(), (std::vector<std::int16_t>{2, 5, 9}));
  DluEntry e{};
  ASSERT_EQ(commonlib_GetDluData(1, &e), 1);
  EXPECT_STREQ(e.ip_address, "10.0.0.55");
  EXPECT_EQ(e.port, 1025);

  EXPECT_EQ(commonlib_GetDluData(3, &e), 0);  // the free slot that ends the list
  EXPECT_EQ(e.unit_no, 0);

  // Indexes outside the list are refused without reading past it.
  DluEntry untouched = entry(77, "x");
  EXPECT_EQ(commonlib_GetDluData(-1, &untouched), 0);
  EXPECT_EQ(commonlib_GetDluData(254, &untouched), 0);
  EXPECT_EQ(untouched.unit_no, 77);
}

TEST_F(Library, LookupsByUnitAndAddress) {
  ASSERT_EQ(commonlib_SetDluData(entry(4, "10.0.0.4")), 1);
  char address[16];
  std::memset(address, '#', sizeof(address));
  commonlib_GetIPAddr(4, address);
  EXPECT_EQ(std::string(address, 16), std::string("10.0.0.4") + std::string(8, '\0'));

  std::memset(address, '#', sizeof(address));
  commonlib_GetIPAddr(8, address);  // not listed: untouched
  EXPECT_EQ(std::string(address, 16), std::string(16, '#'));

  std::int16_t unit = 0;
  char wanted[16] = "10.0.0.4";
  commonlib_GetUnitNo(wanted, &unit);
  EXPECT_EQ(unit, 4);

  // All 16 bytes count: the same text with other padding is another address.
  wanted[15] = 'x';
  commonlib_GetUnitNo(wanted, &unit);
  EXPECT_EQ(unit, -1);
}

TEST_F(Library, FullListAndBadUnitsAreRefused) {
  for (std::int16_t unit = 254; unit >= 1; --unit) {
    ASSERT_EQ(commonlib_SetDluData(entry(unit, "10.0.0.1")), 1) << unit;
  }
  ASSERT_EQ(commonlib_GetDluCount(), 254);
  EXPECT_EQ(commonlib_SetDluData(entry(255, "10.9.9.9")), 0);
  EXPECT_EQ(commonlib_SetDluData(entry(0, "10.9.9.9")), 0);
  EXPECT_EQ(commonlib_SetDluData(entry(-3, "10.9.9.9")), 0);
  EXPECT_EQ(commonlib_GetDluCount(), 254);
  auto units = listed_units();
  ASSERT_EQ(units.size(), 254u);
  EXPECT_EQ(units.front(), 1);
  EXPECT_EQ(units.back(), 254);
  // Replacing a unit of a full list still works.
  EXPECT_EQ(commonlib_SetDluData(entry(254, "10.0.0.254")), 1);
}

TEST(DluList, AFullListTakesNoNewUnit) {
  // A list whose 254 slots hold units outside the usual numbering (left by
  // an older writer): a new unit has no room and must not be pushed in.
  std::array<DluEntry, 254> slots{};
  for (std::size_t i = 0; i < slots.size(); ++i) {
    slots[i] = entry(static_cast<std::int16_t>(300 + i), "10.0.0.1");
  }
  const auto before = slots;
  EXPECT_EQ(commonlib::dlu_store(commonlib::DluList(slots), entry(12, "10.0.0.12")),
            commonlib::DluStore::list_full);
  EXPECT_EQ(std::memcmp(before.data(), slots.data(), sizeof(slots)), 0);
}

TEST_F(Library, MarkerPresentAndAbsent) {
  EXPECT_EQ(commonlib_W_bpTavroRun(), 1);
  EXPECT_EQ(commonlib_K_ExecChk(1, "TAVRO"), 0);
  EXPECT_EQ(commonlib_W_bpTavroRun(), 1);  // the tests left nothing behind

  const std::int32_t handle = commonlib_K_ExecChk(0, "TAVRO");
  ASSERT_GT(handle, 0);
  EXPECT_EQ(commonlib_W_bpTavroRun(), 0);
  EXPECT_EQ(commonlib_K_ExecChk(0, "TAVRO"), -1);
  EXPECT_EQ(commonlib_K_ExecChk(1, "TAVRO"), -1);
  const std::int32_t other = commonlib_K_ExecChk(0, "OTHER");  // another name is independent
  EXPECT_GT(other, 0);
  EXPECT_EQ(commonlib_K_CloseExecMarker(other), 1);

  EXPECT_EQ(commonlib_K_CloseExecMarker(handle), 1);
  EXPECT_EQ(commonlib_K_CloseExecMarker(handle), 0);
  EXPECT_EQ(commonlib_W_bpTavroRun(), 1);
  EXPECT_EQ(commonlib_K_ExecChk(0, ""), -1);
  EXPECT_EQ(commonlib_K_ExecChk(0, nullptr), -1);
}

TEST_F(Library, MarkerVanishesWhenTheMainProgramDies) {
  testsupport::Pipe ready;
  testsupport::Child main_program([&] {
    if (commonlib_K_ExecChk(0, "TAVRO") <= 0) return 1;
    ready.send();
    for (;;) platform::sleep_ms(1000);
  });
  ASSERT_TRUE(ready.receive(5000));
  EXPECT_EQ(commonlib_W_bpTavroRun(), 0);
  EXPECT_EQ(commonlib_K_ExecChk(0, "TAVRO"), -1);

  main_program.kill();
  main_program.wait();
  EXPECT_EQ(commonlib_W_bpTavroRun(), 1);
  const std::int32_t next = commonlib_K_ExecChk(0, "TAVRO");
  EXPECT_GT(next, 0);  // the next start is not blocked
  commonlib_K_CloseExecMarker(next);
}

TEST_F(Library, LocationIniIsTakenOverOnceFromTheWindowsFolder) {
  const auto appdata_ini = commonlib_test::location_ini();
  std::filesystem::remove(appdata_ini);
  const auto windows_ini = platform::windows_dir() / "w_tavro.ini";
  std::filesystem::remove(windows_ini);

  EXPECT_EQ(commonlib_T_Initialize(), -1);  // in neither folder
  EXPECT_EQ(DllCommonlibMain(0, COMMONLIB_PROCESS_ATTACH, nullptr), 0);

  testsupport::write_file(windows_ini, "[TAVRO English]\r\nWORKFILE=/first\r\n");
  EXPECT_EQ(commonlib_T_Initialize(), 0);
  EXPECT_EQ(testsupport::read_file(appdata_ini), "[TAVRO English]\r\nWORKFILE=/first\r\n");
  EXPECT_EQ(DllCommonlibMain(0, COMMONLIB_PROCESS_ATTACH, nullptr), 1);

  testsupport::write_file(windows_ini, "[TAVRO English]\r\nWORKFILE=/second\r\n");
  EXPECT_EQ(commonlib_T_Initialize(), 0);
  EXPECT_EQ(testsupport::read_file(appdata_ini), "[TAVRO English]\r\nWORKFILE=/first\r\n");
}

}  // namespace
