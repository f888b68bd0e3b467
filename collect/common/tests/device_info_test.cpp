// The device information file, read through the exports from a fixture
// installed in the program folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commonlib/device_info.h"
#include "test_helpers.h"
#include "testsupport/environment.h"

namespace {

class RecordingList final : public commonlib::ListControl {
 public:
  void clear() override {
    items.clear();
    ++clears;
  }
  void add_item(std::string_view text) override { items.emplace_back(text); }
  std::vector<std::string> items{"stale"};
  int clears = 0;
};

class DeviceInfo : public testing::Test {
 protected:
  void SetUp() override {
    program_ = testsupport::make_temp_dir("program");
    // The shipped file's name differs in case from the one looked for.
    std::filesystem::copy_file(std::filesystem::path(COMMONLIB_FIXTURES) / "W_vDevInfo.ini",
                               program_ / "W_VDEVINFO.INI");
    commonlib_test::write_location_ini(program_.string(), "");
  }
  std::filesystem::path program_;
};

TEST_F(DeviceInfo, DeviceSetFillsTheListInKeyOrder) {
  RecordingList list;
  EXPECT_EQ(commonlib_T_DeviceSet(&list, "Weekly", 1), 1);
  EXPECT_EQ(list.clears, 1);
  // Names are read with room for 9 characters.
  EXPECT_EQ(list.items, (std::vector<std::string>{"X", "Y", "Relay1234", "R"}));

  EXPECT_EQ(commonlib_T_DeviceSet(&list, "FileProcess", 0), 1);
  EXPECT_EQ(list.items, (std::vector<std::string>{"DT", "LD"}));

  // A section without the count fills nothing.
  EXPECT_EQ(commonlib_T_DeviceSet(&list, "Weekly", 0), 0);
  EXPECT_TRUE(list.items.empty());
  EXPECT_EQ(commonlib_T_DeviceSet(&list, "Missing", 1), 0);
  EXPECT_EQ(commonlib_T_DeviceSet(nullptr, "Weekly", 1), 0);
}

TEST_F(DeviceInfo, DeviceCodes) {
  EXPECT_EQ(commonlib_T_GetDeviceCode("DT", 0), 9);
  EXPECT_EQ(commonlib_T_GetDeviceCode("DT", 1), -1);  // not a bit name
  EXPECT_EQ(commonlib_T_GetDeviceCode("X", 1), 3);
  EXPECT_EQ(commonlib_T_GetDeviceCode("R", 1), -1);   // listed, but without a code
  EXPECT_EQ(commonlib_T_GetDeviceCode("dt", 0), -1);  // names compare exactly
  EXPECT_EQ(commonlib_T_GetDeviceCode(nullptr, 0), -1);
}

TEST_F(DeviceInfo, NumberChecksAgainstDeviceMax) {
  const struct {
    const char* device;
    const char* number;
    std::int16_t flag;
    int valid;
  } cases[] = {
      {"DT", "32764", 0, 1},
      {"DT", "32765", 0, 0},
      {"DT", "0", 0, 1},
      {"DT", "40000", 0, 0},  // wraps to a negative 16-bit value: not a number
      {"DT", "12a", 0, 0},
      {"DT", "", 0, 0},
      {"X", "511F", 1, 1},
      {"X", "5120", 1, 0},
      {"X", "1a", 1, 0},
      {"LD", "1", 0, 0},  // no [DeviceMax] entry: never valid
      {"Q", "1", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + c.number);
    EXPECT_EQ(commonlib_T_DeviceCheck(c.device, c.number, c.flag), c.valid);
  }
}

TEST_F(DeviceInfo, NamesOfASection) {
  EXPECT_EQ(commonlib_T_DeviceNameCheck("DT", "FileProcess"), 1);
  EXPECT_EQ(commonlib_T_DeviceNameCheck("FL", "FileProcess"), 0);
  EXPECT_EQ(commonlib_T_DeviceNameCheck("DT", "Weekly"), 0);  // no word list there

  char name[COMMONLIB_DEVICE_NAME_SIZE];
  EXPECT_EQ(commonlib_T_GetDeviceName(2, name, "Weekly", 1), 3);
  EXPECT_STREQ(name, "Rel");  // cut to 3 characters
  EXPECT_EQ(commonlib_T_GetDeviceName(0, name, "FileProcess", 0), 2);
  EXPECT_STREQ(name, "DT");
  EXPECT_EQ(commonlib_T_GetDeviceName(0, name, "Weekly", 0), 0);  // the count, 0
}

TEST(DeviceInfoMissing, NoFileGivesTheDefaults) {
  commonlib_test::write_location_ini(testsupport::make_temp_dir("empty").string(), "");
  RecordingList list;
  EXPECT_EQ(commonlib_T_DeviceSet(&list, "Weekly", 1), 0);
  EXPECT_TRUE(list.items.empty());
  EXPECT_EQ(commonlib_T_GetDeviceCode("DT", 0), -1);
  EXPECT_EQ(commonlib_T_DeviceCheck("DT", "1", 0), 0);
  EXPECT_EQ(commonlib_T_DeviceNameCheck("DT", "FileProcess"), 0);

  commonlib_test::write_location_ini("", "");  // no program folder at all
  EXPECT_EQ(commonlib_T_GetDeviceCode("DT", 0), -1);
}

}  // namespace
