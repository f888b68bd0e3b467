/*
 * Runs one compiled formula as a postfix program, starting at slot `start`. Operands are pushed
 * onto a stack: the value x, number tokens, fields of evaluation.now, device reads, and parameters
 * held at 0. A one-value function replaces the top of the stack, and a two-value operator pops the
 * top and replaces the value beneath it. At the end token, exactly one finite value must remain.
 * Every failure returns straight away with a FORMULA_* code or the device reader's own code, and
 * `result` is written only on success.
 */
#include "evaluator.h"

#include <cmath>
#include <vector>

#include "formularun/formularun.h"

namespace formularun {

namespace {

using namespace settingsfiles::token;

constexpr std::size_t kStackMax = 81;  // no program of 80 characters needs more
constexpr int kTwoDigitYear = 100;

double truth(bool value) { return value ? 1.0 : 0.0; }

}  // namespace

int evaluate(std::span<const settingsfiles::FormulaToken> slots, int start,
             const Evaluation& evaluation, double& result) {
  // A negative start is how start_of reports a formula or direction that does not exist.
  if (start < 0) return FORMULA_NO_PROGRAM;
  std::vector<double> stack;
  const auto push = [&](double value) {
    // Once 81 values are on the stack, any further push fails, and the caller reports
    // FORMULA_STACK_FAULT.
    if (stack.size() == kStackMax) return false;
    stack.push_back(value);
    return true;
  };
  for (std::size_t at = static_cast<std::size_t>(start); at < slots.size(); ++at) {
    const settingsfiles::FormulaToken& t = slots[at];
    if (t.code == kEnd) {
      // Ending with zero values or with more than one, as in "1 2 end", is a stack fault.
      if (stack.size() != 1) return FORMULA_STACK_FAULT;
      if (!std::isfinite(stack.back())) return FORMULA_NO_RESULT;
      result = stack.back();
      return FORMULA_READY;
    }

    // Operands.
    double operand = 0.0;
    bool is_operand = true;
    const platform::LocalTime& now = evaluation.now;
    switch (t.code) {
      case kValue: operand = evaluation.x; break;
      case kNumber: operand = settingsfiles::token_number(t); break;
      case kMonth: operand = now.month; break;
      case kDay: operand = now.day; break;
      case kHour: operand = now.hour; break;
      case kMinute: operand = now.minute; break;
      case kSecond: operand = now.second; break;
      // Only the last two digits of the year are used: 2024 gives 24.
      case kYear: operand = now.year % kTwoDigitYear; break;
      case kDevice:
      case kWordDevice: {
        const DeviceOperand device{t.word[0], t.word[1], t.word[2], t.code == kWordDevice};
        // The plain device token reads the word as signed and the W token as unsigned, as set by
        // word_form. A non-zero reader code ends the run at once.
        if (const int code = evaluation.read_device(device, operand)) return code;
        break;
      }
      default:
        if (t.code >= kParameter1 && t.code <= kParameter4) {
          operand = 0.0;  // nothing in the suite gives them a value
        } else {
          is_operand = false;
        }
    }
    if (is_operand) {
      if (!push(operand)) return FORMULA_STACK_FAULT;
      continue;
    }

    // Functions take one value.
    if (t.code == kSqr || t.code == kLn || t.code == kLog || t.code == kInt) {
      if (stack.empty()) return FORMULA_STACK_FAULT;
      double& a = stack.back();
      switch (t.code) {
        case kSqr:
          if (a < 0) return FORMULA_NO_RESULT;
          a = std::sqrt(a);
          break;
        case kLn:
          if (a <= 0) return FORMULA_NO_RESULT;
          a = std::log(a);
          break;
        case kLog:
          if (a <= 0) return FORMULA_NO_RESULT;
          a = std::log10(a);
          break;
        default:
          // Truncates toward zero: -2.7 becomes -2.
          a = std::trunc(a);
      }
      continue;
    }

    // Infix operators and comparisons take two.
    const bool binary = (t.code >= kAdd && t.code <= kDivide) || t.code == kOr ||
                        t.code == kAnd || t.code == kPower || t.code == kModulo ||
                        (t.code >= kEqual && t.code <= kLess);
    // A token that is not an operand, a function or an operator ends the run as a broken program.
    if (!binary) return FORMULA_NO_PROGRAM;  // a code no program holds
    if (stack.size() < 2) return FORMULA_STACK_FAULT;
    // b is the value pushed last and a the one beneath it, so "8 2 divide" computes 8 / 2 = 4 and
    // leaves it where 8 was.
    const double b = stack.back();
    stack.pop_back();
    double& a = stack.back();
    switch (t.code) {
      case kAdd: a = a + b; break;
      case kSubtract: a = a - b; break;
      case kMultiply: a = a * b; break;
      case kDivide:
        if (b == 0) return FORMULA_DIVISION_BY_ZERO;
        a = a / b;
        break;
      case kModulo:
        if (b == 0) return FORMULA_DIVISION_BY_ZERO;
        // fmod keeps the sign of a: -7 modulo 3 gives -1.
        a = std::fmod(a, b);
        break;
      case kPower: a = std::pow(a, b); break;
      case kOr: a = truth(a != 0 || b != 0); break;
      case kAnd: a = truth(a != 0 && b != 0); break;
      case kEqual: a = truth(a == b); break;
      case kNotEqual: a = truth(a != b); break;
      case kGreaterEqual: a = truth(a >= b); break;
      case kLessEqual: a = truth(a <= b); break;
      case kGreater: a = truth(a > b); break;
      default: a = truth(a < b); break;  // kLess
    }
    // Checked after every operator, so an overflow such as 10 to the power 400 (infinite) stops
    // the run with FORMULA_NO_RESULT.
    if (!std::isfinite(a)) return FORMULA_NO_RESULT;
  }
  // Reached when the slots run out before an end token.
  return FORMULA_NO_PROGRAM;  // ran past the block without an end token
}

}  // namespace formularun
