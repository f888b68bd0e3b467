// Device-address parsing and formatting, through the shared library's own
// exports (a hidden export would fail to link here).
#include "commonlib/device_address.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

namespace {

// Sentinels that show whether a parser left an output alone.
constexpr std::int16_t kUntouchedKind = 999;
constexpr std::int32_t kUntouchedNumber = 123456;

// num16 reads the last character as a hexadecimal bit digit and the rest as a decimal word; num10
// reads the whole text as decimal.
struct NumberCase {
  const char* text;
  std::int32_t num16;
  std::int16_t num10;
};

// Traced through num16: "12F" gives 12*16+15 = 207 and "100" gives 10*16+0 = 160. Through num10,
// "40000" keeps only 16 bits, 40000-65536 = -25536, and "65535" becomes -1, which callers cannot
// tell from failure.
TEST(DeviceAddress, NumberForms) {
  const NumberCase cases[] = {
      {"", -1, -1},
      {"A", 10, -1},
      {"0F", 15, -1},
      {"12F", 207, -1},
      {"9999F", 9999 * 16 + 15, -1},
      {"12345F", -1, -1},  // six characters
      {"1a", -1, -1},      // lower-case hexadecimal digit
      {"F0", -1, -1},      // the word part must be decimal
      {"12a", -1, -1},
      {"5", 5, 5},
      {"100", 160, 100},
      {"40000", 4000 * 16, -25536},  // held in 16 bits
      {"65535", 6553 * 16 + 5, -1},  // the same as an error
      {"65536", 6553 * 16 + 6, 0},   // wraps modulo 65536
      {"-1", -1, -1},
  };
  // SCOPED_TRACE names the text in each failure message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(commonlib_K_get_num16(c.text), c.num16);
    EXPECT_EQ(commonlib_K_get_num10(c.text), c.num10);
  }
}

// A case records both the return value and what each output holds afterwards.
struct ParseCase {
  const char* text;
  std::int16_t result;
  std::int16_t kind;    // kUntouchedKind: the output keeps its value
  std::int32_t number;  // kUntouchedNumber: the output keeps its value
};

// Bit numbers are word*16+bit: X511F gives 511*16+15 = 8191, R9000 gives 900*16 = 14400, and
// M4095F gives 65535. T and C are decimal, so T3071 gives 3071. A text outside any range can still
// write the number while leaving the kind untouched, as in R8870. Texts with no known prefix write
// neither output.
TEST(DeviceAddress, BitDeviceTexts) {
  const ParseCase cases[] = {
      {"X511F", 0, 3, 8191},
      {"X5120", -1, 3, 8192},            // kind stored before the range test
      {"X0", 0, 3, 0},
      {"Y511F", 0, 2, 8191},
      {"L639F", 0, 0, 10239},
      {"L6400", -1, 0, 10240},
      {"R886F", 0, 1, 14191},
      {"R8870", -1, kUntouchedKind, 14192},  // in the gap between the two R ranges
      {"R9000", 0, 7, 14400},
      {"R910F", 0, 7, 14575},
      {"R9110", -1, kUntouchedKind, 14576},
      {"Rx", -1, kUntouchedKind, -1},
      {"T3071", 0, 11, 3071},
      {"T3072", -1, 11, 3072},
      {"T40000", -1, 11, -25536},          // its 16-bit value is negative
      {"C0", 0, 12, 0},
      {"T", -1, 11, -1},
      {"M4095F", 0, 18, 65535},
      {"M40960", -1, kUntouchedKind, 65536},
      {"D100", -1, kUntouchedKind, kUntouchedNumber},
      {"", -1, kUntouchedKind, kUntouchedNumber},
      {"x12", -1, kUntouchedKind, kUntouchedNumber},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::int16_t kind = kUntouchedKind;
    std::int32_t number = kUntouchedNumber;
    EXPECT_EQ(commonlib_K_Get_Device(c.text, &kind, &number), c.result);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(number, c.number);

    // The bit-device entry gives the same for every non-V text.
    std::int16_t kind2 = kUntouchedKind;
    std::int32_t number2 = kUntouchedNumber;
    EXPECT_EQ(commonlib_W_spGetBitDev(c.text, &kind2, &number2), c.result);
    EXPECT_EQ(kind2, c.kind);
    EXPECT_EQ(number2, c.number);
  }
}

// V takes the same word*16+bit form: V99F gives 1599, and V1000 gives 1600, which is written even
// though it is refused.
TEST(DeviceAddress, EventTexts) {
  const ParseCase relays[] = {
      {"V99F", 0, 22, 1599},
      {"V0", 0, 22, 0},
      {"V1000", -1, 22, 1600},
      {"X5", -1, kUntouchedKind, kUntouchedNumber},
  };
  for (const auto& c : relays) {
    SCOPED_TRACE(c.text);
    std::int16_t kind = kUntouchedKind;
    std::int32_t number = kUntouchedNumber;
    EXPECT_EQ(commonlib_K_Get_Fmr(c.text, &kind, &number), c.result);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(number, c.number);
  }
  // V texts reach the event-relay parser through the bit-device entry.
  std::int16_t kind = 0;
  std::int32_t number = 0;
  // "V10" is word 1, bit 0, so 16.
  EXPECT_EQ(commonlib_W_spGetBitDev("V10", &kind, &number), 0);
  EXPECT_EQ(kind, 22);
  EXPECT_EQ(number, 16);

  // WV numbers are decimal and 16 bits wide. An unknown prefix keeps the kind sentinel and the
  // 4321 number sentinel; "WV" alone sets the number to -1.
  const struct {
    const char* text;
    std::int16_t result;
    std::int16_t kind;
    std::int16_t number;
  } words[] = {
      {"WV99", 0, 23, 99},
      {"WV7", 0, 23, 7},
      {"WV100", -1, 23, 100},
      {"WV", -1, 23, -1},
      {"WX5", -1, kUntouchedKind, 4321},
      {"W", -1, kUntouchedKind, 4321},
  };
  for (const auto& c : words) {
    SCOPED_TRACE(c.text);
    std::int16_t kind = kUntouchedKind;
    std::int16_t number = 4321;
    EXPECT_EQ(commonlib_K_Get_Fmr_Wrd(c.text, &kind, &number), c.result);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(number, c.number);
  }
}

// Selects which formatting export put() calls.
enum class Put { device, word, fmr, fmr_word, bit_entry };

struct FormatCase {
  Put function;
  std::int16_t kind;
  std::int32_t number;
  std::int16_t result;
  const char* text;
};

// Every export except Put_Device takes a 16-bit number, so the narrowing happens here, once.
std::int16_t put(Put function, char* out, std::int16_t kind, std::int32_t number) {
  const auto n16 = static_cast<std::int16_t>(number);
  switch (function) {
    case Put::device: return commonlib_K_Put_Device(out, kind, number);
    case Put::word: return commonlib_K_Put_Device_Wrd(out, kind, n16);
    case Put::fmr: return commonlib_K_Put_Fmr(out, kind, n16);
    case Put::fmr_word: return commonlib_K_Put_Fmr_Wrd(out, kind, n16);
    case Put::bit_entry: return commonlib_W_spPutBitDev(out, kind, n16);
  }
  // A value no case expects, so a missing switch arm fails the test.
  return 99;
}

// For X, 16 formats as "X10" (word 1, bit 0). A refused number may still leave the bare prefix
// ("X", "m", "LD") or nothing at all ("" for DT and FL). The last case narrows 40000 to -25536,
// which is refused.
TEST(DeviceAddress, Formatting) {
  const FormatCase cases[] = {
      {Put::device, 3, 0, 0, "X0"},
      {Put::device, 3, 5, 0, "X5"},
      {Put::device, 3, 16, 0, "X10"},
      {Put::device, 3, 8191, 0, "X511F"},
      {Put::device, 3, 8192, -1, "X"},  // the bare prefix stays
      {Put::device, 3, -1, -1, "X"},
      {Put::device, 7, 14400, 0, "R9000"},
      {Put::device, 7, 14399, -1, "R"},
      {Put::device, 1, 14191, 0, "R886F"},
      {Put::device, 0, 10239, 0, "L639F"},
      {Put::device, 18, 65535, 0, "M4095F"},
      {Put::device, 11, 100, 0, "T100"},
      {Put::device, 12, 3071, 0, "C3071"},
      {Put::device, 12, 3072, -1, "C"},
      {Put::device, 5, 1, -1, ""},  // a word kind
      {Put::device, 22, 1, -1, ""},
      {Put::device, 13, 1, -1, ""},
      {Put::word, 9, 32764, 0, "DT32764"},
      {Put::word, 9, 32765, -1, ""},  // DT and FL are tested before writing
      {Put::word, 10, -1, -1, ""},
      {Put::word, 17, 4095, 0, "m4095"},
      {Put::word, 17, 4096, -1, "m"},
      {Put::word, 8, 511, 0, "dt511"},
      {Put::word, 4, 3071, 0, "SV3071"},
      {Put::word, 5, 0, 0, "EV0"},
      {Put::word, 6, 8447, 0, "LD8447"},
      {Put::word, 6, 8448, -1, "LD"},
      {Put::word, 3, 1, -1, ""},
      {Put::fmr, 22, 0, 0, "V0"},
      {Put::fmr, 22, 1599, 0, "V99F"},
      {Put::fmr, 22, 1600, -1, "V"},
      {Put::fmr, 23, 1, -1, ""},
      {Put::fmr_word, 23, 7, 0, "WV7"},
      {Put::fmr_word, 23, 100, -1, "WV"},
      {Put::fmr_word, 22, 7, -1, ""},
      {Put::bit_entry, 22, 17, 0, "V11"},
      {Put::bit_entry, 3, 16, 0, "X10"},
      {Put::bit_entry, 18, 40000, -1, "M"},  // taken as 16 bits, so negative
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.function)) + " kind " + std::to_string(c.kind) +
                 " number " + std::to_string(c.number));
    // Eight spare bytes, all filled with '#', so an expected "" or "X" proves the export wrote its
    // terminator.
    char out[COMMONLIB_DEVICE_TEXT_SIZE + 8];
    std::fill(std::begin(out), std::end(out), '#');
    EXPECT_EQ(put(c.function, out, c.kind, c.number), c.result);
    // EXPECT_STREQ stops at the first NUL, so a missing terminator fails against the '#' fill.
    EXPECT_STREQ(out, c.text);
  }
}

// For each bit kind, every number from 0 to 65535 that formats must parse back to the same kind
// and number.
TEST(DeviceAddress, ParseAndFormatAgreeOverEveryBitNumber) {
  for (std::int16_t kind : {0, 1, 2, 3, 7, 11, 12, 18}) {
    for (std::int32_t number = 0; number <= 65535; ++number) {
      char text[COMMONLIB_DEVICE_TEXT_SIZE];
      // Numbers the formatter refuses are out of range for this kind and are skipped.
      if (commonlib_K_Put_Device(text, kind, number) != 0) continue;
      std::int16_t parsed_kind = -1;
      std::int32_t parsed_number = -1;
      ASSERT_EQ(commonlib_K_Get_Device(text, &parsed_kind, &parsed_number), 0) << text;
      ASSERT_EQ(parsed_kind, kind) << text;
      // ASSERT stops at the first mismatch instead of reporting thousands of them.
      ASSERT_EQ(parsed_number, number) << text;
    }
  }
}

// Units 1 to 254 are accepted. The unit is written even when refused ("255" gives 255, "0" gives
// 0). "12x" is accepted but "1x" is not. "99999" and texts starting with a non-digit give -1. The
// sentinel 777 shows every case writes the output.
TEST(DeviceAddress, Units) {
  const struct {
    const char* text;
    std::int16_t result;
    std::int16_t unit;
  } cases[] = {
      {"254", 0, 254}, {"1", 0, 1},    {"255", -1, 255}, {"0", -1, 0},
      {"1x", -1, -1},  {"x1", -1, -1}, {"12x", 0, 12},   {"", -1, 0},
      {"99999", -1, -1},  // does not fit the 16-bit output
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::int16_t unit = 777;
    EXPECT_EQ(commonlib_K_Get_Unit(c.text, &unit), c.result);
    EXPECT_EQ(unit, c.unit);
  }

  // Put_Unit writes the digits even for units it refuses.
  char out[COMMONLIB_DEVICE_TEXT_SIZE];
  EXPECT_EQ(commonlib_K_Put_Unit(out, 254), 0);
  EXPECT_STREQ(out, "254");
  EXPECT_EQ(commonlib_K_Put_Unit(out, 255), -1);
  EXPECT_STREQ(out, "255");  // written all the same
  EXPECT_EQ(commonlib_K_Put_Unit(out, 0), -1);
  EXPECT_STREQ(out, "0");
}

// Any null text, output or buffer pointer returns -1 before anything is read or written.
TEST(DeviceAddress, NullArgumentsAreRefused) {
  std::int16_t kind = 0;
  std::int32_t number = 0;
  EXPECT_EQ(commonlib_K_get_num10(nullptr), -1);
  EXPECT_EQ(commonlib_K_get_num16(nullptr), -1);
  EXPECT_EQ(commonlib_K_Get_Device(nullptr, &kind, &number), -1);
  EXPECT_EQ(commonlib_K_Get_Device("X1", nullptr, &number), -1);
  EXPECT_EQ(commonlib_W_spGetBitDev("V1", &kind, nullptr), -1);
  EXPECT_EQ(commonlib_K_Get_Fmr_Wrd("WV1", &kind, nullptr), -1);
  EXPECT_EQ(commonlib_K_Get_Unit("1", nullptr), -1);
  EXPECT_EQ(commonlib_K_Put_Device(nullptr, 3, 1), -1);
  EXPECT_EQ(commonlib_K_Put_Unit(nullptr, 1), -1);
  EXPECT_EQ(commonlib_W_spPutBitDev(nullptr, 22, 1), -1);
}

}  // namespace
