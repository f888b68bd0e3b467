// The operation-formula compiler: programs of accepted expressions, the
// error code of each refused form, and the compiled block of a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "formula/compiler.h"
#include "formula_test_names.h"

namespace {

using namespace formula;
using namespace settingsfiles;
using namespace settingsfiles::token;

// Device-name lookups from the test's own table, shared by every case.
const formula_test::TableDeviceNames kNames;

// The program as text: operands and operators in order, the end token left
// out ("X 10 * 4 /"); devices as "dev(unit,kind,number)".
std::string describe(const std::vector<FormulaToken>& program) {
  std::string text;
  for (const FormulaToken& t : program) {
    // The end token and anything after it are left out; the tests check the end token separately.
    if (t.code == kEnd) break;
    if (!text.empty()) text += ' ';
    char buffer[64];
    switch (t.code) {
      case kValue: text += "X"; break;
      case kNumber:
        // %g prints whole numbers without a point and keeps a folded sign, so the number -5 reads
        // "-5".
        std::snprintf(buffer, sizeof buffer, "%g", token_number(t));
        text += buffer;
        break;
      case kDevice:
      case kWordDevice:
        std::snprintf(buffer, sizeof buffer, "%s(%d,%d,%d)", t.code == kDevice ? "dev" : "wdev",
                      t.word[0], t.word[1], t.word[2]);
        text += buffer;
        break;
      case kAdd: text += "+"; break;
      case kSubtract: text += "-"; break;
      case kMultiply: text += "*"; break;
      case kDivide: text += "/"; break;
      case kOr: text += "||"; break;
      case kAnd: text += "&&"; break;
      case kPower: text += "^"; break;
      case kModulo: text += "%"; break;
      case kSqr: text += "SQR"; break;
      case kLn: text += "ln"; break;
      case kLog: text += "log"; break;
      case kInt: text += "INT"; break;
      case kEqual: text += "=="; break;
      case kNotEqual: text += "!="; break;
      case kLess: text += "<"; break;
      case kGreater: text += ">"; break;
      case kLessEqual: text += "<="; break;
      case kGreaterEqual: text += ">="; break;
      case kMonth: text += "MM"; break;
      case kDay: text += "DD"; break;
      case kHour: text += "hh"; break;
      case kMinute: text += "mm"; break;
      case kYear: text += "YY"; break;
      case kSecond: text += "ss"; break;
      default:
        if (t.code >= kParameter1 && t.code <= kParameter4) {
          text += "#" + std::to_string(t.code - kParameter1 + 1);
        } else {
          // Any unlisted code prints as "?" and its number, so a stray token shows up in a failure
          // message.
          text += "?" + std::to_string(t.code);
        }
    }
  }
  return text;
}

struct ProgramCase {
  std::string expression;
  std::string program;
};

TEST(FormulaCompilerTest, AcceptedExpressionsBecomePostfixProgramsWithTheEndToken) {
  // A minus after an open parenthesis or a comparison is folded into the number, so "(-5)+X"
  // becomes "-5 X +" and the parentheses vanish. A "?" unit is stored as 64, and devices keep
  // unit, kind and number in that order. "W1m4094" sits one below the limit of 4095 for kind 17.
  const ProgramCase cases[] = {
      {"X*10/4", "X 10 * 4 /"},
      {"", "X"},
      {"   ", "X"},
      {"X - 1", "X 1 -"},
      {"(-5)+X", "-5 X +"},
      {"(X<-1)", "X -1 <"},
      {"3.25*X", "3.25 X *"},
      {"1DT100", "dev(1,9,100)"},
      {"12LD5+X", "dev(12,6,5) X +"},
      {"?DT100", "dev(64,9,100)"},
      {"W?DT100", "wdev(64,9,100)"},
      {"W12LD255", "wdev(12,6,255)"},
      {"W1m4094", "wdev(1,17,4094)"},
      {"1DT032764", "dev(1,9,32764)"},
      // || on the stack lets an incoming * out after it.
      {"X||2*3", "X 2 || 3 *"},
      {"X+2*3", "X 2 3 * +"},
      {"X==1||X!=2", "X 1 == X 2 != ||"},
      {"X>=10", "X 10 >="},
      {"SQR(X+1)", "X 1 + SQR"},
      {"SQR 4^2", "4 SQR 2 ^"},
      // A function binds to its own operand after ||, &&, ^ and %.
      {"X^SQR 4", "X 4 SQR ^"},
      {"X||ln 2", "X 2 ln ||"},
      {"X&&log 100", "X 100 log &&"},
      {"X%INT 2.5", "X 2.5 INT %"},
      {"X||SQR 4+1", "X 4 SQR || 1 +"},
      {"MM*100+DD", "MM 100 * DD +"},
      {"hh*60+mm", "hh 60 * mm +"},
      {"YY+ss", "YY ss +"},
      {"#1+#4", "#1 #4 +"},
      // A run after X that cannot be a name leaves X the value.
      {"X+((((((((1))))))))", "X 1 +"},
  };
  for (const ProgramCase& c : cases) {
    const Compiled compiled = compile_expression(c.expression, kNames);
    // Every accepted expression reports 0 and must still end in the end token.
    EXPECT_EQ(compiled.error, 0) << c.expression;
    EXPECT_EQ(describe(compiled.tokens), c.program) << c.expression;
    ASSERT_FALSE(compiled.tokens.empty());
    EXPECT_EQ(compiled.tokens.back().code, kEnd) << c.expression;
  }
}

struct ErrorCase {
  std::string expression;
  int error;
};

TEST(FormulaCompilerTest, RefusedExpressionsGiveTheirCodeAndTheEndTokenAlone) {
  // Trace "X<1<2": the second < meets the first on the stack, the table refuses, and the code is
  // 300. Sixty-three opening parentheses need one push too many and give 303. "-5+X" gives 40
  // because a leading minus is scanned as a subtraction, and a subtraction is refused as the first
  // token.
  const ErrorCase cases[] = {
      // Characters.
      {"X,1", 1}, {"X#5", 1}, {"\x82\xA0", 1}, {"X@", 1}, {"sX", 1}, {"0DT5", 1},
      {"X\t1", 1},
      {"X|1", 2}, {"X&1", 3}, {"X!1", 4}, {"X=1", 5},
      {"lX", 6}, {"SX", 8}, {"IX", 9},
      {"M", 103}, {"D", 104}, {"h", 105}, {"m", 106}, {"Y", 107},
      // Devices.
      {"DT100", 24}, {"XDT", 24}, {"XDT5", 199}, {"1DT", 24},
      {"1DT1A", 24},        // a hexadecimal letter in a plain number
      {"1DT32768", 24},     // beyond what the program's 16 bits can hold
      {"?ABCDEFGH1", 24},   // longer than any device name
      {"?QQ5", 24},
      {"W0DT5", 24}, {"WX", 24}, {"W?ABCDEFGH1", 24},
      {"W1QQ5", 33}, {"W1DT32765", 33}, {"W1DT", 33}, {"W1m4095", 33}, {"W1DT1A", 33},
      {"1.2.3", 36},
      // Parentheses and neighbours.
      {"((X)", 37}, {"X(", 37},
      {"+X", 39}, {"-5+X", 40}, {"-X", 40}, {"*X", 41}, {"/X", 42}, {"||X", 43}, {"&&X", 44},
      {"!=X", 45}, {"==X", 46}, {">X", 47}, {">=X", 48}, {"<X", 49}, {"<=X", 50}, {"^X", 51},
      {")X", 52}, {"%X", 78},
      {"X+*1", 53}, {"X-*1", 54}, {"X**1", 55}, {"X/*1", 56}, {"X||*1", 57}, {"X&&*1", 58},
      {"X!=*1", 59}, {"X==*1", 60}, {"X<*1", 61}, {"X>*1", 62}, {"X<=*1", 63}, {"X>=*1", 64},
      {"X^*1", 65}, {"X%*1", 77},
      {"ln+X", 66}, {"log*X", 67}, {"SQR/X", 68}, {"INT-X", 69}, {"SQR SQR 4", 68},
      {"X+", 70}, {"SQR", 70},
      {"X 1", 71},
      {"(+X)", 73},
      {"X)(", 74}, {"(X)SQR 4", 74},
      {"X+()", 75},
      {"X SQR 2", 110},
      {"(-X)", 199}, {"(X+)", 199}, {"X(1)", 199},
      {"X<1<2", 300}, {"X)+(1", 300},
      {std::string(63, '(') + "X" + std::string(63, ')'), 303},
  };
  for (const ErrorCase& c : cases) {
    const Compiled compiled = compile_expression(c.expression, kNames);
    EXPECT_EQ(compiled.error, c.error) << c.expression;
    // A refused expression leaves exactly one token, the end token.
    ASSERT_EQ(compiled.tokens.size(), 1u) << c.expression;
    EXPECT_EQ(compiled.tokens[0].code, kEnd) << c.expression;
  }
  // 62 operators may wait.
  EXPECT_EQ(compile_expression(std::string(62, '(') + "X" + std::string(62, ')'), kNames).error,
            0);
}

// ---------------------------------------------------------------------------
// The compiled block of a W_WRDCAL image.

void set_expression(char (&field)[kExpressionChars + 1], const std::string& text) {
  // The field is zeroed first, then at most kExpressionChars characters are copied, so its final
  // byte stays NUL.
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

FormulaToken op(int code) {
  FormulaToken t{};
  t.code = static_cast<std::int16_t>(code);
  return t;
}

// Built through set_token_number, so its stored value compares byte for byte with what the
// compiler writes.
FormulaToken num(double value) {
  FormulaToken t = op(kNumber);
  set_token_number(t, value);
  return t;
}

TEST(FormulaCompilerTest, CompileAllFillsTheBlockInFormulaOrder) {
  auto file = std::make_unique<FormulaFile>();
  // Zeroed, so every expression not set below is empty.
  std::memset(file.get(), 0, sizeof *file);
  set_expression(file->records[0].read, "X*10/4");
  set_expression(file->records[0].write, "X*4/10");
  set_expression(file->records[1].read, "((X)");
  // The empty write compiles cleanly, so compile_all must reset this 99 to 0.
  file->records[1].write_error = 99;  // the last compile's codes are replaced
  set_expression(file->records[2].write, "1DT100+X");

  const CompileSummary summary = compile_all(*file, kNames);
  // Only "((X)" fails, so one expression and one formula are counted.
  EXPECT_EQ(summary.erroneous_expressions, 1);
  EXPECT_EQ(summary.formulas_with_errors, 1);
  EXPECT_EQ(file->records[0].read_error, 0);
  EXPECT_EQ(file->records[1].read_error, 37);
  EXPECT_EQ(file->records[1].write_error, 0);

  // The golden block: Read 1, Write 1, Read 2 (the end token alone),
  // Write 2 (X), Read 3 (X), Write 3, then X and the end token for every
  // empty expression.
  CompiledBlock golden{};
  // records[1]'s read fails and takes one slot for its end token, so its empty write begins at 13.
  std::vector<FormulaToken> slots = {
      op(kValue), num(10), op(kMultiply), num(4), op(kDivide), op(kEnd),   // 0: R1
      op(kValue), num(4), op(kMultiply), num(10), op(kDivide), op(kEnd),   // 6: W1
      op(kEnd),                                                            // 12: R2
      op(kValue), op(kEnd),                                                // 13: W2
      op(kValue), op(kEnd),                                                // 15: R3
  };
  FormulaToken device = op(kDevice);
  device.word[0] = 1;
  device.word[1] = 9;
  device.word[2] = 100;
  // "1DT100+X" becomes the device, X, + and the end token, in slots 17 to 20.
  for (FormulaToken t : {device, op(kValue), op(kAdd), op(kEnd)}) slots.push_back(t);  // 17: W3
  // Starts of the read and write programs of the first three records, alternating.
  const std::vector<std::int16_t> starts = {0, 6, 12, 13, 15, 17};
  for (int f = 0; f < kFormulaCount; ++f) {
    if (f < 3) {
      golden.read_start[f] = starts[2 * f];
      golden.write_start[f] = starts[2 * f + 1];
      continue;
    }
    // Every later record has both expressions empty, each compiled to X and the end token, so it
    // takes four slots.
    golden.read_start[f] = static_cast<std::int16_t>(slots.size());
    slots.push_back(op(kValue));
    slots.push_back(op(kEnd));
    golden.write_start[f] = static_cast<std::int16_t>(slots.size());
    slots.push_back(op(kValue));
    slots.push_back(op(kEnd));
  }
  std::copy(slots.begin(), slots.end(), golden.slots);
  // The whole block is compared, so unused slots and every start must match as well.
  EXPECT_EQ(std::memcmp(&golden, &file->compiled, sizeof golden), 0);
  // The first three records take 21 slots, the 96 after them four each, and record 99's read two
  // more: 21 + 384 + 2 = 407.
  EXPECT_EQ(file->compiled.write_start[99], 21 + 96 * 4 + 2);
}

TEST(FormulaCompilerTest, ExpressionsBeyondTheBlocksRoomGetMinusOne) {
  auto file = std::make_unique<FormulaFile>();
  std::memset(file.get(), 0, sizeof *file);
  // 80 characters: X and 39 times "+1", a program of 80 slots.
  std::string longest = "X";
  for (int i = 0; i < 39; ++i) longest += "+1";
  ASSERT_EQ(longest.size(), 79u);
  longest += " ";
  // Every read and write gets the same 80-slot expression.
  for (FormulaRecord& record : file->records) {
    set_expression(record.read, longest);
    set_expression(record.write, longest);
  }
  const CompileSummary summary = compile_all(*file, kNames);
  // 99 programs of 80 slots fill 7920 slots; the 100th expression (the
  // Write of formula 50) and every later one find no room.
  EXPECT_EQ(summary.erroneous_expressions, 101);
  // Records 49 to 99 each hold at least one refused expression: 51 formulas.
  EXPECT_EQ(summary.formulas_with_errors, 51);
  // Record 49's read is the 99th program, which ends exactly at slot 7919.
  EXPECT_EQ(file->records[49].read_error, 0);
  EXPECT_EQ(file->records[49].write_error, error::kNoRoom);
  // A refused expression's start is free_slot - 1, here 7920 - 1.
  EXPECT_EQ(file->compiled.write_start[49], 7919);
  EXPECT_EQ(file->compiled.read_start[99], 7919);
  // Every refused start therefore lands on the 99th program's end token.
  EXPECT_EQ(file->compiled.slots[7919].code, kEnd);
}

}  // namespace
