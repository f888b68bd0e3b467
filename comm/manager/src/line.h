// A line is what a manager talks to its PLCs through: a serial port, a
// modem, Ethernet sockets, a USB device or a network board. Each kind only
// moves bytes; the dispatcher and the frame rules above it (check codes,
// tries, reply acceptance, logging) are written once and never ask which
// kind they drive.
//
// Each port kind that has a line registers a factory in the LineCatalog of
// the program (lines.cpp). A port kind without one cannot be opened: its
// first open is refused with kErrLineNotBuilt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "plclink/codes.h"
#include "plclink/records.h"

namespace commmanager {

class BoardLine;
class EtherConnections;

// The answer to a request that needs a line (or a request kind) this
// program does not have: the port kind is not available here.
inline constexpr int kErrLineNotBuilt = plclink::kErrPortKind;

class Line {
 public:
  virtual ~Line() = default;

  // Opens the port that the open data of `port` describe (its bytes from
  // the port kind on: port number, time-out, line settings); 0 or a
  // negative result code.
  virtual int open(const plclink::OpenRecord& port) = 0;
  // 0, or -1 when the port could not be closed. A closed line stays closed.
  virtual int close() = 0;
  // Writes all of `bytes`; 0 or a negative result code (-10020 when the
  // write failed).
  virtual int send(std::span<const std::byte> bytes) = 0;
  // Waits at most `timeout_ms` for bytes and returns how many it put into
  // `buffer` (0 when none came in time), or a negative result code
  // (-10010 when reading failed).
  virtual int receive(std::span<std::byte> buffer, std::uint32_t timeout_ms) = 0;
  // Drops what was received and not read yet. What was written is left
  // to reach the other end.
  virtual void flush() = 0;
  // What has arrived and not been received yet, taken in without waiting
  // and kept for the next receive (a flush drops it): a watch of the line
  // between requests that takes nothing from the next reader.
  virtual std::string_view pending() { return {}; }
  // True once the device behind the line has gone for good (hung up, a
  // failed read, its node deleted): it must be closed and opened again by
  // name before it can carry anything.
  virtual bool gone() const { return false; }
  // Hands RTS to the RTS/CTS handshake (modems, once they are set up); 0
  // or a negative result code. Lines without such a line have nothing to
  // do.
  virtual int enable_handshake() { return plclink::kOk; }
  // How long a write may take, for lines whose writes can hang (USB); the
  // others write within their own bound.
  virtual void set_write_timeout(std::uint32_t /*ms*/) {}
  // The connections of an Ethernet line (its tasks' destinations, listening
  // and accepting); nullptr for every other line.
  virtual EtherConnections* ethernet() { return nullptr; }
  // A network board's line, which takes board requests rather than bytes;
  // nullptr for every other line.
  virtual BoardLine* board() { return nullptr; }
};

class LineCatalog {
 public:
  using Factory = std::function<std::unique_ptr<Line>()>;

  void add(int port_kind, Factory factory) { factories_[port_kind] = std::move(factory); }
  // A new line of the kind; nullptr when the program has none.
  std::unique_ptr<Line> make(int port_kind) const {
    const auto it = factories_.find(port_kind);
    return it == factories_.end() ? nullptr : it->second();
  }

 private:
  std::map<int, Factory> factories_;
};

// The lines this program has.
LineCatalog built_lines();

}  // namespace commmanager
