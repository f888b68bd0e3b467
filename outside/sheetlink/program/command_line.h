// The command line of sheetctl, read into what is to be done. Pure: the
// arguments (and, for a batch, the file's text) in; a command or the reason
// it is refused out. Texts arrive in UTF-8 and are kept in the Japanese code
// page, as the records carry them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/result.h"
#include "sheetlink/records.h"
#include "sheetlink/spreadsheet.h"

namespace sheetctl {

// Exit codes.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRefused = 1;        // answered with a code other than 0, or busy
inline constexpr int kExitNoMainProgram = 2;
inline constexpr int kExitTimedOut = 3;
inline constexpr int kExitBadInput = 4;

inline constexpr std::uint32_t kDefaultTimeoutMs = 10000;

struct RequestCommand {
  sheetlink::SheetRequest request{};
  sheetlink::SheetValue value{};
  sheetlink::SheetExtra extra{};
};
struct BatchCommand {
  std::string file;  // read by the caller, then parsed with parse_batch
};
struct SheetCommand {
  std::int16_t type = 0;
  std::string book;
  std::string sheet;
};
struct EventCommand {
  std::optional<std::int16_t> number;  // none: list the events that are on
  std::optional<bool> set;             // none: read it
};
struct CollectCommand {
  bool on = false;
};
struct CyclicCommand {
  std::int16_t timer = 0;
  std::int16_t state = 0;
  std::int32_t interval = 0;
};
struct StationCheckCommand {};
struct MailResetCommand {
  std::vector<sheetlink::MailPaths> paths;
};
struct WatchCommand {
  int count = 0;  // announcements to handle before ending; 0 = until the main program ends
  std::string mail_book;
  std::string mail_cell_data;
};
struct MessagesCommand {
  std::optional<std::int16_t> ack;
};
struct StatusCommand {};
struct HelpCommand {};

using Command = std::variant<RequestCommand, BatchCommand, SheetCommand, EventCommand, CollectCommand,
                             CyclicCommand, StationCheckCommand, MailResetCommand, WatchCommand,
                             MessagesCommand, StatusCommand, HelpCommand>;

struct Invocation {
  std::uint32_t timeout_ms = kDefaultTimeoutMs;
  bool timeout_given = false;  // --timeout on the command line: it bounds a watch's wait too
  Command command;
};

platform::Result<Invocation> parse_command_line(const std::vector<std::string>& args);

// A batch file: one request per line, written as the arguments of the
// request command; blank lines and lines that begin with '#' are skipped.
platform::Result<std::vector<sheetlink::BatchItem>> parse_batch(std::string_view text);

// "V12" (word 1, bit 2) or a plain number: 0 .. 1599.
std::optional<std::int16_t> parse_event(std::string_view text);

std::string usage();

}  // namespace sheetctl
