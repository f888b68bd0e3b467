/*
 * Compiles a formula expression into a postfix program that ends in the end token.
 * compile_expression scans the text into tokens and rejects unequal parenthesis counts. It then
 * checks each neighbouring pair, with an end token appended, and reorders the tokens through an
 * operator stack driven by a precedence table. Any failure leaves the error code and a program of
 * the end token alone. compile_all zeroes a file's compiled block and compiles each formula's read
 * and then write expression into consecutive slots, recording each start and error code; once the
 * slots in use reach the limit, later expressions get kNoRoom.
 */
#include "formula/compiler.h"

#include <cstring>

#include "scanner.h"
#include "token_classes.h"

namespace formula {

namespace {

using namespace settingsfiles::token;

// At most this many operators and open parentheses wait on the stack; 62 opening parentheses
// compile, and the 63rd push returns kStackFull.
constexpr std::size_t kOperatorStackMax = 62;
// Compared only with the slot where the next program would begin, before that expression is
// compiled.
constexpr int kSlotsInUseLimit = 7920;

// Only the code is set; value-initialisation leaves every other field zero.
FormulaToken token_of(int code) {
  FormulaToken t{};
  t.code = static_cast<std::int16_t>(code);
  return t;
}

// The error of the first pair of neighbouring tokens that may not stand
// together (the end token appended).
int pair_error(const std::vector<FormulaToken>& tokens) {
  // Checked left to right, so the first offending pair decides the code; "X+*1" stops at "+*" with
  // the own_error of +.
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    const int t = tokens[i].code;
    const int next = tokens[i + 1].code;
    const bool next_operator = is_infix(next) || is_comparison(next);
    const bool next_function = is_function(next);
    // A sign stands where an operand may.
    const bool next_operand = is_operand(next) || next == kSign;
    const bool next_open = next == kOpen;
    const bool next_close = next == kClose;
    const bool next_end = next == kEnd;
    int error = error::kNone;
    // The scanner folds a sign into a following number, so a sign still here stands before
    // something else, as in "(-X)", and is always misplaced.
    if (t == kSign) {
      error = error::kMisplaced;
    } else if (is_infix(t) || is_comparison(t)) {
      if (next_operator) error = own_error(t);
      if (next_close) error = error::kMisplaced;
      // Nothing follows the operator, as in "X+"; the appended end token is what makes this pair
      // exist.
      if (next_end) error = 70;
    } else if (t == kOpen) {
      if (next_operator) error = 73;
      if (next_close) error = 75;
      if (next_end) error = 70;
    } else if (t == kClose) {
      // A close parenthesis cannot be followed by a new operand, so both "X)(" and "(X)SQR 4" give
      // 74.
      if (next_function || next_operand || next_open) error = 74;
    } else if (is_function(t)) {
      if (next_operator || next_function) error = function_error(t);
      if (next_close) error = error::kMisplaced;
      if (next_end) error = 70;
    } else if (is_operand(t)) {
      // An operand followed by a function ("X SQR 2") gives 110, by another operand ("X 1") 71,
      // and by an open parenthesis ("X(1)") kMisplaced.
      if (next_function) error = 110;
      if (next_operand) error = 71;
      if (next_open) error = error::kMisplaced;
    }
    if (error != error::kNone) return error;
  }
  return error::kNone;
}

// The operator precedence table: what an incoming operator does with the
// operator on top of the stack.
enum class Action { output, drop_pair, push, refuse };

// Rows classify the operator on top of the stack and columns the incoming token; each enumerator's
// value is its index into kTable.
enum Row { kRowAdd, kRowMultiply, kRowOpen, kRowOr, kRowAnd, kRowCompare, kRowBottom, kRowTight };
enum Column {
  kColAdd, kColSubtract, kColMultiply, kColDivide, kColOpen, kColClose, kColOr, kColAnd,
  kColCompare, kColSqr, kColPower, kColLn, kColLog, kColInt, kColModulo, kColumns
};

Row row_of(int code) {
  switch (code) {
    case kAdd: case kSubtract: return kRowAdd;
    case kMultiply: case kDivide: return kRowMultiply;
    case kOpen: return kRowOpen;
    case kOr: return kRowOr;
    case kAnd: return kRowAnd;
    // Code 0 stands for the empty stack, which is what to_postfix passes when nothing waits.
    case 0: return kRowBottom;
    // Functions, ^ and % fall to the tight row, which binds closer than * and /.
    default: return is_comparison(code) ? kRowCompare : kRowTight;
  }
}

Column column_of(int code) {
  switch (code) {
    case kAdd: return kColAdd;
    case kSubtract: return kColSubtract;
    case kMultiply: return kColMultiply;
    case kDivide: return kColDivide;
    case kOpen: return kColOpen;
    case kClose: return kColClose;
    case kOr: return kColOr;
    case kAnd: return kColAnd;
    case kSqr: return kColSqr;
    case kPower: return kColPower;
    case kLn: return kColLn;
    case kLog: return kColLog;
    case kInt: return kColInt;
    case kModulo: return kColModulo;
    // Operands never reach here and no sign survives pair_error, so only the comparisons take this
    // column.
    default: return kColCompare;
  }
}

// P output, D drop the pair, S push, E refuse. An incoming function is
// pushed over every operator: a function binds to the operand that follows
// it, so it never lets the operator below it out before that operand.
constexpr char kTable[8][kColumns + 1] = {
    // + - * / ( ) | & c Q ^ n g I %
    "PPSSSPPPPSSSSSS",  // + -
    "PPPPSPPPPSPSSSP",  // * /
    "SSSSSDSSSSSSSSS",  // (
    "PPPPSPPSSSPSSSP",  // ||
    "PPPPSPPPSSPSSSP",  // &&
    "SSSSSPPPESSSSSS",  // comparisons
    "SSSSSESSSSSSSSS",  // bottom of the stack
    "PPPPSPPPPSPSSSP",  // SQR ^ ln log INT %
};

// Trace "X+2*3": + meets the bottom (S, pushed), * meets + (S, pushed), and the end pops * then +,
// giving "X 2 3 * +". With || below, * reads P and lets || out first. A comparison meeting another
// reads E, so "X<1<2" gives kPrecedence.
Action action(int top, int incoming) {
  switch (kTable[row_of(top)][column_of(incoming)]) {
    case 'P': return Action::output;
    case 'D': return Action::drop_pair;
    case 'S': return Action::push;
    default: return Action::refuse;
  }
}

// Operands go straight to the program. Each operator first lets out every waiting operator the
// table marks P, and is then pushed; a close parenthesis instead drops its open one.
int to_postfix(const std::vector<FormulaToken>& tokens, std::vector<FormulaToken>& program) {
  std::vector<FormulaToken> stack;
  for (const FormulaToken& t : tokens) {
    if (is_operand(t.code)) {
      program.push_back(t);
      continue;
    }
    for (;;) {
      const int top = stack.empty() ? 0 : stack.back().code;
      const Action a = action(top, t.code);
      if (a == Action::output) {
        program.push_back(stack.back());
        stack.pop_back();
        continue;
      }
      if (a == Action::drop_pair) {
        stack.pop_back();
        break;
      }
      if (a == Action::refuse) return error::kPrecedence;
      // Checked just before a push, so the push that would exceed kOperatorStackMax fails the
      // whole expression.
      if (stack.size() == kOperatorStackMax) return error::kStackFull;
      stack.push_back(t);
      break;
    }
  }
  while (!stack.empty()) {
    // An unmatched open parenthesis refuses the expression rather than reaching the program.
    if (stack.back().code == kOpen) return error::kPrecedence;
    program.push_back(stack.back());
    stack.pop_back();
  }
  program.push_back(token_of(kEnd));
  return error::kNone;
}

// A field filled to kExpressionChars may hold no NUL, so strnlen stops the view at that many
// characters.
std::string_view expression_of(const char (&field)[settingsfiles::kExpressionChars + 1]) {
  return {field, strnlen(field, settingsfiles::kExpressionChars)};
}

}  // namespace

Compiled compile_expression(std::string_view text, const DeviceNames& names) {
  Compiled compiled;
  // Any partial output already written is discarded, so a refused expression compiles to the end
  // token alone.
  const auto failed = [&](int error) {
    compiled.error = error;
    compiled.tokens = {token_of(kEnd)};
    return compiled;
  };
  Scanned scanned = scan_expression(text, names);
  if (scanned.error != error::kNone) return failed(scanned.error);
  // An empty or all-space expression compiles to the value alone: X, then the end token.
  if (scanned.tokens.empty()) {
    compiled.tokens = {token_of(kValue), token_of(kEnd)};
    return compiled;
  }
  int opens = 0;
  int closes = 0;
  for (const FormulaToken& t : scanned.tokens) {
    opens += t.code == kOpen;
    closes += t.code == kClose;
  }
  // Counted before any neighbour rule, so "((X)" gives kParentheses whatever else is wrong.
  if (opens != closes) return failed(error::kParentheses);
  // Appended only so the last token has a neighbour to check against; it is removed before
  // to_postfix, which adds its own.
  scanned.tokens.push_back(token_of(kEnd));
  if (const int error = pair_error(scanned.tokens)) return failed(error);
  scanned.tokens.pop_back();
  if (const int error = to_postfix(scanned.tokens, compiled.tokens)) return failed(error);
  return compiled;
}

CompileSummary compile_all(settingsfiles::FormulaFile& file, const DeviceNames& names) {
  settingsfiles::CompiledBlock& block = file.compiled;
  // Slots no program reaches and every unused start stay zero.
  std::memset(&block, 0, sizeof block);
  CompileSummary summary;
  int free_slot = 0;
  for (int f = 0; f < settingsfiles::kFormulaCount; ++f) {
    settingsfiles::FormulaRecord& record = file.records[f];
    bool formula_failed = false;
    struct Direction {
      const char (&text)[settingsfiles::kExpressionChars + 1];
      std::int16_t& error;
      std::int16_t& start;
    };
    // Read before write, so formula f's write program directly follows its read program.
    for (Direction d : {Direction{record.read, record.read_error, block.read_start[f]},
                        Direction{record.write, record.write_error, block.write_start[f]}}) {
      int error = error::kNone;
      if (free_slot >= kSlotsInUseLimit) {
        error = error::kNoRoom;
        // Points at the last slot written, which holds the end token of the previous program.
        d.start = static_cast<std::int16_t>(free_slot - 1);
      } else {
        const Compiled compiled = compile_expression(expression_of(d.text), names);
        error = compiled.error;
        d.start = static_cast<std::int16_t>(free_slot);
        // Every program ends in the end token, so "X*10/4" fills slots 0 to 5 and the next program
        // starts at 6.
        for (const FormulaToken& t : compiled.tokens) block.slots[free_slot++] = t;
      }
      // Stored for every expression, replacing whatever code the record held.
      d.error = static_cast<std::int16_t>(error);
      if (error != error::kNone) {
        ++summary.erroneous_expressions;
        formula_failed = true;
      }
    }
    // Counted once per formula, even when both of its expressions fail.
    if (formula_failed) ++summary.formulas_with_errors;
  }
  return summary;
}

}  // namespace formula
