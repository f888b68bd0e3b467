// A stand-in for the main program, for the tests of sheetlink and sheetctl:
// it registers its frame with sheetlink, serves the private messages as
// the main program does (fetch, answer, SheetAck) on a platform event loop,
// names the link service, and writes one line per served message to the
// log file given as its argument. What the main program would publish by
// itself, it publishes when a test asks (control.h).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "commonlib/location_ini.h"
#include "control.h"
#include "platform/endpoint.h"
#include "platform/event_loop.h"
#include "platform/folders.h"
#include "platform/link_service.h"
#include "platform/profile.h"
#include "platform/program_help.h"
#include "platform/text.h"
#include "sheetlink/sheetlink.h"

namespace {

using namespace sheetlink;

// Printed to stderr when the argument count is wrong, and also given as the help text through
// kHelp.
constexpr std::string_view kUsage =
    "usage: sheetlink_stand_in LOG-FILE\n"
    "A stand-in for the main program in the tests of sheetlink and sheetctl: it\n"
    "serves the spreadsheet half's messages, writing a line per message to\n"
    "LOG-FILE, until it is closed. Started as msgwindow it plays the message window.\n";
constexpr platform::ProgramHelp kHelp{.name = "sheetlink_stand_in", .usage = kUsage};

std::int32_t message_base() {
  const std::string work = commonlib::work_folder_setting();
  const int start = work.empty() ? kDefaultUserStart
                                 : platform::profile::get_int(platform::resolve_file_ci(work, "TAVRO.INI"),
                                                              "ETC", "WMUSERST", kDefaultUserStart);
  return message_base_of(start);
}

class StandIn {
 public:
  // The log is opened for appending, so lines already in the file stay.
  StandIn(const std::string& log, platform::EventLoop& loop) : log_(log, std::ios::app), loop_(loop) {}

  // Computes the base before publishing the frame, because serve needs it for the first message.
  // Returns false when the frame or the link server cannot start, or when registration does not
  // answer kOk.
  bool start() {
    base_ = message_base();
    auto frame = platform::Endpoint::publish(stand_in::kFrameName, "StandInFrame", loop_,
                                             [this](const platform::IncomingMessage& m) { return serve(m); });
    if (!frame) return false;
    frame_ = std::move(*frame);
    // The first callback accepts a connection only for kLinkService with kLinkTopic, the second
    // accepts an advise only for kLinkTopic, kLinkItem and text format, and the third answers
    // requests; all names are compared without regard to case.
    platform::LinkCallbacks callbacks{
        [](std::string_view service, std::string_view topic) {
          return platform::iequals(service, kLinkService) && platform::iequals(topic, kLinkTopic);
        },
        [](std::string_view topic, std::string_view item, std::uint32_t format) {
          return platform::iequals(topic, kLinkTopic) && platform::iequals(item, kLinkItem) &&
                 format == platform::kLinkFormatText;
        },
        [this](std::string_view topic, std::string_view, std::uint32_t format) -> std::optional<std::string> {
          if (!platform::iequals(topic, kLinkTopic) || format != platform::kLinkFormatText) return std::nullopt;
          // Every accepted request answers the next count as text: the first "1", the second "2".
          return std::to_string(++kicks_);
        }};
    auto link = platform::LinkServer::start(kLinkService, loop_, callbacks);
    if (!link) return false;
    link_ = std::move(*link);
    // As the main program starts: forget an earlier window and request,
    // then register.
    SheetSetMainWindow(0);
    SheetAck(0);
    // Busy is cleared only after registration succeeds; when it fails, busy stays 1.
    SheetSetBusy(1);
    SheetSetComPort(3);
    if (SheetSetMainWindow(frame_->id()) != kOk) return false;
    SheetSetBusy(0);
    return true;
  }

 private:
  // std::endl flushes each line, so a test polling the file (StandIn::logged) sees it while this
  // process still runs.
  void log(const std::string& line) { log_ << line << std::endl; }

  // The 256-byte buffer truncates longer lines. Device and number are printed back to back, so
  // device "D" with number "100" reads "D100"; the text is converted from CP932 to UTF-8 with loss
  // allowed.
  std::string request_text(const SheetRequest& r, const SheetValue& v) {
    char text[256];
    std::snprintf(text, sizeof text, "kind %d station %d device %s%s form %d operation %d value %g text %s",
                  r.kind, r.station, r.device, r.number, r.form, r.operation, v.value,
                  platform::cp932_to_utf8_lossy(v.text).c_str());
    return text;
  }

  // Messages at or above kControlBase are the tests' control messages; all others are decoded as
  // offsets from base_. While holding, only the four request kinds are queued with their wparam
  // and answered 0 unserved; every other kind is still served.
  std::int32_t serve(const platform::IncomingMessage& m) {
    if (m.message >= stand_in::kControlBase) return control(m);
    const std::int32_t offset = static_cast<std::int32_t>(m.message) - base_;
    if (holding_ &&
        (offset == kSingleRequest || offset == kBatchRequest || offset == kCommand || offset == kDisplayTaken)) {
      held_.push_back({m.message, m.wparam});
      log(std::to_string(m.message) + " held");
      return 0;
    }
    // Each log line starts with the raw message number and a space.
    const std::string number = std::to_string(m.message) + " ";
    switch (static_cast<std::int32_t>(m.message) - base_) {
      case kSingleRequest: {
        SheetRequest r{};
        SheetValue v{};
        SheetExtra x{};
        SheetGetRequest(&r, &v, &x);
        log(number + "single " + request_text(r, v) + " cell " + std::to_string(x.cell[0]) + "," +
            std::to_string(x.cell[1]) + " definition " + std::to_string(x.definition));
        // Every single request is acknowledged below, whether or not a result was put.
        if (r.station != 255) {  // a request for all stations gets no result
          SheetValue result{};
          // The result doubles the request's value, e.g. 12.5 gives 25, and its text is device,
          // number and kDisplayText.
          result.value = v.value * 2;
          std::snprintf(result.text, sizeof result.text, "%s%s %s", r.device, r.number, stand_in::kDisplayText);
          result.text_colour = 3;
          result.back_colour = -1;
          SheetPutResult(&result);
        }
        SheetAck(0);
        break;
      }
      case kBatchRequest: {
        // The count is the low 16 bits of wparam, so 0x00010003 gives 3 items, fetched with
        // indexes 1 to 3. A count of 0 fetches nothing and only acknowledges.
        const int count = static_cast<int>(m.wparam & 0xFFFF);
        for (int i = 1; i <= count; ++i) {
          SheetRequest r{};
          SheetValue v{};
          SheetGetBatchItem(&r, &v, static_cast<std::int16_t>(i));
          log(number + "batch " + std::to_string(i) + "/" + std::to_string(count) + " " + request_text(r, v));
        }
        SheetAck(0);
        break;
      }
      case kCommand: {
        SheetCommandRecord record{};
        char book[256];
        char sheet[256];
        SheetGetCommand(&record, book, sheet);
        log(number + "command " + std::to_string(record.type) + " book \"" + platform::cp932_to_utf8_lossy(book) +
            "\" sheet \"" + platform::cp932_to_utf8_lossy(sheet) + "\"");
        // Close deregisters and acknowledges, then quits the loop, so main returns what loop.run()
        // answers; the break skips the acknowledgement below.
        if (record.type == kCommandClose) {
          SheetSetMainWindow(0);
          SheetAck(0);
          loop_.quit();
          break;
        }
        // A sheet named "Missing" is acknowledged with -1 and any other sheet with 0, so tests can
        // see a failed command.
        SheetAck(std::strcmp(sheet, "Missing") == 0 ? -1 : 0);
        break;
      }
      case kDisplayTaken: log(number + "display-taken"); SheetAck(0); break;
      case kFileDone: log(number + "file-done"); SheetAck(0); break;
      case kMacroDone: log(number + "macro-done"); SheetAck(0); break;
      // Collection start and stop, like unknown messages, are logged but never acknowledged.
      case kCollectStart: log(number + "collect-start"); break;
      case kCollectStop: log(number + "collect-stop"); break;
      case kCyclicCommand: {
        std::int16_t timer = 0;
        std::int16_t state = 0;
        std::int32_t interval = 0;
        SheetGetCyclicCommand(&timer, &state, &interval);
        log(number + "cyclic " + std::to_string(timer) + " " + std::to_string(state) + " " + std::to_string(interval));
        SheetAck(0);
        break;
      }
      case kStationCheck: log(number + "station-check"); SheetAck(0); break;
      case kMailReset: {
        // The buffer is read back after each call; definitions whose book_path comes back empty
        // are left out of the log.
        for (std::int16_t d = 0; d < static_cast<std::int16_t>(kMailDefinitionCount); ++d) {
          MailDataBuffer buffer{};
          SheetPutMailData(d, &buffer);
          if (buffer.book_path[0] != '\0') {
            log(number + "mail-data " + std::to_string(d) + " " + buffer.book_path + " " + buffer.cell_data_path);
          }
        }
        log(number + "mail-reset");
        SheetAck(0);
        break;
      }
      default: log(number + "other"); break;
    }
    return 0;
  }

  // Sets the link state, then posts an advise on the link item; the post's result becomes the
  // answer to the control message.
  std::int32_t announce(std::int16_t state) {
    SheetSetLinkState(state);
    return static_cast<std::int32_t>(link_->post_advise(kLinkTopic, kLinkItem));
  }

  // w and l are the low 16 bits of wparam and lparam, taken as signed; unknown control messages
  // answer -1.
  std::int32_t control(const platform::IncomingMessage& m) {
    const auto w = static_cast<std::int16_t>(m.wparam);
    const auto l = static_cast<std::int16_t>(m.lparam);
    switch (m.message) {
      case stand_in::kPublishDisplay: {
        // Two records at cells (3,2) and (4,2), with values 100 and 101 and texts 12.5 and 13.5.
        DisplayRecord records[2]{};
        DisplayText texts[2]{};
        for (int i = 0; i < 2; ++i) {
          records[i].type = 1;
          records[i].station = 1;
          records[i].word_count = 1;
          records[i].cell[0] = static_cast<std::int16_t>(3 + i);
          records[i].cell[1] = 2;
          records[i].values[0] = static_cast<std::int16_t>(100 + i);
          texts[i].value = 12.5 + i;
          std::strcpy(texts[i].text, stand_in::kDisplayText);
          texts[i].back_colour = -1;
        }
        SheetPutDisplayValues(records, texts, 2);
        return announce(kLinkDisplay);
      }
      case stand_in::kPublishFiles: {
        FileRequest files[3]{};
        // Two requests from station 1, numbers 1 and 2, for LOG1.CSV and LOG2.CSV; the third
        // record, filled with 0xFF bytes, is passed too.
        for (int i = 0; i < 2; ++i) {
          files[i].station = 1;
          files[i].number = static_cast<std::int16_t>(i + 1);
          std::snprintf(files[i].file_name, sizeof files[i].file_name, "LOG%d.CSV", i + 1);
        }
        std::memset(&files[2], 0xFF, sizeof files[2]);
        SheetPutFileRequests(files, 3);
        return announce(kLinkFiles);
      }
      case stand_in::kPublishMacros: {
        std::int16_t macros[kMacroRequestCount];
        // Every slot but the first two (3 and 17) holds kNoMacroRequest.
        for (auto& n : macros) n = kNoMacroRequest;
        macros[0] = 3;
        macros[1] = 17;
        SheetPutMacroRequests(macros);
        return announce(kLinkMacros);
      }
      case stand_in::kPublishMail: {
        MailStatusRecord record{};
        record.cell_data = 1;
        std::strcpy(record.sheet, "Daily");
        std::strcpy(record.start_cell, "A1");
        std::strcpy(record.end_cell, "C9");
        // The mail status goes to the definition numbered by w.
        SheetPutMailStatus(w, &record);
        return announce(kLinkMail);
      }
      case stand_in::kShow:
        // Any w other than the message and error channels takes the modem call.
        switch (w) {
          case kChannelMessage: return SheetShowMessage(l, stand_in::kMessageText);
          case kChannelError: return SheetShowError(l, stand_in::kMessageText);
          default: return SheetShowModemMessage(l, stand_in::kMessageText);
        }
      case stand_in::kGetEvent: return SheetGetEvent(w);
      case stand_in::kSetEvent: return SheetSetEvent(w, l);
      case stand_in::kModemCancel: return SheetGetModemCancel();
      case stand_in::kSubscribers: return static_cast<std::int32_t>(link_->subscription_count());
      case stand_in::kCollecting: return SheetIsCollecting();
      case stand_in::kHold: {
        // Nonzero wparam starts holding; zero stops it and replays the queue.
        holding_ = m.wparam != 0;
        if (holding_) return 0;
        std::vector<Held> kept;
        // held_ is emptied before replaying, and holding_ is already false, so each replayed
        // message is served, not queued again. The answer counts them, e.g. two held requests
        // answer 2.
        kept.swap(held_);
        for (const Held& h : kept) {
          platform::IncomingMessage again;
          again.message = h.message;
          again.wparam = h.wparam;
          again.posted = true;
          serve(again);
        }
        return static_cast<std::int32_t>(kept.size());
      }
      default: return -1;
    }
  }

  // Only the message and wparam are kept, so a replayed message has a default lparam and no data.
  struct Held {
    std::uint32_t message;
    std::uint32_t wparam;
  };

  std::ofstream log_;
  platform::EventLoop& loop_;
  std::int32_t base_ = 0;
  bool holding_ = false;
  std::vector<Held> held_;
  int kicks_ = 0;
  std::unique_ptr<platform::Endpoint> frame_;
  std::unique_ptr<platform::LinkServer> link_;
};

// Started under the name of the message-window program (by sheetlink,
// without arguments), it plays one: asks which channel to show, registers,
// fetches the message on every code and logs it to $SHEETLINK_STAND_IN_LOG.
int message_window() {
  // Without the variable, the lines are written to /dev/null.
  const char* log_path = std::getenv("SHEETLINK_STAND_IN_LOG");
  std::ofstream log(log_path != nullptr ? log_path : "/dev/null", std::ios::app);
  // Asked up to three times, as the message window asks.
  std::int16_t channel = kNoChannel;
  // Each call's answer is compared with one channel only; when none of the three matches, the
  // channel stays kNoChannel.
  if (SheetGetMessageKind() == kChannelMessage) {
    channel = kChannelMessage;
  } else if (SheetGetMessageKind() == kChannelError) {
    channel = kChannelError;
  } else if (SheetGetMessageKind() == kChannelModem) {
    channel = kChannelModem;
  }
  if (channel == kNoChannel) {
    log << "window none" << std::endl;
    return 0;
  }
  // The channel is first set with window 0, given the endpoint's id once it is published, and set
  // back to 0 after the loop ends.
  SheetSetMessageWindow(channel, 0);
  const std::int32_t base = message_base();
  platform::EventLoop loop;
  // Fetches the record type that belongs to the channel; error records have no button, so button
  // stays 0 for them.
  auto show = [&](const std::string& what) {
    std::string text;
    std::int16_t button = 0;
    if (channel == kChannelMessage) {
      MsgDispRecord r{};
      SheetGetMessage(&r);
      text = r.text;
      button = r.button;
    } else if (channel == kChannelError) {
      ErrorDispRecord r{};
      SheetGetMessage(&r);
      text = r.text;
    } else {
      ModemDispRecord r{};
      SheetGetMessage(&r);
      text = r.text;
      button = r.button;
    }
    log << "window " << channel << " " << what << " button " << button << " text "
        << platform::cp932_to_utf8_lossy(text) << std::endl;
  };
  // Codes from kShowWithCancel up to, but not including, kShowClose log the current message,
  // kShowClose ends the loop, and every other code is ignored.
  auto window = platform::Endpoint::publish({}, {}, loop, [&](const platform::IncomingMessage& m) {
    const std::int32_t code = static_cast<std::int32_t>(m.message) - base;
    if (code == kShowClose) {
      log << "window " << channel << " closed" << std::endl;
      loop.quit();
    } else if (code >= kShowWithCancel && code < kShowClose) {
      show("code " + std::to_string(code));
    }
    return 0;
  });
  if (!window) return 1;
  SheetSetMessageWindow(channel, (*window)->id());
  // Logs the message that is already waiting, before any code arrives.
  show("opened");
  loop.run();
  SheetSetMessageWindow(channel, 0);
  return 0;
}

}  // namespace

// Help is answered first. Started as msgwindow, whatever its folder, the program plays the message
// window and ignores its arguments; otherwise it needs exactly one, the log file, and exits with
// kExitUsage when the count differs.
int main(int argc, char** argv) {
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  if (std::filesystem::path(argv[0]).filename() == "msgwindow") return message_window();
  if (argc != 2) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
    return platform::kExitUsage;
  }
  platform::EventLoop loop;
  StandIn stand_in(argv[1], loop);
  if (!stand_in.start()) return 1;
  return loop.run();
}
