/*
 * Keeps one process-wide message box, which starts as a headless box that converts each text from
 * CP932 to UTF-8 and writes it as a line on stderr; set_message_box swaps in another box, and a
 * null pointer brings back the headless one.
 */
#include "plcresources/message_box.h"

#include <cstdio>
#include <string>

#include "platform/text.h"

namespace plcresources {
namespace {

class HeadlessMessageBox final : public MessageBox {
 public:
  void show_ok(std::string_view text) override {
    const std::string shown = platform::cp932_to_utf8_lossy(text);
    std::fprintf(stderr, "%s\n", shown.c_str());
    std::fflush(stderr);
  }
};

HeadlessMessageBox g_headless;
MessageBox* g_current = &g_headless;

}  // namespace

MessageBox& message_box() {
  return *g_current;
}

void set_message_box(MessageBox* box) {
  g_current = box != nullptr ? box : &g_headless;
}

}  // namespace plcresources
