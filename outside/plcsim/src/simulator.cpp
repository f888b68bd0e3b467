/*
 * Simulator opens the front ends chosen in its options over one shared context: the
 * pseudo-terminal, TCP server, TCP client, link, image device and board, in that order. If any one
 * fails to open, the ones already open are stopped and the error is returned. Asking for none is
 * also an error. stop ends every front end and clears the pseudo-terminal path and the ports they
 * reported.
 */
#include "plcsim/simulator.h"

#include "front_end.h"

namespace plcsim {

Simulator::Simulator(SimulatorOptions options)
    : options_(std::move(options)), baud_(options_.usb ? kAnyBaud : options_.baud) {}

Simulator::~Simulator() { stop(); }

platform::Status Simulator::start() {
  // Calling start while already running succeeds without opening anything again.
  if (running()) return {};
  FrontEndContext context{model_,           faults_, log_, next_channel_, baud_, close_requested_,
                          /*modem=*/nullptr, options_.line_time, &responder_, &answer_hold_};
  if (options_.modem) {
    // The modem check comes before any front end opens, so this refusal leaves nothing to undo.
    if (!options_.pty) return platform::make_error("the modem needs the pseudo-terminal");
    context.modem = &modem_;
  }
  // On a failure, stop closes the front ends opened so far, so a failed start leaves nothing
  // running.
  auto fail = [this](const platform::Error& error) -> platform::Status {
    stop();
    return error;
  };
  if (options_.pty) {
    auto pty = open_pty_front_end(context, pty_path_);
    if (!pty) return fail(pty.error());
    front_ends_.push_back(std::move(*pty));
  }
  if (options_.tcp_server) {
    auto server = open_tcp_server(context, *options_.tcp_server, tcp_port_);
    if (!server) return fail(server.error());
    front_ends_.push_back(std::move(*server));
  }
  if (options_.tcp_client) {
    auto client = open_tcp_client(context, *options_.tcp_client, options_.tcp_client_from);
    if (!client) return fail(client.error());
    front_ends_.push_back(std::move(*client));
  }
  if (options_.link_slot) {
    auto link = open_link_front_end(context, *options_.link_slot, options_.link_first_key,
                                    options_.link_second_key);
    if (!link) return fail(link.error());
    front_ends_.push_back(std::move(*link));
  }
  if (options_.image_device) {
    auto device = open_image_device(image_device_, *options_.image_device, image_port_);
    if (!device) return fail(device.error());
    front_ends_.push_back(std::move(*device));
  }
  if (options_.board) {
    auto board = open_board_front_end(context, *options_.board);
    if (!board) return fail(board.error());
    front_ends_.push_back(std::move(*board));
  }
  if (front_ends_.empty()) return platform::make_error("no front end chosen");
  return {};
}

void Simulator::stop() {
  // Each front end is stopped before the list is dropped; the destructor goes through the same
  // path.
  for (auto& f : front_ends_) f->stop();
  front_ends_.clear();
  pty_path_.clear();
  tcp_port_ = 0;
  image_port_ = 0;
}

}  // namespace plcsim
