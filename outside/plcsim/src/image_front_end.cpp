// The image device on Ethernet: a TCP listener whose connections are served
// one after the other, each frame (up to a CR that no ESC protects)
// answered by the ImageDevice.
#include <string>
#include <latch>
#include <thread>

#include "front_end.h"
#include "platform/socket.h"
#include "plcsim/image_device.h"

namespace plcsim {
namespace {

constexpr std::uint32_t kSendTimeoutMs = 5000;
constexpr char kEsc = 0x1B;
constexpr char kCr = '\r';
// A request never holds more than a frame; a peer that sends more without
// a CR is cut off rather than kept.
constexpr std::size_t kRequestMost = 8192;

// The length of the first whole frame in `bytes`, or 0.
std::size_t frame_length(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == kEsc) {
      ++i;
    } else if (bytes[i] == kCr) {
      return i + 1;
    }
  }
  return 0;
}

class ImageFrontEnd : public FrontEnd {
 public:
  ImageFrontEnd(ImageDevice& device, platform::TcpListener listener)
      : device_(device), listener_(std::move(listener)) {
    thread_ = std::thread([this] { run(); });
    serving_.wait();
  }
  ~ImageFrontEnd() override { stop(); }

  void stop() override {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    listener_.close();
  }

 private:
  void run() {
    serving_.count_down();
    while (!stopping_) {
      auto socket = listener_.accept(kPollMs);
      if (!socket) continue;
      serve(*socket);
      socket->close();
    }
  }

  void serve(platform::TcpSocket& socket) {
    std::string pending;
    std::string buffer(4096, '\0');
    while (!stopping_) {
      auto received = socket.receive(std::as_writable_bytes(std::span(buffer)), kPollMs);
      if (!received || received->closed) return;
      pending.append(buffer.data(), received->bytes);
      for (std::size_t length = frame_length(pending); length != 0;
           length = frame_length(pending)) {
        const ImageAnswer answer = device_.answer(std::string_view(pending).substr(0, length));
        pending.erase(0, length);
        if (answer.close) return;
        if (!answer.wire.empty() && !socket.send_all(answer.wire, kSendTimeoutMs)) return;
      }
      if (pending.size() > kRequestMost) return;
    }
  }

  ImageDevice& device_;
  platform::TcpListener listener_;
  std::atomic<bool> stopping_{false};
  std::latch serving_{1};  // the thread runs
  std::thread thread_;
};

}  // namespace

platform::Result<std::unique_ptr<FrontEnd>> open_image_device(ImageDevice& device,
                                                              const TcpAddress& address,
                                                              std::uint16_t& port) {
  auto listener = address.port != 0 ? platform::TcpListener::listen(address.host, address.port)
                                     : listen_on_a_unit_port(address.host);
  if (!listener) return listener.error();
  port = listener->port();
  return std::unique_ptr<FrontEnd>(new ImageFrontEnd(device, std::move(*listener)));
}

}  // namespace plcsim
