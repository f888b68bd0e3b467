// formularun: the operation formulas of the main program. FormulaInit loads
// the compiled block of W_WRDCAL.PLC from the work folder the main program
// published; FormulaApply runs formula n's Read (direction 0) or Write (1)
// program on a value. A device operand is read through plctools from its
// unit's station ("?": the caller's station); m<n> is the link register,
// read as LD<n> of that station. The plain form reads a word as a signed
// value, the W form as an unsigned one. #1 to #4 are 0.
#pragma once

#include <cstdint>
#include <functional>

#include "formularun/export.h"
#include "platform/clock.h"
#include "plctools/plctools.h"

// Results of FormulaInit (and of FormulaApply when nothing could be loaded).
#define FORMULA_READY 0
#define FORMULA_NOT_INSTALLED (-5)  // no W_WRDCAL.PLC in the work folder
#define FORMULA_UNREADABLE (-2)     // shorter than its head, or not readable
#define FORMULA_OTHER_VERSION (-3)
// Further results of FormulaApply; a failed device read gives plctools' code.
#define FORMULA_NO_PROGRAM 1        // no such formula or direction, or a broken program
#define FORMULA_DIVISION_BY_ZERO 2
#define FORMULA_STACK_FAULT 3
#define FORMULA_NO_RESULT 4         // outside a function's domain, or not finite

FORMULARUN_API std::int16_t FormulaInit();
FORMULARUN_API std::int16_t FormulaApply(PlcWorkBlock* work, OpenRecord* open,
                                         std::int16_t station, std::int16_t formula,
                                         std::int16_t direction, double* value);

namespace formularun {

// The local time the date and time operands read (by default the
// computer's); nullptr goes back to it.
FORMULARUN_CXX_API void set_clock(std::function<platform::LocalTime()> clock);

}  // namespace formularun
