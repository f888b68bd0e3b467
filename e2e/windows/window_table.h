// The table of the suite's windows: one row per window (or per state of a
// window worth its own look), each opened through its real entry point or
// its view class. The test runs every row in Japanese and in English.
//
// How a new window joins: README.md in this folder (an opener in the
// component's rows file and one row in its list).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "window_probe.h"

namespace windows_test {

struct WindowRow {
  std::string name;
  std::function<void(WindowProbe&)> open;
};

const std::vector<WindowRow>& window_rows();

}  // namespace windows_test
