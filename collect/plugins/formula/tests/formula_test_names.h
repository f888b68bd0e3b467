// Device names for the compiler's table tests: the formula devices of a
// small installation, without a file.
#pragma once

#include <map>
#include <string>

#include "formula/compiler.h"

namespace formula_test {

class TableDeviceNames final : public formula::DeviceNames {
 public:
  bool is_formula_device(std::string_view name) const override {
    return kinds_.count(std::string(name)) != 0;
  }
  int kind_of(std::string_view name) const override {
    const auto found = kinds_.find(std::string(name));
    return found == kinds_.end() ? -1 : found->second.first;
  }
  bool within_range(std::string_view name, std::string_view number) const override {
    const auto found = kinds_.find(std::string(name));
    if (found == kinds_.end() || number.empty()) return false;
    for (char c : number) {
      if (c < '0' || c > '9') return false;
    }
    return std::stol(std::string(number)) <= found->second.second;
  }

 private:
  // name -> (DeviceKind, largest number)
  std::map<std::string, std::pair<int, int>> kinds_ = {
      {"DT", {9, 32764}}, {"LD", {6, 255}}, {"FL", {10, 32765}}, {"m", {17, 0}}, {"SV", {4, 1023}}};
};

}  // namespace formula_test
