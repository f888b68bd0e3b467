/*
 * Classifies token codes for the scanner and the compiler's neighbour checks, and maps an
 * offending operator or function to the error number reported for it. Codes a mapping does not
 * list return 0, which the compiler treats as no error.
 */
#include "token_classes.h"

#include "settingsfiles/formula_file.h"

namespace formula {

using namespace settingsfiles::token;

bool is_infix(int code) {
  switch (code) {
    // ^ and % count as infix for the neighbour checks, though the precedence table ranks them with
    // the functions.
    case kAdd: case kSubtract: case kMultiply: case kDivide: case kOr: case kAnd: case kPower:
    case kModulo:
      return true;
    default:
      return false;
  }
}

// Relies on the comparison codes forming one run from kEqual to kLess; any code inside that run
// counts as a comparison.
bool is_comparison(int code) { return code >= kEqual && code <= kLess; }

bool is_function(int code) {
  return code == kSqr || code == kLn || code == kLog || code == kInt;
}

bool is_operand(int code) {
  switch (code) {
    case kDevice: case kValue: case kNumber: case kWordDevice: case kMonth: case kDay: case kHour:
    case kMinute: case kYear: case kSecond:
      return true;
    default:
      // The parameters #1 to #4 likewise form one contiguous run of codes.
      return code >= kParameter1 && code <= kParameter4;
  }
}

int first_token_error(int code) {
  switch (code) {
    // For example, "+X" reports 39; the scanner asks only when the token would be the first one.
    case kAdd: return 39;
    case kSubtract: return 40;
    case kMultiply: return 41;
    case kDivide: return 42;
    case kOr: return 43;
    case kAnd: return 44;
    case kNotEqual: return 45;
    case kEqual: return 46;
    case kGreater: return 47;
    case kGreaterEqual: return 48;
    case kLess: return 49;
    case kLessEqual: return 50;
    case kPower: return 51;
    case kClose: return 52;
    case kModulo: return 78;
    default: return 0;
  }
}

int own_error(int code) {
  switch (code) {
    case kAdd: return 53;
    case kSubtract: return 54;
    case kMultiply: return 55;
    case kDivide: return 56;
    case kOr: return 57;
    case kAnd: return 58;
    case kNotEqual: return 59;
    case kEqual: return 60;
    case kLess: return 61;
    case kGreater: return 62;
    case kLessEqual: return 63;
    case kGreaterEqual: return 64;
    case kPower: return 65;
    case kModulo: return 77;
    default: return 0;
  }
}

int function_error(int code) {
  switch (code) {
    case kLn: return 66;
    case kLog: return 67;
    case kSqr: return 68;
    case kInt: return 69;
    default: return 0;
  }
}

}  // namespace formula
