// The operation-formula compiler: an expression of at most 80 characters
// (the value X, numbers, PLC devices, date and time, functions, infix
// operators and comparisons) into a postfix token program that ends with
// the end token, and all 200 expressions of W_WRDCAL.PLC into its
// compiled block. The formula editor and the fixture writer link it; the
// formula library evaluates what it writes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "settingsfiles/formula_file.h"

namespace formula {

using settingsfiles::FormulaToken;

// What the compiler asks of the device information (section [Calculate]
// of W_vDevInfo.ini and the device tables).
class DeviceNames {
 public:
  virtual ~DeviceNames() = default;
  // One of the word devices that formulas accept.
  virtual bool is_formula_device(std::string_view name) const = 0;
  // The DeviceKind of a word device name, -1 when unknown.
  virtual int kind_of(std::string_view name) const = 0;
  // The decimal number is a number of the device within its largest one.
  virtual bool within_range(std::string_view name, std::string_view number) const = 0;
};

// The device information of the installation, through commonlib.
class CommonlibDeviceNames final : public DeviceNames {
 public:
  bool is_formula_device(std::string_view name) const override;
  int kind_of(std::string_view name) const override;
  bool within_range(std::string_view name, std::string_view number) const override;
};

// Error codes of an expression; 0 = none.
namespace error {
inline constexpr int kNone = 0;
inline constexpr int kNoRoom = -1;
inline constexpr int kCharacter = 1;
inline constexpr int kDeviceName = 24;
inline constexpr int kWordDevice = 33;
inline constexpr int kSecondPoint = 36;
inline constexpr int kParentheses = 37;
inline constexpr int kMisplaced = 199;
inline constexpr int kPrecedence = 300;
inline constexpr int kStackFull = 303;
}  // namespace error

struct Compiled {
  int error = error::kNone;
  // The program with its end token: X and the end token for an empty
  // expression, the end token alone after an error.
  std::vector<FormulaToken> tokens;
};

Compiled compile_expression(std::string_view text, const DeviceNames& names);

struct CompileSummary {
  int erroneous_expressions = 0;
  int formulas_with_errors = 0;
};

// Compiles the Read and the Write expression of the 100 formulas of a
// W_WRDCAL image into its compiled block (cleared first), programs one
// after another from slot 0, and stores each expression's error code in
// its record.
CompileSummary compile_all(settingsfiles::FormulaFile& file, const DeviceNames& names);

}  // namespace formula
