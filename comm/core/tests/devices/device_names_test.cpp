// Device kinds, names and conversions: the name parsers and formatters
// against a model's capability entry, the names of frames, hexadecimal
// fields, port names, ESC stuffing, the CRC and the COM port survey.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "devices/device_names.h"
#include "devices/hex_fields.h"
#include "plclink/plclink.h"
#include "plclink_fixture.h"
#include "platform/serial.h"
#include "testsupport/environment.h"

namespace {

using namespace plclink;
using plclink_test::PlcLinkTest;

// A model with every area; special relays R9000 .. R910F (14400 .. 14575)
// and special data registers 90000 .. 90999 lie above the plain areas.
PlcInfoEntry full_model(int index_registers = 13) {
  // A zero-initialised entry has a bound of 0 for every area not set below.
  PlcInfoEntry entry{};
  // This is the same value as CODE=80 in the table file used by DeviceTableTest.
  entry.code = 0x50;
  // Sets the highest valid number of one area; a bound of -1 marks the area as absent.
  auto set = [&](DeviceBound which, int high) { entry.device_max[which] = high; };
  set(kBoundX, 2047);   set(kBoundY, 2047);  set(kBoundR, 14191); set(kBoundL, 10239);
  set(kBoundT, 3071);   set(kBoundC, 3071);  set(kBoundP, 255);   set(kBoundE, 2047);
  set(kBoundIX, index_registers);            set(kBoundWX, 127);   set(kBoundWY, 127);
  set(kBoundWR, 886);   set(kBoundWL, 639);  set(kBoundSV, 3071); set(kBoundEV, 3071);
  set(kBoundDT, 32764); set(kBoundSDS, 90000); set(kBoundSD, 90999);
  set(kBoundFL, 32764); set(kBoundLD, 8447); set(kBoundSRS, 14400); set(kBoundSR, 14575);
  // The special word relays WR900 to WR910 sit above the plain WR bound of 886. So WR905 parses as
  // special, while WR899 lies in neither range and is refused.
  entry.wsrs = 900;
  entry.wsr = 910;
  return entry;
}

// Every bound is -1, so even X0 and IX are refused.
PlcInfoEntry bare_model() {
  PlcInfoEntry entry{};
  // A packed record: its array is indexed, never bound to a reference.
  for (int i = 0; i < kBoundCount; ++i) entry.device_max[i] = -1;
  entry.wsrs = entry.wsr = -1;
  return entry;
}

// A contact number's last character is a hexadecimal digit, and the characters before it are
// decimal. For example, "1F" gives 1×16+15 = 31, "100" gives 10×16 = 160, and "9010" gives 901×16
// = 14416. Only upper-case letters are accepted, and only in the last place, so "A0", "1f" and "f"
// fail.
TEST(DeviceNumbers, ContactAndDecimalTexts) {
  struct Case {
    const char* text;
    int contact;
    int decimal;
  };
  const Case cases[] = {
      {"F", 15, -1},        {"0", 0, 0},           {"1F", 31, -1},     {"100", 160, 100},
      {"9010", 14416, 9010}, {"12345", -1, 12345}, {"", -1, -1},       {"1f", -1, -1},
      {"f", -1, -1},        {"A0", -1, -1},        {"1G", -1, -1},     {"12a", -1, -1},
      {"-1", -1, -1},       {"99999999999", -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QorSubPG_K_get_num16(c.text), c.contact) << c.text;
    EXPECT_EQ(QorSubPG_K_get_num10(c.text), c.decimal) << c.text;
  }
  // A null text gives -1 from both parsers.
  EXPECT_EQ(QorSubPG_K_get_num16(nullptr), -1);
  EXPECT_EQ(QorSubPG_K_get_num10(nullptr), -1);
}

// The parsed contact number is checked against the model's bounds. For example, R886F = 886×16+15
// = 14191, which is exactly the R bound. R8870 (14192) falls between the plain and the special
// range, and R9110 (14608) lies above R910F (14575), so both are refused.
TEST(DeviceNames, BitDeviceNames) {
  struct Case {
    const char* name;
    int result;
    int kind;
    int number;
  };
  const Case cases[] = {
      {"X1F", 0, kDeviceX, 31},          {"Y0", 0, kDeviceY, 0},
      {"R100", 0, kDeviceR, 160},        {"R886F", 0, kDeviceR, 14191},
      {"R9000", 0, kDeviceSpecialR, 14400}, {"R910F", 0, kDeviceSpecialR, 14575},
      {"R8870", -1, 0, 0},               {"R9110", -1, 0, 0},
      {"L639F", 0, kDeviceL, 10239},     {"P15F", 0, kDeviceP, 255},
      {"T3071", 0, kDeviceT, 3071},      {"T3072", -1, 0, 0},
      {"C12", 0, kDeviceC, 12},          {"E5", 0, kDeviceE, 5},
      {"X1280", -1, 0, 0},               {"X1f", -1, 0, 0},
      {"X", -1, 0, 0},                   {"x1", -1, 0, 0},
      {"Z1", -1, 0, 0},                  {"", -1, 0, 0},
  };
  const PlcInfoEntry model = full_model();
  for (const Case& c : cases) {
    // These are preset to -5 and are compared only when the parse succeeds.
    std::int16_t kind = -5;
    std::int16_t number = -5;
    ASSERT_EQ(parse_bit_device(model, c.name, kind, number), c.result) << c.name;
    if (c.result != 0) continue;
    EXPECT_EQ(kind, c.kind) << c.name;
    EXPECT_EQ(number, c.number) << c.name;
  }
  std::int16_t kind = 0;
  std::int16_t number = 0;
  // A bound of -1 makes even the lowest number of an area invalid.
  EXPECT_EQ(parse_bit_device(bare_model(), "X0", kind, number), -1) << "the model lacks X";
}

// DT numbers from 90000 to 90999 are special registers; above 90999 they are refused. An index
// register letter is read as a hexadecimal digit: X is 0, Y is 1, then 2 to D. With the index
// bound at 13, "ID" is accepted and "IE" (14) is refused.
TEST(DeviceNames, WordDeviceNames) {
  struct Case {
    const char* name;
    int result;
    int kind;
    int number;
  };
  const Case cases[] = {
      {"DT100", 0, kDeviceDT, 100},       {"DT90010", 0, kDeviceSpecialDT, 90010},
      {"DT91000", -1, 0, 0},              {"DT", -1, 0, 0},
      {"DT1a", -1, 0, 0},                 {"SV3071", 0, kDeviceSV, 3071},
      {"SV3072", -1, 0, 0},               {"EV0", 0, kDeviceEV, 0},
      {"FL32764", 0, kDeviceFL, 32764},   {"LD8447", 0, kDeviceLD, 8447},
      {"IC4194304", 0, kDeviceIC, 4194304}, {"IC4194305", -1, 0, 0},
      {"IX", 0, kDeviceIX, 0},            {"IY", 0, kDeviceIX, 1},
      {"I5", 0, kDeviceIX, 5},            {"ID", 0, kDeviceIX, 13},
      {"IE", -1, 0, 0},                   {"WL639", 0, kDeviceWL, 639},
      {"WX127", 0, kDeviceWX, 127},       {"WY0", 0, kDeviceWY, 0},
      {"WR886", 0, kDeviceWR, 886},       {"WR905", 0, kDeviceSpecialWR, 905},
      {"WR899", -1, 0, 0},                {"XX1", -1, 0, 0},
      {"I", -1, 0, 0},
  };
  const PlcInfoEntry model = full_model();
  for (const Case& c : cases) {
    // The name is copied into a writable buffer, because parse_word_device can shorten the text in
    // place, as "I5Z" shows below.
    char name[32];
    std::strcpy(name, c.name);
    std::int16_t kind = -5;
    std::int32_t number = -5;
    ASSERT_EQ(parse_word_device(model, name, kind, number), c.result) << c.name;
    if (c.result != 0) continue;
    EXPECT_EQ(kind, c.kind) << c.name;
    EXPECT_EQ(number, c.number) << c.name;
  }
  char register_name[] = "I5Z";
  std::int16_t kind = 0;
  std::int32_t number = 0;
  EXPECT_EQ(parse_word_device(model, register_name, kind, number), 0);
  EXPECT_STREQ(register_name, "I5") << "what follows the register digit is cut off";
  char index[] = "IX";
  EXPECT_EQ(parse_word_device(bare_model(), index, kind, number), -1) << "the model lacks IX";
}

// The formatters invert the parsers. For example, X 256 is written as 16×16+0, giving "X160", and
// index register 10 is written as "IA". A number outside the model's bounds, or a kind belonging
// to the other formatter (SV passed to the bit formatter, X to the word formatter), gives -1.
TEST(DeviceNames, FormattedNames) {
  struct Case {
    bool word;
    int kind;
    int number;
    int result;
    const char* text;
  };
  const Case cases[] = {
      {false, kDeviceX, 15, 0, "XF"},          {false, kDeviceX, 16, 0, "X10"},
      {false, kDeviceX, 256, 0, "X160"},       {false, kDeviceR, 0, 0, "R0"},
      {false, kDeviceSpecialR, 14400, 0, "R9000"}, {false, kDeviceSpecialR, 100, -1, nullptr},
      {false, kDeviceT, 5, 0, "T5"},           {false, kDeviceE, 2047, 0, "E2047"},
      {false, kDeviceP, 255, 0, "P15F"},       {false, kDeviceX, 2048, -1, nullptr},
      {false, kDeviceX, -1, -1, nullptr},      {false, kDeviceSV, 1, -1, nullptr},
      {true, kDeviceSV, 12, 0, "SV12"},        {true, kDeviceDT, 100, 0, "DT100"},
      {true, kDeviceSpecialDT, 90010, 0, "DT90010"}, {true, kDeviceSpecialDT, 100, -1, nullptr},
      {true, kDeviceIX, 10, 0, "IA"},          {true, kDeviceIX, 14, -1, nullptr},
      {true, kDeviceIC, 4194304, 0, "IC4194304"}, {true, kDeviceSpecialWR, 905, 0, "WR905"},
      {true, kDeviceWR, 887, -1, nullptr},     {true, kDeviceX, 1, -1, nullptr},
  };
  const PlcInfoEntry model = full_model();
  for (const Case& c : cases) {
    // When the formatter succeeds, it writes the name into `text.text`.
    DeviceText text;
    const int result = c.word ? format_word_device(model, c.kind, c.number, text)
                              : format_bit_device(model, c.kind, c.number, text);
    ASSERT_EQ(result, c.result) << c.kind << " " << c.number;
    if (c.text != nullptr) {
      EXPECT_STREQ(text.text, c.text);
    }
  }
  // With one index register pair the registers are named X and Y.
  const PlcInfoEntry pair = full_model(1);
  for (const auto& [number, name] : {std::pair{0, "IX"}, std::pair{1, "IY"}}) {
    DeviceText text;
    EXPECT_EQ(format_word_device(pair, kDeviceIX, number, text), 0);
    EXPECT_STREQ(text.text, name);
  }
}

// In frame names, a contact keeps its last hexadecimal digit after a zero-padded decimal part; for
// example, X 35 = 2×16+3 gives "X0023". The long form widens number fields, for example SV 12
// becomes "S0000012" instead of "S00012". A bank shows up only in the long form for FL. IC and the
// unknown kind 14 have no name.
TEST(DeviceNames, NamesInFramesAndAreaLetters) {
  struct Case {
    int kind;
    int number;
    int bank;
    bool long_form;
    const char* text;  // nullptr: no name
  };
  const Case cases[] = {
      {kDeviceX, 35, -1, false, "X0023"},      {kDeviceR, 14400, -1, true, "R9000"},
      {kDeviceSpecialR, 14415, -1, false, "R900F"}, {kDeviceSV, 12, -1, false, "S00012"},
      {kDeviceSV, 12, -1, true, "S0000012"},   {kDeviceEV, 7, -1, false, "K00007"},
      {kDeviceLD, 8, -1, true, "L0000008"},    {kDeviceSpecialDT, 5, -1, true, "D0000005"},
      {kDeviceDT, 32764, -1, false, "D32764"}, {kDeviceFL, 3, -1, true, "F00003"},
      {kDeviceFL, 3, 2, true, "F0200003"},     {kDeviceFL, 3, 2, false, "F00003"},
      {kDeviceT, 5, -1, false, "T0005"},       {kDeviceC, 12, -1, true, "C0012"},
      {kDeviceE, 1, -1, false, "E0001"},       {kDeviceP, 17, -1, false, "P0011"},
      {kDeviceIX, 0, -1, false, "IX0000"},     {kDeviceIX, 1, -1, false, "IY0000"},
      {kDeviceIX, 2, -1, false, "I00002"},     {kDeviceIX, 1, 3, false, "I00301"},
      {kDeviceIX, 10, 2, true, "I020000A"},    {kDeviceWL, 5, -1, false, "WL0005"},
      {kDeviceWR, 5, -1, true, "WR000005"},    {kDeviceSpecialWR, 900, -1, false, "WR0900"},
      {kDeviceWY, 3, -1, true, "WY000003"},    {kDeviceWX, 3, -1, false, "WX0003"},
      {kDeviceIC, 3, -1, false, nullptr},      {14, 0, -1, false, nullptr},
  };
  for (const Case& c : cases) {
    // The preset text shows that a failing conversion leaves the output untouched.
    char out[32] = "untouched";
    const int result = MP_name_cnv(1, c.kind, c.number, c.bank, out, c.long_form ? 1 : 0);
    EXPECT_EQ(result, c.text != nullptr ? 0 : -1) << c.kind;
    EXPECT_STREQ(out, c.text != nullptr ? c.text : "untouched") << c.kind;
  }

  struct Letter {
    int kind;
    const char* letter;
  };
  const Letter letters[] = {
      {kDeviceL, "L"}, {kDeviceR, "R"}, {kDeviceY, "Y"},  {kDeviceX, "X"},  {kDeviceSV, "S"},
      {kDeviceEV, "K"}, {kDeviceLD, "L"}, {kDeviceSpecialR, "R"}, {kDeviceSpecialDT, "D"},
      {kDeviceDT, "D"}, {kDeviceFL, "F"}, {kDeviceT, "T"}, {kDeviceC, "C"}, {kDeviceIX, "I"},
      {kDeviceP, "P"}, {kDeviceE, "E"}, {kDeviceWL, "L"}, {kDeviceWR, "R"}, {kDeviceWY, "Y"},
      {kDeviceWX, "X"}, {kDeviceSpecialWR, "R"}, {kDeviceIC, nullptr}, {14, nullptr},
  };
  // MP_area_cnv writes the letter and a NUL as one 16-bit value. An unknown kind leaves both bytes
  // as they were. Word kinds share the letter of their bit area, for example WL becomes L.
  for (const Letter& l : letters) {
    char out[2] = {'?', '?'};
    MP_area_cnv(static_cast<std::int16_t>(l.kind), reinterpret_cast<std::int16_t*>(out));
    if (l.letter == nullptr) {
      EXPECT_EQ(std::string(out, 2), "??") << l.kind;
    } else {
      EXPECT_EQ(std::string(out, 2), std::string(l.letter) + '\0') << l.kind;
    }
  }
}

// Only the file contents vary between tests; the loading of the table happens inside the library.
class DeviceTableTest : public PlcLinkTest {
 protected:
  // The capability table is read once per process, on the library's first
  // call: each test writes its table file before that.
  void write_table(const std::string& content) {
    // Writes the capability table as an INI-style file in the test's install directory.
    testsupport::write_file(install_dir_ / "KELM_QorPlc.dat", content);
  }
};

// Code 80 has its own entry. Code 81 is not listed, so it falls back to DEFAULT, whose X bound of
// 63 accepts X3F (63) but not X100 (160). DEFAULT also has no DT bound, so formatting DT fails for
// 81.
TEST_F(DeviceTableTest, NamesFollowTheModelsEntryOrTheDefaultEntry) {
  write_table(
      "[PLC]\r\nENTRYPLC=2\r\nPLC01=BIG\r\nPLC02=DEFAULT\r\n"
      "[BIG]\r\nCODE=80\r\nX=2047\r\nDT=32764\r\nSD=32764\r\n"
      "[DEFAULT]\r\nCODE=0\r\nX=63\r\n");
  std::int16_t kind = 0;
  std::int16_t number = 0;
  EXPECT_EQ(QorGetDevice(80, "X100", &kind, &number), 0);
  EXPECT_EQ(number, 160);
  EXPECT_EQ(QorGetDevice(81, "X100", &kind, &number), -1) << "the default entry has fewer";
  EXPECT_EQ(QorGetDevice(81, "X3F", &kind, &number), 0);
  char name[] = "DT12";
  std::int32_t word = 0;
  EXPECT_EQ(QorGetDeviceWrd(80, name, &kind, &word), 0);
  EXPECT_EQ(word, 12);
  char out[32];
  EXPECT_EQ(QorPutDevice(80, out, kDeviceX, 31), 0);
  EXPECT_STREQ(out, "X1F");
  EXPECT_EQ(QorPutDeviceWrd(80, out, kDeviceDT, 7), 0);
  EXPECT_STREQ(out, "DT7");
  EXPECT_EQ(QorPutDeviceWrd(81, out, kDeviceDT, 7), -1);
  EXPECT_EQ(QorGetDevice(80, nullptr, &kind, &number), -1);
}

// With no DEFAULT section, an unlisted code fails in all four calls, while the listed code 80
// still works.
TEST_F(DeviceTableTest, WithoutTheModelOrADefaultEntryEveryNameFails) {
  write_table("[PLC]\r\nENTRYPLC=1\r\nPLC01=BIG\r\n[BIG]\r\nCODE=80\r\nX=2047\r\n");
  std::int16_t kind = 0;
  std::int16_t number = 0;
  std::int32_t word = 0;
  char name[] = "DT1";
  char out[32];
  EXPECT_EQ(QorGetDevice(81, "X1", &kind, &number), -1);
  EXPECT_EQ(QorGetDeviceWrd(81, name, &kind, &word), -1);
  EXPECT_EQ(QorPutDevice(81, out, kDeviceX, 1), -1);
  EXPECT_EQ(QorPutDeviceWrd(81, out, kDeviceDT, 1), -1);
  EXPECT_EQ(QorGetDevice(80, "X1", &kind, &number), 0);
}

// MP_asc2bin reads four characters low byte first, so "3412" gives 0x1234. "FFFF" comes back as
// the signed value -1, whereas QorGetIntelValue returns 0xFFFF and accepts lower case.
// MP_Word_HexToBin reads high byte first and ignores any fifth character.
TEST(Conversions, HexadecimalFields) {
  std::int16_t value = 0;
  EXPECT_EQ(MP_asc2bin("3412", &value), 0x1234);
  EXPECT_EQ(value, 0x1234);
  EXPECT_EQ(MP_asc2bin("FFFF", &value), -1);
  EXPECT_EQ(MP_2asc_to_hexbin("3412"), 0x1234);
  EXPECT_EQ(QorGetIntelValue("FFFF"), 0xFFFF);
  EXPECT_EQ(QorGetIntelValue("cdab"), 0xABCD);
  EXPECT_EQ(MP_Word_HexToBin("1234"), 0x1234);
  EXPECT_EQ(MP_Word_HexToBin("12345"), 0x1234);
  char text[8] = "xxxxxxx";
  MP_bin2asc(0x1234, text);
  EXPECT_STREQ(text, "3412");
  EXPECT_EQ(QorMakeIntelValue(static_cast<std::int16_t>(0xAB), text), 5);
  EXPECT_STREQ(text, "AB00");
  // The second argument is the number of characters read. "1A2B" read with width 2 gives 0x1A, and
  // width 0 gives 0.
  EXPECT_EQ(MP_asc_to_bin("1A2B", 2), 0x1A);
  EXPECT_EQ(MP_asc_to_bin("1A2B", 10), 0x1A2B);
  EXPECT_EQ(MP_asc_to_bin("1A2B", 0), 0);
  EXPECT_EQ(MP_error("A3"), 0xA3);
  EXPECT_EQ(MP_error("41**"), 0x41);
  // Width 1 reads one digit, and width 5 on "1" stops at the end of the text.
  EXPECT_EQ(MP_hex_to_uchar("ff", 2), 0xFF);
  EXPECT_EQ(MP_hex_to_uchar("AB", 1), 0x0A);
  EXPECT_EQ(MP_hex_to_uchar("1", 5), 0x01);
  // A null text returns 0.
  EXPECT_EQ(MP_asc2bin(nullptr, nullptr), 0);
}

// A field is returned only when every one of its characters lies inside the text and is a valid
// digit. A space, a field running past the end, a start beyond the end, or a zero width each give
// no value. The decimal reader additionally refuses hexadecimal letters.
TEST(Conversions, ReplyFieldsAreReadStrictlyAndOnlyInsideTheText) {
  struct Case {
    const char* text;
    std::size_t at;
    std::size_t width;
    std::optional<std::uint32_t> hex;
    std::optional<std::uint32_t> decimal;
  };
  const Case cases[] = {
      {"$1D1234", 3, 4, 0x1234, 1234},
      {"$1D12a4", 3, 4, 0x12A4, std::nullopt},
      {"$1D12", 3, 4, std::nullopt, std::nullopt},   // runs past the text
      {"$1D 123", 3, 4, std::nullopt, std::nullopt},
      {"$1D12", 9, 1, std::nullopt, std::nullopt},
      {"$1D12", 5, 0, std::nullopt, std::nullopt},
      {"FFFFFFFF", 0, 8, 0xFFFFFFFFu, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plclink::hex_field(c.text, c.at, c.width), c.hex) << c.text << "@" << c.at;
    EXPECT_EQ(plclink::decimal_field(c.text, c.at, c.width), c.decimal) << c.text << "@" << c.at;
  }
  // Four characters at the offset are read low byte first; with only three left, there is no
  // value.
  EXPECT_EQ(plclink::low_first_word_field("$xx3412", 3), 0x1234);
  EXPECT_EQ(plclink::low_first_word_field("$xx341", 3), std::nullopt);
}

// Indices 1 to 3 name H(0) to H(2). Indices 69 to 83 map to COM1 to COM15 (index − 68). Every
// other index, including 0 and negatives, gives "NOT CONNECT".
TEST(Conversions, PortNames) {
  struct Case {
    int index;
    const char* name;
  };
  const Case cases[] = {
      {1, "H(0)"}, {3, "H(2)"}, {4, "P"}, {5, "Ethernet"}, {6, "NOT CONNECT"},
      {68, "NOT CONNECT"}, {69, "COM1"}, {79, "COM11"}, {83, "COM15"}, {84, "NOT CONNECT"},
      {0, "NOT CONNECT"}, {-1, "NOT CONNECT"},
  };
  for (const Case& c : cases) {
    // Twelve bytes fit "NOT CONNECT" plus its NUL.
    char out[12];
    QorGetDeviceName(static_cast<std::int16_t>(c.index), out);
    EXPECT_STREQ(out, c.name) << c.index;
  }
}

// The 0x0D byte gets an ESC (0x1B) inserted before it, and `length` receives the stuffed size.
// Removing the ESC returns the length it was given, 4, sets `length` to 3 and zeroes the byte
// freed at the end.
TEST(Conversions, EscStuffingRoundTrips) {
  char data[16] = {0x41, 0x0D, 0x42};
  std::uint32_t length = 0;
  EXPECT_EQ(AddEscCode(data, 3, &length), 4u);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(std::string(data, 4), std::string("\x41\x1B\x0D\x42", 4));
  EXPECT_EQ(DeleteEscCode(data, 4, &length), 4);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(std::string(data, 4), std::string("\x41\x0D\x42\x00", 4));

  // Every byte value once: only the five framing bytes get an ESC.
  std::vector<char> all(256 + 5);
  for (int b = 0; b < 256; ++b) all[static_cast<std::size_t>(b)] = static_cast<char>(b);
  EXPECT_EQ(AddEscCode(all.data(), 256, &length), 261u);
  EXPECT_EQ(DeleteEscCode(all.data(), 261, &length), 261);
  ASSERT_EQ(length, 256u);
  for (int b = 0; b < 256; ++b) EXPECT_EQ(static_cast<unsigned char>(all[b]), b);

  // An ESC before an ordinary byte, and one at the very end, stay.
  char kept[] = {0x1B, 0x41, 0x1B};
  // An ESC is removed only before a framing byte. Before 'A', or as the last byte, it stays.
  EXPECT_EQ(DeleteEscCode(kept, 3, &length), 3);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(std::string(kept, 3), std::string("\x1B\x41\x1B", 3));
}

// 1026 carriage returns would stuff to 2052 bytes. That is refused: the call returns 0, sets the
// length to 0 and leaves the data unchanged. 1025 stuff to 2050 bytes, which is accepted.
TEST(Conversions, EscStuffingNeverGrowsPastAFrame) {
  std::vector<char> data(2100, 0x0D);
  std::uint32_t length = 77;
  EXPECT_EQ(AddEscCode(data.data(), 1026, &length), 0u) << "2052 bytes stuffed";
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(data[1], 0x0D) << "left unchanged";
  EXPECT_EQ(AddEscCode(data.data(), 1025, &length), 2050u);
}

// An empty input gives 0xFFFF, and so does a null pointer whatever its length.
TEST(Conversions, CrcOfKnownTexts) {
  struct Case {
    std::string data;
    int crc;
  };
  const Case cases[] = {
      {"123456789", 0x29B1}, {"", 0xFFFF}, {"A", 0xB915}, {std::string("%01", 3), 0x824D},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CalculateCRC(c.data.data(), static_cast<std::uint32_t>(c.data.size())), c.crc)
        << c.data;
  }
  EXPECT_EQ(CalculateCRC(nullptr, 5), 0xFFFF);
}

class ComSurveyTest : public PlcLinkTest {
 protected:
  // Each of COM1 to COM15 is pointed at a path that does not exist. This way a port opens only if
  // the test points it at a terminal.
  void SetUp() override {
    PlcLinkTest::SetUp();
    missing_ = (testsupport::make_temp_dir("ports") / "no-such-port").string();
    for (int com = 1; com <= 15; ++com) point(com, missing_);
  }
  // The environment variable PLCSUITE_COM<n> chooses which path COM<n> opens.
  void point(int com, const std::string& path) {
    ::setenv(("PLCSUITE_COM" + std::to_string(com)).c_str(), path.c_str(), 1);
  }
  std::string missing_;
};

// COM2 and COM5 open. COM7 is already held by another handle, so the survey leaves it out. COM9
// cannot be opened, but it is listed because its manager is registered. The count is 3, the rest
// of the list is zero-filled, and the record's own port number is left unchanged.
TEST_F(ComSurveyTest, ListsPortsThatOpenOrHaveTheirManager) {
  auto second = platform::PseudoTerminal::open();
  auto fifth = platform::PseudoTerminal::open();
  auto busy = platform::PseudoTerminal::open();
  ASSERT_TRUE(second.ok() && fifth.ok() && busy.ok());
  point(2, second->slave_path().string());
  point(5, fifth->slave_path().string());
  point(7, busy->slave_path().string());
  // Keeping this handle open holds COM7 busy for the whole survey.
  auto holder = platform::SerialPort::open_path(busy->slave_path());
  ASSERT_TRUE(holder.ok());
  QorSetHandle(0x1234, kManagerComBase + 9);  // COM9's manager runs

  OpenRecord record{};
  record.port_number = 4;
  std::int32_t list[15];
  std::fill(std::begin(list), std::end(list), -1);
  EXPECT_EQ(QorOpenComResearch(&record, list), 3);
  EXPECT_EQ(std::vector<int>(list, list + 15),
            (std::vector<int>{2, 5, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(record.port_number, 4);
  // The survey closed what it opened: the ports open again.
  EXPECT_TRUE(platform::SerialPort::open_com(2).ok());
  // Clears the COM9 registration so that it does not carry over into later tests.
  QorSetHandle(0, kManagerComBase + 9);
}

// When no port can be used, the survey reports one port, COM1, and also sets the record's port
// number to 1.
TEST_F(ComSurveyTest, WithNoUsablePortItFallsBackToCom1) {
  OpenRecord record{};
  record.port_number = 4;
  std::int32_t list[15];
  std::fill(std::begin(list), std::end(list), -1);
  EXPECT_EQ(QorOpenComResearch(&record, list), 1);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(list[1], 0);
  EXPECT_EQ(record.port_number, 1);
}

}  // namespace
