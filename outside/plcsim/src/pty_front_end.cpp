// The serial line: a pseudo-terminal whose slave side the PC program opens
// as its COM port.
#include <string>
#include <thread>

#include "front_end.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "plcsim/channel.h"
#include "plcsim/frame_collector.h"

namespace plcsim {

namespace {

class PtyFrontEnd : public FrontEnd {
 public:
  PtyFrontEnd(const FrontEndContext& context, platform::PseudoTerminal pty)
      : context_(context),
        pty_(std::move(pty)),
        channel_(context.model, context.faults, context.log, context.next_channel++) {
    if (context_.modem != nullptr) context_.modem->set_channel(channel_.id());
    thread_ = std::thread([this] { serve(); });
  }
  ~PtyFrontEnd() override { stop(); }

  void stop() override {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    pty_.close();
  }

 private:
  void serve() {
    std::string buffer(4096, '\0');
    while (!stopping_) {
      auto read = pty_.read(std::as_writable_bytes(std::span(buffer)), kPollMs);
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
      if (bytes.empty()) continue;
      for (auto& piece : collector_.feed(bytes)) {
        if (!piece.frame) {
          channel_.note_noise(piece.bytes);
          continue;
        }
        answer(piece.bytes);
      }
    }
  }

  // The modem takes what the line brings (also nothing, as time passes)
  // and gives what reaches the PLC. A new call starts with no frame half
  // collected.
  std::string through_modem(std::string_view bytes) {
    Modem& modem = *context_.modem;
    const std::uint32_t now = platform::tick_count();
    std::string to_plc = modem.from_line(bytes, now);
    to_plc += modem.tick(now);
    if (const std::string out = modem.take_output(); !out.empty()) (void)pty_.write(out);
    if (modem.call_number() != call_) {
      call_ = modem.call_number();
      collector_ = FrameCollector{};
    }
    return to_plc;
  }

  void answer(const std::string& frame) {
    // A frame sent at another baud rate would reach a real PLC garbled; it
    // goes unanswered, which is what a connection search must find out. A
    // modem takes any rate.
    std::uint32_t own = context_.baud.load();
    if (auto settings = pty_.slave_settings();
        context_.modem == nullptr && settings && settings->baud != own) {
      channel_.note_unanswered(frame, "line at " + std::to_string(settings->baud) +
                                          " baud, the PLC at " + std::to_string(own) +
                                          ": not answered");
      return;
    }
    Outcome outcome = channel_.handle(frame);
    // A closed connection has no meaning on a serial line: the frame simply
    // goes unanswered.
    if (outcome.wire.empty()) return;
    // A call that has ended carries nothing back.
    const auto send = [&](std::string_view bytes) {
      if (context_.modem != nullptr && !context_.modem->passing_data()) return false;
      (void)pty_.write(bytes);
      return true;
    };
    send_outcome(outcome, send, stopping_);
  }

  FrontEndContext context_;
  platform::PseudoTerminal pty_;
  Channel channel_;
  FrameCollector collector_;
  std::uint32_t call_ = 0;
  std::atomic<bool> stopping_{false};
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
