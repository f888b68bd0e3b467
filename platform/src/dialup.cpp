#include "platform/dialup.h"

namespace platform {
namespace {

class NoDialUp final : public DialUp {
 public:
  std::vector<std::string> entries() override { return {}; }
  Status dial(std::string_view /*entry*/) override { return make_error(kNoDialUpText); }
  void hang_up() override {}
};

}  // namespace

// Out of line, so that the library holds the interface's vtable itself.
DialUp::~DialUp() = default;

DialUp& system_dial_up() {
  static NoDialUp none;
  return none;
}

}  // namespace platform
