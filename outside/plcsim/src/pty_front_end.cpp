// The serial line: a pseudo-terminal whose slave side the PC program opens
// as its COM port. A pseudo-terminal moves bytes at once; with line time it
// keeps the pace of a serial line instead (line_time.h).
#include <algorithm>
#include <optional>
#include <string>
#include <latch>
#include <thread>

#include "front_end.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "plcsim/channel.h"
#include "plcsim/frame_collector.h"
#include "plcsim/line_time.h"
#include "plcsim/responder.h"

namespace plcsim {

namespace {

// Sleeps until `instant` in short steps; false when `stopping` came up meanwhile.
bool sleep_until_unless(const std::atomic<bool>& stopping, LineInstant instant) {
  for (;;) {
    if (stopping) return false;
    const LineInstant now = LineClock::now();
    if (now >= instant) return true;
    std::this_thread::sleep_for(std::min<LineClock::duration>(instant - now, std::chrono::milliseconds(kPollMs)));
  }
}

class PtyFrontEnd : public FrontEnd {
 public:
  PtyFrontEnd(const FrontEndContext& context, platform::PseudoTerminal pty)
      : context_(context),
        pty_(std::move(pty)),
        channel_(context.model, context.faults, context.log, context.next_channel++) {
    if (context_.modem != nullptr) context_.modem->set_channel(channel_.id());
    if (context_.responder != nullptr) scripted_.emplace(*context_.responder, channel_.id());
    thread_ = std::thread([this] { serve(); });
    serving_.wait();
  }
  ~PtyFrontEnd() override { stop(); }

  void stop() override {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    // Held answers would go out through this front end.
    if (context_.answer_hold != nullptr) context_.answer_hold->drop();
    pty_.close();
  }

 private:
  void serve() {
    std::string buffer(4096, '\0');
    serving_.count_down();
    while (!stopping_) {
      auto read = pty_.read(std::as_writable_bytes(std::span(buffer)), kPollMs);
      const LineInstant read_at = LineClock::now();
      if (!read) {
        // The master side only fails when the pseudo-terminal is gone.
        sleep_unless(stopping_, 100);
        continue;
      }
      std::string_view bytes(buffer.data(), read->bytes);
      std::string to_plc;
      if (context_.modem != nullptr) {
        to_plc = through_modem(bytes);
        bytes = to_plc;
      }
      if (context_.responder != nullptr && scripted(bytes)) continue;
      if (bytes.empty()) continue;
      if (context_.line_time) {
        take_paced(bytes, read_at);
        continue;
      }
      for (auto& piece : collector_.feed(bytes)) {
        if (!piece.frame) {
          channel_.note_noise(piece.bytes);
          continue;
        }
        answer(piece.bytes, nullptr);
      }
    }
  }

  // The scripted peer: unasked data goes out at once; while it is on, each
  // write of the program (its bytes until the line stays quiet) gets the
  // next scripted answer. True when the bytes were the script's.
  bool scripted(std::string_view bytes) {
    std::string out;
    const bool taken = scripted_->take(bytes, platform::tick_count(), out);
    write_out(out);
    return taken;
  }

  // A call that has ended carries nothing back.
  void write_out(std::string_view bytes) {
    if (bytes.empty()) return;
    if (context_.modem != nullptr && !context_.modem->passing_data()) return;
    (void)pty_.write(bytes);
  }

  std::chrono::nanoseconds byte_time() const {
    return std::max(line_time(1, context_.baud.load(), context_.line_time->format),
                    std::chrono::nanoseconds(1));
  }

  // Each piece of the stream counts as there once its last byte would have
  // arrived.
  void take_paced(std::string_view bytes, LineInstant read_at) {
    arrivals_.add(bytes.size(), read_at, byte_time());
    for (auto& piece : collector_.feed(bytes)) {
      // The pieces follow each other in the stream; what the collector
      // still holds is the start of the next one.
      const std::uint64_t first = consumed_;
      consumed_ += piece.bytes.size();
      const LineSpan span = arrivals_.bytes(first, consumed_ - 1);
      if (!sleep_until_unless(stopping_, span.end)) return;
      if (!piece.frame) {
        channel_.note_noise(piece.bytes, &span);
        continue;
      }
      answer(piece.bytes, &span);
    }
    arrivals_.forget_before(consumed_);
  }

  // The modem takes what the line brings (also nothing, as time passes)
  // and gives what reaches the PLC. A new call starts with no frame half
  // collected.
  std::string through_modem(std::string_view bytes) {
    Modem& modem = *context_.modem;
    const std::uint32_t now = platform::tick_count();
    std::string to_plc = modem.from_line(bytes, now);
    to_plc += modem.tick(now);
    if (const std::string out = modem.take_output(); !out.empty()) {
      (void)pty_.write(out);
      modem.delivered(out.size());
    }
    if (modem.call_number() != call_) {
      call_ = modem.call_number();
      collector_ = FrameCollector{};
      consumed_ = arrivals_.count();  // the half-collected bytes are gone
    }
    return to_plc;
  }

  // `received`: when the frame was on a line with line time.
  void answer(const std::string& frame, const LineSpan* received) {
    // A frame sent at another baud rate would reach a real PLC garbled; it
    // goes unanswered, which is what a connection search must find out. A
    // modem takes any rate, and so does a USB port.
    std::uint32_t own = context_.baud.load();
    if (auto settings = pty_.slave_settings();
        context_.modem == nullptr && own != kAnyBaud && settings && settings->baud != own) {
      channel_.note_unanswered(frame, "line at " + std::to_string(settings->baud) +
                                          " baud, the PLC at " + std::to_string(own) +
                                          ": not answered", {}, received);
      return;
    }
    std::optional<LinePace> pace;
    if (received != nullptr) {
      pace = LinePace{*received, byte_time(), std::chrono::milliseconds(context_.line_time->turnaround_ms)};
    }
    Outcome outcome = channel_.handle(frame, {}, pace ? &*pace : nullptr);
    // A closed connection has no meaning on a serial line: the frame simply
    // goes unanswered.
    if (outcome.wire.empty()) return;
    if (context_.answer_hold == nullptr) {
      send_answer(outcome, pace);
      return;
    }
    context_.answer_hold->answer(
        [this, outcome = std::move(outcome), pace] { send_answer(outcome, pace); });
  }

  void send_answer(const Outcome& outcome, const std::optional<LinePace>& pace) {
    // On a paced line the bytes leave one byte time apart anyway, so a
    // split into pieces changes nothing there. An answer that was held
    // past its time goes out at once.
    if (pace) {
      send_paced(outcome, pace->byte_time);
      return;
    }
    // A call that has ended carries nothing back.
    const auto send = [&](std::string_view bytes) {
      if (context_.modem != nullptr && !context_.modem->passing_data()) return false;
      (void)pty_.write(bytes);
      return true;
    };
    send_outcome(outcome, send, stopping_);
  }

  // Each byte goes out once the line would have carried it: from the
  // outcome's start, one byte time each, those after a pause that much
  // later.
  void send_paced(const Outcome& outcome, std::chrono::nanoseconds byte_time) {
    const std::string_view wire = outcome.wire;
    const std::size_t pause_at = outcome.pause_ms > 0 ? outcome.pause_at : wire.size();
    const auto pause = std::chrono::milliseconds(outcome.pause_ms);
    // When byte `count` - 1 has been carried.
    const auto carried = [&](std::size_t count) {
      return outcome.line_start + byte_time * static_cast<std::int64_t>(count) +
             (count > pause_at ? pause : std::chrono::milliseconds(0));
    };
    std::size_t written = 0;
    while (written < wire.size()) {
      const LineInstant now = LineClock::now();
      std::size_t due = written;
      while (due < wire.size() && carried(due + 1) <= now) ++due;
      if (due > written) {
        // A call that has ended carries nothing more.
        if (context_.modem != nullptr && !context_.modem->passing_data()) return;
        if (!pty_.write(wire.substr(written, due - written))) return;
        written = due;
        continue;
      }
      if (!sleep_until_unless(stopping_, carried(written + 1))) return;
    }
  }

  FrontEndContext context_;
  platform::PseudoTerminal pty_;
  Channel channel_;
  FrameCollector collector_;
  LineArrivals arrivals_;      // with line time: when the bytes read crossed the line
  std::uint64_t consumed_ = 0;  // bytes of the stream handed on as pieces
  std::uint32_t call_ = 0;
  std::optional<ScriptedWrites> scripted_;  // with a responder: its writes on this line
  std::atomic<bool> stopping_{false};
  std::latch serving_{1};  // the thread is set up and about to wait for data
  std::thread thread_;
};

}  // namespace

platform::Result<std::unique_ptr<FrontEnd>> open_pty_front_end(const FrontEndContext& context,
                                                               std::filesystem::path& slave_path) {
  auto pty = platform::PseudoTerminal::open();
  if (!pty) return pty.error();
  slave_path = pty->slave_path();
  return std::unique_ptr<FrontEnd>(new PtyFrontEnd(context, std::move(*pty)));
}

}  // namespace plcsim
