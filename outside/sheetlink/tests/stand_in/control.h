// What the tests ask of the stand-in main program, as messages to its
// frame (answered at once): publish something, show a message, read or set
// an event. Numbers far above the private messages of any base.
#pragma once

#include <cstdint>

namespace stand_in {

inline constexpr const char* kFrameName = "SheetLinkStandIn";

inline constexpr std::uint32_t kControlBase = 0x7000;
enum Control : std::uint32_t {
  kPublishDisplay = kControlBase + 1,  // two display records; answer: subscribers advised
  kPublishFiles = kControlBase + 2,    // two file requests and the closing entry
  kPublishMacros = kControlBase + 3,   // macros 3 and 17
  kPublishMail = kControlBase + 4,     // mail status of definition wparam
  kShow = kControlBase + 5,            // channel wparam, code lparam; answer: the call's code
  kGetEvent = kControlBase + 6,        // event wparam
  kSetEvent = kControlBase + 7,        // event wparam := lparam
  kModemCancel = kControlBase + 8,
  kSubscribers = kControlBase + 9,
  kCollecting = kControlBase + 10,
  // wparam 1: requests, commands and the answer to display values are kept
  // unserved from now on; 0: the kept ones are served, in their order, and
  // later ones at once again.
  kHold = kControlBase + 11,
};

// The texts it shows and publishes, in the Japanese code page.
inline constexpr const char* kDisplayText = "\x89\xb7\x93\x78";  // "温度"
inline constexpr const char* kMessageText = "\x8b\xc7 3 \x89\x9e\x93\x9a\x82\xc8\x82\xb5";  // "局 3 応答なし"

}  // namespace stand_in
