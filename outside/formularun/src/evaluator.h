// The postfix program of one formula run on a stack: a pure function of
// the token slots, the value, the clock's time and a device reader.
#pragma once

#include <functional>
#include <span>

#include "platform/clock.h"
#include "settingsfiles/formula_file.h"

namespace formularun {

struct DeviceOperand {
  int unit;     // 1-254, or settingsfiles::kCallerUnit
  int kind;
  int number;
  bool word_form;
};

// Reads one device: 0 and the value, or a non-zero code.
using DeviceReader = std::function<int(const DeviceOperand& device, double& value)>;

struct Evaluation {
  double x = 0.0;
  platform::LocalTime now;
  DeviceReader read_device;
};

// Runs the program that starts at `start`: 0 and the result, or a
// FORMULA_* code or the device reader's code.
int evaluate(std::span<const settingsfiles::FormulaToken> slots, int start,
             const Evaluation& evaluation, double& result);

}  // namespace formularun
