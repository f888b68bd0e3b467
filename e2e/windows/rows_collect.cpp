// The data-collection programs' windows: the main program's frame.
#include <gtest/gtest.h>

#include <QApplication>

#include "rows.h"
#include "view/main_frame.h"

namespace windows_test {
namespace {

void open_tavro_frame(WindowProbe& p) {
  int closes = 0;
  tavro::MainFrame frame([&closes] { ++closes; });
  frame.set_caption("TAVRO Ver 2.8000");
  frame.show_normal();
  p.check_and_close(&frame);
  EXPECT_EQ(closes, 1) << "the frame's close asks the program to close";
}

}  // namespace

std::vector<WindowRow> collect_rows() {
  return {
      {"tavro frame", open_tavro_frame},
  };
}

}  // namespace windows_test
