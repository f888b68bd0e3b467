// W_WRDCAL.PLC: the 100 operation formulas (a Read and a Write expression
// each, with their error codes at the last compile) and the compiled block
// of postfix token programs that the formula library evaluates.
// W_WRDCAL.CMT: one comment per formula.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "settingsfiles/plc_file_header.h"

namespace settingsfiles {

inline constexpr int kFormulaCount = 100;
inline constexpr int kExpressionChars = 80;
inline constexpr int kTokenSlots = 8000;

// Token codes of a compiled program.
namespace token {
inline constexpr std::int16_t kAdd = 1;
inline constexpr std::int16_t kSubtract = 2;
inline constexpr std::int16_t kMultiply = 3;
inline constexpr std::int16_t kDivide = 4;
inline constexpr std::int16_t kOpen = 5;   // never stored
inline constexpr std::int16_t kClose = 6;  // never stored
inline constexpr std::int16_t kOr = 7;
inline constexpr std::int16_t kAnd = 8;
inline constexpr std::int16_t kEnd = 11;
inline constexpr std::int16_t kSqr = 12;
inline constexpr std::int16_t kPower = 13;
inline constexpr std::int16_t kLn = 14;
inline constexpr std::int16_t kLog = 15;
inline constexpr std::int16_t kInt = 16;
inline constexpr std::int16_t kModulo = 17;
inline constexpr std::int16_t kDevice = 24;
inline constexpr std::int16_t kSign = 25;  // never stored: merged into the number
inline constexpr std::int16_t kValue = 26;
inline constexpr std::int16_t kNumber = 27;
inline constexpr std::int16_t kWordDevice = 28;
inline constexpr std::int16_t kMonth = 32;
inline constexpr std::int16_t kDay = 33;
inline constexpr std::int16_t kHour = 34;
inline constexpr std::int16_t kMinute = 35;
inline constexpr std::int16_t kYear = 36;
inline constexpr std::int16_t kParameter1 = 41;  // #1 .. #4 are 41 .. 44
inline constexpr std::int16_t kParameter4 = 44;
inline constexpr std::int16_t kSecond = 45;
inline constexpr std::int16_t kEqual = 50;
inline constexpr std::int16_t kNotEqual = 51;
inline constexpr std::int16_t kGreaterEqual = 52;
inline constexpr std::int16_t kLessEqual = 53;
inline constexpr std::int16_t kGreater = 54;
inline constexpr std::int16_t kLess = 55;
}  // namespace token

// The unit stored for a device written with "?": the caller's station.
inline constexpr std::int16_t kCallerUnit = 64;

#pragma pack(push, 1)

// Five 16-bit words; word 0 is the code. A number keeps its IEEE double in
// words 1-4; a device its unit, DeviceKind, number and 0.
struct FormulaToken {
  std::int16_t code;
  std::int16_t word[4];
};

struct CompiledBlock {
  std::int16_t read_start[kFormulaCount];   // first slot of the Read program of formula n+1
  std::int16_t write_start[kFormulaCount];  // first slot of the Write program
  FormulaToken slots[kTokenSlots];
};

struct FormulaRecord {
  char read[kExpressionChars + 1];
  char write[kExpressionChars + 1];
  std::int16_t read_error;
  std::int16_t write_error;
  std::uint8_t unused[2];
};

struct FormulaFile {
  PlcFileHeader header;
  std::uint8_t reserved[20];
  FormulaRecord records[kFormulaCount];
  CompiledBlock compiled;
};

struct FormulaComment {
  char text[kExpressionChars + 1];
};

#pragma pack(pop)

static_assert(sizeof(FormulaToken) == 10);
static_assert(sizeof(CompiledBlock) == 80400);
static_assert(offsetof(CompiledBlock, write_start) == 200);
static_assert(offsetof(CompiledBlock, slots) == 400);
static_assert(sizeof(FormulaRecord) == 168);
static_assert(offsetof(FormulaRecord, write) == 81);
static_assert(offsetof(FormulaRecord, read_error) == 162);
static_assert(offsetof(FormulaRecord, write_error) == 164);
static_assert(sizeof(FormulaFile) == 97230);
static_assert(offsetof(FormulaFile, records) == 30);
static_assert(offsetof(FormulaFile, compiled) == 16830);
static_assert(sizeof(FormulaComment) == 81);

inline constexpr std::size_t kFormulaRecordsOffset = offsetof(FormulaFile, records);
inline constexpr std::size_t kCompiledBlockOffset = offsetof(FormulaFile, compiled);
inline constexpr std::size_t kFormulaCommentsSize = sizeof(FormulaComment) * kFormulaCount;

inline double token_number(const FormulaToken& t) {
  double value;
  std::memcpy(&value, t.word, sizeof value);
  return value;
}

inline void set_token_number(FormulaToken& t, double value) {
  std::memcpy(t.word, &value, sizeof value);
}

}  // namespace settingsfiles
