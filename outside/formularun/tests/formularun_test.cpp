// formularun: programs evaluated on a stack (pure), and the flat calls
// over a W_WRDCAL.PLC in the published work folder with plctools'
// in-memory back end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "commonlib/library.h"
#include "evaluator.h"
#include "formula/compiler.h"
#include "formularun/formularun.h"
#include "plclink/codes.h"
#include "plctools/memory_tools.h"
#include "testsupport/environment.h"

namespace {

using namespace settingsfiles;
using namespace settingsfiles::token;

// Device names for the tests' compiler: only "DT" and "m" are devices, "DT" of kind 9 and any
// other of kind 17, the kind apply turns into plclink::kDeviceLD; empty numbers and numbers above
// 32764 are out of range.
class Names final : public formula::DeviceNames {
 public:
  bool is_formula_device(std::string_view name) const override {
    return name == "DT" || name == "m";
  }
  int kind_of(std::string_view name) const override { return name == "DT" ? 9 : 17; }
  bool within_range(std::string_view, std::string_view number) const override {
    return !number.empty() && std::stol(std::string(number)) <= 32764;
  }
};
const Names kNames;

// Fails the current test without stopping it when the compiler reports an error; the tokens begin
// at slot 0, which is why the tests evaluate from start 0.
std::vector<FormulaToken> program(const std::string& expression) {
  const formula::Compiled compiled = formula::compile_expression(expression, kNames);
  EXPECT_EQ(compiled.error, 0) << expression;
  return compiled.tokens;
}

// A token with only its code set and every other field zero, for building programs by hand, broken
// ones included.
FormulaToken op(int code) {
  FormulaToken t{};
  t.code = static_cast<std::int16_t>(code);
  return t;
}

// One evaluator case: the expression, the value given as X, the expected code and, only when that
// code is FORMULA_READY, the expected result.
struct EvalCase {
  std::string expression;
  double x;
  int code;
  double result;
};

TEST(FormulaEvaluatorTest, ProgramsGiveTheirValueOrTheirFault) {
  // The fixed time makes the date operands predictable: MM*100+DD gives 11*100+5 = 1105, YY gives
  // 26 for 2026, and hh*3600+mm*60+ss gives 47229.
  platform::LocalTime time;
  time.year = 2026;
  time.month = 11;
  time.day = 5;
  time.hour = 13;
  time.minute = 7;
  time.second = 9;
  // DT100 holds 0xFFFF, DT5 holds 21; DT9 cannot be read.
  const std::map<int, std::uint16_t> words = {{100, 0xFFFF}, {5, 21}};
  std::vector<formularun::DeviceOperand> reads;
  formularun::Evaluation evaluation;
  evaluation.now = time;
  // Records each read and answers from the words map, failing with kErrNoReply for any other
  // number; a plain read takes the word as signed, so DT100's 0xFFFF is -1 for 1DT100 and 65535
  // for W1DT100.
  evaluation.read_device = [&](const formularun::DeviceOperand& d, double& value) {
    reads.push_back(d);
    const auto found = words.find(d.number);
    if (found == words.end()) return static_cast<int>(plclink::kErrNoReply);
    value = d.word_form ? found->second : static_cast<std::int16_t>(found->second);
    return 0;
  };
  // 1DT5*2 reads 21 and gives 42; 1DT9+X fails at the read and passes its code on as it is; the
  // empty expression leaves X, so 5.5 stays 5.5.
  const EvalCase cases[] = {
      {"X*10/4", 8, FORMULA_READY, 20},
      {"X*4/10", 20, FORMULA_READY, 8},
      {"", 5.5, FORMULA_READY, 5.5},
      {"(-5)+X", 1, FORMULA_READY, -4},
      {"2^10", 0, FORMULA_READY, 1024},
      {"7%4", 0, FORMULA_READY, 3},
      {"log 1000", 0, FORMULA_READY, 3},
      {"INT 2.7", 0, FORMULA_READY, 2},
      {"INT(-2.7)", 0, FORMULA_READY, -2},
      {"SQR 16", 0, FORMULA_READY, 4},
      {"X>=10", 10, FORMULA_READY, 1},
      {"X>5&&X<10", 12, FORMULA_READY, 0},
      {"X||0", 0, FORMULA_READY, 0},
      {"X==3||X==4", 4, FORMULA_READY, 1},
      {"MM*100+DD", 0, FORMULA_READY, 1105},
      {"YY", 0, FORMULA_READY, 26},
      {"hh*3600+mm*60+ss", 0, FORMULA_READY, 13 * 3600 + 7 * 60 + 9},
      {"#1+#4+X", 3, FORMULA_READY, 3},
      {"1DT5*2", 0, FORMULA_READY, 42},
      {"1DT100", 0, FORMULA_READY, -1},
      {"W1DT100", 0, FORMULA_READY, 65535},
      {"X/0", 1, FORMULA_DIVISION_BY_ZERO, 0},
      {"X%(X-X)", 1, FORMULA_DIVISION_BY_ZERO, 0},
      {"SQR X", -1, FORMULA_NO_RESULT, 0},
      {"ln 0", 0, FORMULA_NO_RESULT, 0},
      {"10^400", 0, FORMULA_NO_RESULT, 0},
      {"1DT9+X", 0, plclink::kErrNoReply, 0},
  };
  for (const EvalCase& c : cases) {
    evaluation.x = c.x;
    // A sentinel that no case produces, to show that a failed evaluation leaves the result
    // untouched.
    double result = -12345;
    const int code = formularun::evaluate(program(c.expression), 0, evaluation, result);
    EXPECT_EQ(code, c.code) << c.expression;
    if (code == FORMULA_READY) {
      EXPECT_DOUBLE_EQ(result, c.result) << c.expression;
    } else {
      EXPECT_EQ(result, -12345) << c.expression;
    }
  }
  // The last case read 1DT9, so the last operand recorded carries unit 1 and the kind 9 that Names
  // gives DT.
  EXPECT_EQ(reads.back().unit, 1);
  EXPECT_EQ(reads.back().kind, 9);
}

TEST(FormulaEvaluatorTest, BrokenProgramsAreFaultsNotReadsPastTheBlock) {
  formularun::Evaluation evaluation;
  double result = 0;
  struct Case {
    std::vector<FormulaToken> slots;
    int start;
    int code;
  };
  // Two values then the end leave too many on the stack, and an operator or the end alone finds
  // too few. A block without an end token, a program holding kOpen, or a start outside the block
  // is no program at all.
  const Case cases[] = {
      {{op(kValue), op(kValue), op(kEnd)}, 0, FORMULA_STACK_FAULT},
      {{op(kAdd), op(kEnd)}, 0, FORMULA_STACK_FAULT},
      {{op(kSqr), op(kEnd)}, 0, FORMULA_STACK_FAULT},
      {{op(kEnd)}, 0, FORMULA_STACK_FAULT},
      {{op(kValue), op(kValue)}, 0, FORMULA_NO_PROGRAM},  // no end token in the block
      {{op(kValue), op(kOpen), op(kEnd)}, 0, FORMULA_NO_PROGRAM},
      {{op(kValue), op(kEnd)}, -1, FORMULA_NO_PROGRAM},
      {{op(kValue), op(kEnd)}, 2, FORMULA_NO_PROGRAM},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formularun::evaluate(c.slots, c.start, evaluation, result), c.code);
  }
  // More operands than the stack holds.
  std::vector<FormulaToken> deep(100, op(kValue));
  deep.push_back(op(kEnd));
  EXPECT_EQ(formularun::evaluate(deep, 0, evaluation, result), FORMULA_STACK_FAULT);
}

// ---------------------------------------------------------------------------
// The flat calls.

class FormulaApplyTest : public ::testing::Test {
 protected:
  // Each test gets an empty work folder of its own, the in-memory tools over model_, and station 1
  // opened into work_ and record_, which FormulaApply passes on to PlcReadWords.
  void SetUp() override {
    work_folder_ = testsupport::make_temp_dir("work");
    commonlib_W_vSetWorkFolder(work_folder_.c_str());
    plctools::set_tools(&tools_);
    ASSERT_EQ(PlcOpen(1, &work_, &record_), 0);
  }
  // Clears the tools so that no later test reaches tools_, which is destroyed with the fixture.
  void TearDown() override { plctools::set_tools(nullptr); }

  // Writes the current header and the pairs as the read and write expressions of records 0, 1, ...
  // (formulas 1, 2, ... in the tests), compiled by compile_all; cut_to writes only that many
  // bytes, for a file that ends early.
  void write_formulas(const std::vector<std::pair<std::string, std::string>>& formulas,
                      std::size_t cut_to = sizeof(FormulaFile)) {
    auto file = std::make_unique<FormulaFile>();
    // Zeroing first leaves every unused record empty and no byte of the written file undefined.
    std::memset(file.get(), 0, sizeof *file);
    file->header = current_header();
    for (std::size_t i = 0; i < formulas.size(); ++i) {
      std::strncpy(file->records[i].read, formulas[i].first.c_str(), kExpressionChars);
      std::strncpy(file->records[i].write, formulas[i].second.c_str(), kExpressionChars);
    }
    formula::compile_all(*file, kNames);
    std::ofstream(work_folder_ / "W_WRDCAL.PLC", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.get()), static_cast<std::streamsize>(cut_to));
  }

  std::filesystem::path work_folder_;
  plcsim::PlcModel model_;
  plctools::MemoryTools tools_{model_};
  PlcWorkBlock work_{};
  OpenRecord record_{};
};

// FormulaInit loads again on each call, so each step sees the folder as it is now: no file, a
// three-byte file, ten bytes holding another version's text, a proper file, then no work folder at
// all.
TEST_F(FormulaApplyTest, InitReportsWhatIsInTheWorkFolder) {
  EXPECT_EQ(FormulaInit(), FORMULA_NOT_INSTALLED);
  testsupport::write_file(work_folder_ / "w_wrdcal.plc", "2.8");
  EXPECT_EQ(FormulaInit(), FORMULA_UNREADABLE);
  testsupport::write_file(work_folder_ / "w_wrdcal.plc", std::string("2.7\0\0\0\0\0\0\0", 10));
  EXPECT_EQ(FormulaInit(), FORMULA_OTHER_VERSION);
  std::filesystem::remove(work_folder_ / "w_wrdcal.plc");
  write_formulas({});
  EXPECT_EQ(FormulaInit(), FORMULA_READY);
  commonlib_W_vSetWorkFolder("");
  EXPECT_EQ(FormulaInit(), FORMULA_NOT_INSTALLED);
}

TEST_F(FormulaApplyTest, ConvertsBothWaysWithDevicesOfTheCallersStation) {
  // Formula 2 reads DT100 of the calling station going in (station 3, holding 1000): 1 + 1000 =
  // 1001. Going out it reads DT7 of station 2 (holding 5): 10 - 5 = 5. Formula 3 divides by X, so
  // X = 0 fails, and its empty write expression gives X back.
  write_formulas({{"X*10/4", "X*4/10"}, {"?DT100+X", "X-2DT7"}, {"1DT9/X", ""}});
  model_.set_word(3, plcsim::Area::DT, 100, 1000);
  model_.set_word(2, plcsim::Area::DT, 7, 5);
  ASSERT_EQ(FormulaInit(), FORMULA_READY);
  struct Case {
    std::int16_t station;
    std::int16_t formula;
    std::int16_t direction;
    double in;
    int code;
    double out;
  };
  // Formula 0, formula 101 and direction 2 have no program, and every failing case leaves the
  // value as it was given.
  const Case cases[] = {
      {1, 1, 0, 8, FORMULA_READY, 20},
      {1, 1, 1, 20, FORMULA_READY, 8},
      {3, 2, 0, 1, FORMULA_READY, 1001},
      {3, 2, 1, 10, FORMULA_READY, 5},
      {1, 3, 0, 0, FORMULA_DIVISION_BY_ZERO, 0},
      {1, 3, 1, 7, FORMULA_READY, 7},
      {1, 0, 0, 7, FORMULA_NO_PROGRAM, 7},
      {1, 101, 0, 7, FORMULA_NO_PROGRAM, 7},
      {1, 1, 2, 7, FORMULA_NO_PROGRAM, 7},
  };
  for (const Case& c : cases) {
    double value = c.in;
    EXPECT_EQ(FormulaApply(&work_, &record_, c.station, c.formula, c.direction, &value), c.code)
        << c.formula << "/" << c.direction;
    EXPECT_DOUBLE_EQ(value, c.code == FORMULA_READY ? c.out : c.in) << c.formula;
  }
  // A station that does not answer: plctools' code, the value untouched.
  model_.set_station_present(3, false);
  double value = 1;
  EXPECT_EQ(FormulaApply(&work_, &record_, 3, 2, 0, &value), plctools::kMemoryNoReply);
  EXPECT_EQ(value, 1);
  // The read went to station 3, as the work block's node records.
  EXPECT_EQ(work_.node, 3);
}

TEST_F(FormulaApplyTest, LoadsOnFirstUseAndRefusesProgramsBeyondAShortFile) {
  // The file ends inside the token slots: formula 1's program is there,
  // formula 100's is not.
  std::vector<std::pair<std::string, std::string>> formulas(100, {"X+1", "X+1"});
  write_formulas(formulas, kCompiledBlockOffset + 400 + 10 * 40);
  double value = 1;
  // X+1 turns 1 into 2; formula 100 then fails with FORMULA_NO_PROGRAM, and the value stays 2.
  EXPECT_EQ(FormulaApply(&work_, &record_, 1, 1, 0, &value), FORMULA_READY);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(FormulaApply(&work_, &record_, 1, 100, 1, &value), FORMULA_NO_PROGRAM);
  EXPECT_EQ(value, 2);
}

}  // namespace
