// The compiled formulas as loaded from W_WRDCAL.PLC: the start slots of
// the 200 programs and as many token slots as the file holds.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "settingsfiles/formula_file.h"

namespace formularun {

struct FormulaStore {
  std::vector<std::int16_t> read_start;   // empty when the file ends before the table
  std::vector<std::int16_t> write_start;
  std::vector<settingsfiles::FormulaToken> slots;

  // The first slot of formula n's program (1-100; direction 0 Read, 1
  // Write), or -1.
  int start_of(int formula, int direction) const;
};

// The store of a file's bytes (its head already tested).
FormulaStore store_of(std::span<const char> bytes);

}  // namespace formularun
