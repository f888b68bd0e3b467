// What the dispatcher asks of the Ethernet line beyond moving bytes: the
// connections of its tasks (their entries of the unit table), which of them
// the next frame goes to, connecting, listening and accepting. The frame
// rules above the line never see any of it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "line_exchange.h"
#include "plclink/ipunit_entry.h"

namespace commmanager {

// What a connect shows while it waits, and whether it may wait on.
class ConnectProgress {
 public:
  virtual ~ConnectProgress() = default;
  // Shows the connect dialog with `text` (the unit's title or address).
  virtual void show(std::string_view text) = 0;
  // Runs the program's events between two waits; false when the dialog
  // was cancelled or the program is to end.
  virtual bool go_on() = 0;
  virtual void hide() = 0;
};

struct EtherLineSettings {
  std::uint32_t after_close_ms = 0;  // pause after every socket closed
  int display_time_s = 0;            // seconds of connecting before the dialog shows
  std::uint32_t connect_step_ms = 1000;  // each wait of a connect
};

// A unit that has connected to a server-mode task and waits for its check.
struct AcceptedUnit {
  std::string address;
  std::uint16_t port = 0;
};

// The station and route of the frame about to be sent.
struct FrameRouting {
  int request_station = 0;
  std::string link_text;  // the task's link-configuration text (empty: none)
};

// How the frames of the request in progress travel on a connection whose
// HEADER is 1 (a connection without it has no header either way).
enum class EtherFraming {
  header,          // inside the unit header, as every text frame
  variant_header,  // inside the header's variant form (bytes 4 and 6: 4 and 0)
  bare,            // a complete frame of the caller's: sent and read as the
                   // bytes stand, no header taken off what comes back
};

class EtherConnections {
 public:
  virtual ~EtherConnections() = default;

  // `time` measures the connect and sleeps the pause after a close.
  virtual void set_environment(const LineTime& time, const EtherLineSettings& settings,
                               ConnectProgress* progress) = 0;

  // Takes a task's connection (its unit-table entry): a client entry finds
  // or makes its slot; a server entry gets a slot of its own and its
  // computer port listens (client_limit: slots allowed on that port). 0,
  // -10040 when no slot is free, or the listen's socket code.
  virtual int add_task(const plclink::IpunitEntry& entry, int client_limit) = 0;
  // Drops the task's connection; the slot's sockets close when it empties.
  virtual void remove_task(int task) = 0;
  // The task's copy of its entry (state included).
  virtual std::optional<plclink::IpunitEntry> task_entry(int task) const = 0;
  virtual void set_task_entry(int task, const plclink::IpunitEntry& entry) = 0;

  // Sends and receives from now on through the task's connection, with the
  // header and time-outs of `entry` (the task's entry as the unit table
  // has it now); a client slot without a socket is connected first. 0, or
  // -10007 (no such connection), -10047 (a server task without its unit)
  // or a socket code (-10031, -10041, -10043, -10048, -10042).
  virtual int select(int task, const plclink::IpunitEntry& entry, const FrameRouting& routing) = 0;
  // How the selected connection's next frames go (`header` after select).
  virtual void set_framing(EtherFraming framing) = 0;
  // After an exchange on the selected connection failed: a client's
  // socket is closed (the next try connects again); a unit accepted in
  // server mode stays while it is there.
  virtual void exchange_failed() = 0;
  // True when the selected connection has no open socket.
  virtual bool selected_closed() const = 0;
  // The answers owed on the selected connection (nullptr when it has no
  // socket). It lives as long as the pointer is held, even once the
  // connection has closed; a new connection has a ledger of its own.
  virtual std::shared_ptr<LineLedger> selected_ledger() = 0;
  // Connects the selected client connection again, giving the connect
  // `connect_time_s` seconds. 0 or a socket code; -10047 in server mode.
  virtual int reconnect(int connect_time_s) = 0;

  // Server mode: lets go of the units that have closed their connection
  // (or whose connection failed), so that each of their tasks listens
  // again and takes the unit's next connection. The tasks' entries as they
  // were opened (listening) are handed back, and are the tasks' entries
  // from now on.
  virtual std::vector<plclink::IpunitEntry> release_lost_units() = 0;
  // Server mode: takes the units that have connected, one for each task
  // that listens and has none yet; a unit whose address is not the one a
  // task names is refused.
  virtual void accept_units() = 0;
  virtual std::optional<AcceptedUnit> accepted_unit(int task) const = 0;
  // The task's accepted unit becomes its connection.
  virtual void take_accepted_unit(int task) = 0;

  // Whether the task's connection has an open socket (client) or unit
  // (server).
  virtual bool has_socket(int task) const = 0;
};

}  // namespace commmanager
