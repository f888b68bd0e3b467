/*
 * Answers the scanner's device-name questions through the commonlib_T_ calls. Each string_view is
 * copied into a std::string first, so the C calls receive NUL-terminated text.
 */
#include <string>

#include "commonlib/device_info.h"
#include "formula/compiler.h"

namespace formula {

namespace {

constexpr const char* kFormulaSection = "Calculate";
constexpr std::int16_t kWordDevices = 0;

}  // namespace

bool CommonlibDeviceNames::is_formula_device(std::string_view name) const {
  // Only a return of exactly 1 counts as a formula device name.
  return commonlib_T_DeviceNameCheck(std::string(name).c_str(), kFormulaSection) == 1;
}

int CommonlibDeviceNames::kind_of(std::string_view name) const {
  return commonlib_T_GetDeviceCode(std::string(name).c_str(), kWordDevices);
}

bool CommonlibDeviceNames::within_range(std::string_view name, std::string_view number) const {
  // Name and number are both copied, and the range check also accepts only a return of 1.
  return commonlib_T_DeviceCheck(std::string(name).c_str(), std::string(number).c_str(),
                                 kWordDevices) == 1;
}

}  // namespace formula
