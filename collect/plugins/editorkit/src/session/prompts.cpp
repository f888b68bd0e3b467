/*
 * Chooses the Prompts that every editor uses: one installed by set_prompts comes first, else the
 * Qt boxes when a QApplication exists, else a silent fallback. The free functions build the
 * standard error boxes.
 */
#include "editorkit/prompts.h"

#include <atomic>

#include "editorkit/identity.h"
#include "qt/qt_prompts.h"

namespace editorkit {
namespace {

// Without a window system: nothing is shown and nothing is agreed to.
class SilentPrompts final : public Prompts {
 public:
  // Each question gets No or Cancel, so nothing is agreed to without a user; an OK box is simply
  // acknowledged.
  Answer show(const Box& box) override {
    switch (box.buttons) {
      case Buttons::ok:
        return Answer::ok;
      case Buttons::yes_no:
        return Answer::no;
      case Buttons::yes_no_cancel:
        return Answer::cancel;
    }
    return Answer::cancel;
  }
};

std::atomic<Prompts*> installed{nullptr};

}  // namespace

Prompts::~Prompts() = default;

// Without a wait window the work simply runs on the calling thread.
void Prompts::busy(std::string_view, std::string_view, const std::function<void()>& work) {
  work();
}

Prompts& prompts() {
  if (Prompts* p = installed.load()) return *p;
  if (Prompts* qt = qt_prompts()) return *qt;
  static SilentPrompts silent;
  return silent;
}

void set_prompts(Prompts* p) {
  installed.store(p);
}

Box version_box(std::string_view file_version) {
  // The file's version as far as it goes, at most four characters.
  std::string version(file_version.substr(0, 4));
  // A NUL ends the version early: "AB" followed by two NULs shows as "AB".
  version = version.substr(0, version.find('\0'));
  return Box{text::kVersionCaption,
             std::string("Version information is erroneous.\nProgram Version") +
                 text::kProgramVersion + "\nFile Version" + version,
             Icon::error,
             Buttons::ok,
             false,
             "VersionError"};
}

Box repeated_box() {
  return Box{text::kRepeatedCaption, text::kRepeated, Icon::error, Buttons::ok, false,
             "RepeatedErrors"};
}

Box error_box(std::string_view text) {
  return Box{{}, std::string(text), Icon::error, Buttons::ok, false, "OpeningError"};
}

}  // namespace editorkit
