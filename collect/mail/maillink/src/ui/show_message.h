// The one way maillink tells the user something.
#pragma once

#include <string_view>

namespace maillink {

inline constexpr const char* kMessageCaption = "MAILSENDER";

// A box with the caption "MAILSENDER" and an OK button.
void show_message(std::string_view text);

}  // namespace maillink
