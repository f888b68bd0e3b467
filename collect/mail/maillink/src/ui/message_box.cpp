/*
 * Routes show_message to the box set_message_box last stored in an atomic pointer, read afresh on
 * each call; with none stored, a static default writes "caption: text" and a newline to standard
 * error.
 */
#include "maillink/message_box.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "ui/show_message.h"

namespace maillink {
namespace {

class StandardErrorBox final : public MessageBox {
 public:
  void show_ok(std::string_view caption, std::string_view text) override {
    const std::string line = std::string(caption) + ": " + std::string(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
};

StandardErrorBox g_default_box;
std::atomic<MessageBox*> g_box{nullptr};

}  // namespace

void set_message_box(MessageBox* box) { g_box.store(box); }

void show_message(std::string_view text) {
  MessageBox* box = g_box.load();
  (box != nullptr ? *box : static_cast<MessageBox&>(g_default_box)).show_ok(kMessageCaption, text);
}

}  // namespace maillink
