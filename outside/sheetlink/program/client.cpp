#include "client.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <type_traits>

#include "command_line.h"
#include "platform/event_loop.h"
#include "platform/link_service.h"
#include "printing.h"
#include "sheetlink/spreadsheet.h"

namespace sheetctl {

namespace {

using Clock = std::chrono::steady_clock;
using sheetlink::Failure;
using sheetlink::Outcome;
using sheetlink::Spreadsheet;

// How often a watch looks whether the main program still runs.
constexpr std::uint32_t kWatchCheckMs = 1000;
// How often an answer refused while another exchange is open is tried again.
constexpr std::uint32_t kBusyRetryMs = 50;
// A request, command or the like refused because another exchange is open
// (most often a watch's answer, which the main program closes within a pass
// of its loop) is tried again this many times, the pause doubling from
// kBusyRetryMs up to kBusyPauseMaxMs (about 3.5 s in all, never past the
// time-out), before the refusal is reported.
constexpr int kBusyTries = 8;
constexpr std::uint32_t kBusyPauseMaxMs = 1000;

const char* announcement_name(std::int16_t state) {
  switch (state) {
    case sheetlink::kLinkDisplay: return "display values";
    case sheetlink::kLinkFiles: return "file requests";
    case sheetlink::kLinkMacros: return "macro requests";
    case sheetlink::kLinkMail: return "mail status";
    default: return "announcement";
  }
}

int exit_code(const Outcome& outcome) {
  switch (outcome.failure) {
    case Failure::none: return outcome.code == 0 ? kExitSuccess : kExitRefused;
    case Failure::no_main_program: return kExitNoMainProgram;
    case Failure::not_taken:
    case Failure::timed_out: return kExitTimedOut;
    case Failure::bad_input: return kExitBadInput;
    case Failure::busy:
    case Failure::no_state: return kExitRefused;
  }
  return kExitRefused;
}

// Reports an exchange: its answer code, or why there is none.
int report(const Outcome& outcome, std::ostream& out, std::ostream& err) {
  if (outcome.answered()) {
    out << "answered " << outcome.code << "\n";
  } else {
    err << "sheetctl: " << outcome.message << "\n";
  }
  return exit_code(outcome);
}

class Runner {
 public:
  Runner(Spreadsheet& sheet, const Invocation& invocation, std::ostream& out, std::ostream& err)
      : sheet_(sheet), timeout_(invocation.timeout_ms), watch_bounded_(invocation.timeout_given), out_(out),
        err_(err) {}

  int operator()(const RequestCommand& c) {
    std::optional<sheetlink::SheetValue> result;
    const Outcome outcome = retrying([&] { return sheet_.request(c.request, c.value, c.extra, result, timeout_); });
    const int code = report(outcome, out_, err_);
    if (outcome.answered()) {
      if (result) {
        out_ << "result ";
        print_value(out_, *result);
      } else {
        out_ << "no result\n";
      }
    }
    return code;
  }

  int operator()(const BatchCommand& c) {
    std::ifstream file(c.file, std::ios::binary);
    if (!file) {
      err_ << "sheetctl: cannot read the batch file " << c.file << "\n";
      return kExitBadInput;
    }
    std::ostringstream text;
    text << file.rdbuf();
    auto items = parse_batch(text.str());
    if (!items) {
      err_ << "sheetctl: " << c.file << ": " << items.error().message << "\n";
      return kExitBadInput;
    }
    out_ << "batch of " << items->size() << " requests\n";
    return report(retrying([&] { return sheet_.batch(*items, timeout_); }), out_, err_);
  }

  int operator()(const SheetCommand& c) {
    return report(retrying([&] { return sheet_.command(c.type, c.book, c.sheet, timeout_); }), out_, err_);
  }

  int operator()(const EventCommand& c) {
    // The events live with the main program, which saves them when it ends:
    // without it, a setting would be lost when sheetctl ends, and a reading
    // would tell nothing.
    if (const auto status = sheet_.status(); !status.main_program) {
      err_ << "sheetctl: "
           << (status.main_window == 0 ? "no main program is registered with sheetlink" : "the main program has ended")
           << "\n";
      return kExitNoMainProgram;
    }
    if (!c.number) {
      const auto table = sheet_.events();
      if (!table) return state_failure();
      out_ << "events on:";
      for (std::size_t i = 0; i < sheetlink::kEventCount; ++i) {
        if (table->state[i] != 0) out_ << " " << event_name(static_cast<int>(i));
      }
      out_ << "\n";
      return kExitSuccess;
    }
    if (c.set && !sheet_.set_event(*c.number, *c.set)) return state_failure();
    const auto on = sheet_.event(*c.number);
    if (!on) return state_failure();
    out_ << event_name(*c.number) << " " << (*on ? 1 : 0) << "\n";
    return kExitSuccess;
  }

  int operator()(const CollectCommand& c) {
    const Outcome outcome = sheet_.collect(c.on);
    if (!outcome.answered()) return report(outcome, out_, err_);
    out_ << "collection " << (c.on ? "on" : "off") << " posted\n";
    return kExitSuccess;
  }

  int operator()(const CyclicCommand& c) {
    return report(retrying([&] { return sheet_.cyclic(c.timer, c.state, c.interval, timeout_); }), out_, err_);
  }

  int operator()(const StationCheckCommand&) {
    return report(retrying([&] { return sheet_.station_check(timeout_); }), out_, err_);
  }

  int operator()(const MailResetCommand& c) {
    return report(retrying([&] { return sheet_.mail_reset(c.paths, timeout_); }), out_, err_);
  }

  int operator()(const WatchCommand& c) {
    platform::EventLoop loop;
    int handled = 0;
    int failed = kExitSuccess;
    unanswered_ = 0;
    auto handle = [&] {
      while (failed == kExitSuccess && (c.count == 0 || handled < c.count)) {
        const std::int16_t state = sheet_.take_link_state();
        if (state == sheetlink::kLinkTaken) return;
        ++handled;
        failed = announcement(state, c);
      }
    };
    auto link = platform::LinkClient::connect(sheetlink::kLinkService, sheetlink::kLinkTopic, loop,
                                              [&](std::string_view, std::uint32_t, std::string_view) { handle(); },
                                              timeout_);
    if (!link) {
      err_ << "sheetctl: " << link.error().message << "\n";
      return link.error().code == ENOENT ? kExitNoMainProgram : kExitRefused;
    }
    if (auto advised = (*link)->advise_start(sheetlink::kLinkItem, platform::kLinkFormatText, timeout_); !advised) {
      err_ << "sheetctl: " << advised.error().message << "\n";
      return kExitRefused;
    }
    out_ << "watching" << std::endl;
    handle();  // what was announced before this watch began
    // With --timeout the wait for each announcement is bounded too.
    auto last_seen = Clock::now();
    int seen = handled;
    while (failed == kExitSuccess && (c.count == 0 || handled < c.count)) {
      std::uint32_t slice = kWatchCheckMs;
      if (watch_bounded_) {
        const auto left = std::chrono::milliseconds(timeout_) - (Clock::now() - last_seen);
        if (left <= Clock::duration::zero()) {
          err_ << "sheetctl: nothing was announced within " << timeout_ << " ms\n";
          return kExitTimedOut;
        }
        slice = static_cast<std::uint32_t>(std::min<long long>(
            kWatchCheckMs, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
      }
      loop.dispatch(slice);
      if (handled != seen) {
        seen = handled;
        last_seen = Clock::now();
      }
      if (!sheet_.status().main_program) {
        err_ << "sheetctl: the main program has ended\n";
        return kExitNoMainProgram;
      }
    }
    if (failed == kExitSuccess && unanswered_ > 0) {
      err_ << "sheetctl: " << unanswered_ << " of " << handled << " announcements were not answered\n";
      return kExitTimedOut;
    }
    return failed;
  }

  int operator()(const MessagesCommand& c) {
    if (c.ack && !sheet_.ack_message(*c.ack)) return state_failure();
    for (std::int16_t channel : {sheetlink::kChannelMessage, sheetlink::kChannelError, sheetlink::kChannelModem}) {
      const auto view = sheet_.message(channel);
      if (!view) return state_failure();
      print_message_channel(out_, *view);
    }
    return kExitSuccess;
  }

  int operator()(const StatusCommand&) {
    print_status(out_, sheet_.status());
    return kExitSuccess;
  }

  int operator()(const HelpCommand&) {
    out_ << usage();
    return kExitSuccess;
  }

 private:
  int state_failure() {
    err_ << "sheetctl: the shared state of sheetlink is not available\n";
    return kExitRefused;
  }

  // Opens an exchange with `send`; a refusal because another exchange is
  // open is tried again a few times first.
  Outcome retrying(const std::function<Outcome()>& send) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_);
    std::uint32_t pause = kBusyRetryMs;
    for (int tried = 1;; ++tried) {
      Outcome outcome = send();
      if (outcome.failure != Failure::busy) return outcome;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (tried == kBusyTries || left <= 0) {
        outcome.message += " (tried " + std::to_string(tried) + (tried == 1 ? " time)" : " times)");
        return outcome;
      }
      if (tried == 1) err_ << "sheetctl: " << outcome.message << "; trying again" << std::endl;
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(pause, left)));
      pause = std::min(pause * 2, kBusyPauseMaxMs);
    }
  }

  // Sends the answer to an announcement. The announcement was taken, so it
  // is not made again: while another exchange is open the answer is tried
  // again until the time-out rather than given up.
  Outcome answer(const std::function<Outcome()>& send) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_);
    bool told = false;
    for (;;) {
      Outcome outcome = send();
      if (outcome.failure != Failure::busy || Clock::now() >= deadline) return outcome;
      if (!told) {
        out_ << "answer waits: " << outcome.message << std::endl;
        told = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(kBusyRetryMs));
    }
  }

  // Takes what the link state announces, shows it and answers it.
  int announcement(std::int16_t state, const WatchCommand& c) {
    out_ << "announced " << state << "\n";
    Outcome outcome;
    switch (state) {
      case sheetlink::kLinkDisplay:
        print_display_values(out_, sheet_.take_display_values());
        outcome = answer([&] { return sheet_.answer_display(timeout_); });
        break;
      case sheetlink::kLinkFiles:
        print_file_requests(out_, sheet_.take_file_requests());
        outcome = answer([&] { return sheet_.answer_files(timeout_); });
        break;
      case sheetlink::kLinkMacros: {
        const auto macros = sheet_.take_macro_requests();
        if (macros) print_macro_requests(out_, *macros);
        outcome = answer([&] { return sheet_.answer_macros(timeout_); });
        break;
      }
      case sheetlink::kLinkMail: {
        const auto status = sheet_.take_mail_status();
        print_mail_status(out_, status);
        std::vector<sheetlink::MailPaths> paths;
        for (const sheetlink::MailStatus& s : status) paths.push_back({s.definition, c.mail_book, c.mail_cell_data});
        outcome = answer([&] { return sheet_.mail_reset(paths, timeout_); });
        break;
      }
      // Shown at once, also when the output is a file.
      case sheetlink::kLinkThreadStop: out_ << "polling stopped" << std::endl; return kExitSuccess;
      case sheetlink::kLinkCollectionStopped: out_ << "collection stopped" << std::endl; return kExitSuccess;
      default: return kExitSuccess;
    }
    if (outcome.answered()) {
      out_ << "answered " << outcome.code << std::endl;
      return kExitSuccess;  // whatever code the main program answered with
    }
    // Told on the watch's own output, among the announcements.
    out_ << "answer not taken (" << announcement_name(state) << "): " << outcome.message << std::endl;
    // A main program that is slow to answer (a PLC that does not reply
    // holds its loop) or an answer that stayed refused for another exchange
    // does not end the watch: the next announcement is taken as ever. The
    // watch's exit code tells that an answer was lost.
    switch (outcome.failure) {
      case Failure::busy:
      case Failure::timed_out:
      case Failure::not_taken:
        ++unanswered_;
        return kExitSuccess;
      default: return exit_code(outcome);
    }
  }

  Spreadsheet& sheet_;
  std::uint32_t timeout_;
  bool watch_bounded_;
  int unanswered_ = 0;  // a watch's answers the main program did not take
  std::ostream& out_;
  std::ostream& err_;
};

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  auto invocation = parse_command_line(args);
  if (!invocation) {
    err << "sheetctl: " << invocation.error().message << "\n\n" << usage();
    return kExitBadInput;
  }
  if (std::holds_alternative<HelpCommand>(invocation->command)) {
    out << usage();
    return kExitSuccess;
  }
  std::string why;
  auto sheet = Spreadsheet::open(&why);
  if (!sheet) {
    err << "sheetctl: " << why << "\n";
    return kExitRefused;
  }
  Runner runner(*sheet, *invocation, out, err);
  return std::visit(runner, invocation->command);
}

}  // namespace sheetctl
