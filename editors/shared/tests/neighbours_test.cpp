// The neighbours bound by name from the program folder: the real
// libraries where they are, stand-ins where a test puts them, a clear
// error where there is none.
#include <gtest/gtest.h>

#include <cerrno>

#include "editor_testing.h"
#include "editorshared/neighbours.h"
#include "testsupport/environment.h"

namespace {

using editorshared::bound_neighbours;

// With no libraries in the program folder, the picker call itself fails with ENOENT and a message
// naming the full path of libnetsetup.so; network_type fails too.
TEST(Neighbours, AMissingLibraryIsAnErrorOfTheCall) {
  const auto program = editorshared_test::make_program_folder({});
  auto picked = bound_neighbours().station_picker(3, 0, "Sound");
  ASSERT_FALSE(picked.ok());
  EXPECT_EQ(picked.error().code, ENOENT);
  EXPECT_NE(picked.error().message.find((program / "libnetsetup.so").string()), std::string::npos);
  EXPECT_FALSE(bound_neighbours().network_type().ok());
}

TEST(Neighbours, TheStationPickerIsBoundFromTheProgramFolder) {
  const auto program = editorshared_test::make_program_folder({}, true);
  const auto log = program / "picks.txt";
  // These variables steer the bound picker: the log gets the arguments it received, and the answer
  // becomes its return value.
  setenv("EDITOR_TEST_PICKER_LOG", log.c_str(), 1);
  setenv("EDITOR_TEST_PICKER_ANSWER", "12", 1);
  auto picked = bound_neighbours().station_picker(3, 0, "Sound");
  ASSERT_TRUE(picked.ok()) << picked.error().message;
  EXPECT_EQ(*picked, 12);
  EXPECT_EQ(testsupport::read_file(log), "3 0 Sound\n");
  // Binding a symbol the library lacks fails with a message that names the symbol.
  auto missing = editorshared::bind_function("netsetup", "netsetup_W_ssNoSuchEntry");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().message.find("netsetup_W_ssNoSuchEntry"), std::string::npos);
}

// Each case rewrites both INI files before asking, so the type is read afresh on every call. Port
// code 501 gives different types for modem modes 0 and 1, so both files count.
TEST(Neighbours, TheNetworkTypeComesFromSheetlink) {
  const auto program = editorshared_test::make_program_folder({"libsheetlink.so"});
  const auto work = testsupport::make_temp_dir("work");
  editorshared_test::write_location_ini(program, work);
  const struct {
    const char* port_code;
    const char* modem_mode;
    int type;
  } cases[] = {{"501", "0", 4}, {"501", "1", 2}, {"101", "0", 2}, {"15", "0", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port_code);
    testsupport::write_file(program / "KELM_QORCOMM.INI",
                            std::string("[SOFTNAME]\r\nTAVRO=") + c.port_code + "\r\n");
    testsupport::write_file(work / "TAVRO.INI",
                            std::string("[MODEM65]\r\nMODE=") + c.modem_mode + "\r\n");
    auto type = bound_neighbours().network_type();
    ASSERT_TRUE(type.ok()) << type.error().message;
    EXPECT_EQ(*type, c.type);
  }
}

}  // namespace
