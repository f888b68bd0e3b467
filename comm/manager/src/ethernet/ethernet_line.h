// The Ethernet line (port kinds 5, 8 and 9): one per manager, holding the
// socket table of its tasks. Sending and receiving act on the connection
// that the dispatcher selected for the request in progress: a frame goes
// out inside the binary header when the connection's HEADER is 1, and a
// reply's header is taken off (and checked) before its payload goes up;
// a request of raw bytes may ask for the header's variant form, or for
// none at all both ways.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "ethernet/ether_connections.h"
#include "ethernet/socket_table.h"
#include "line.h"

namespace commmanager {

class EthernetLine final : public Line, public EtherConnections {
 public:
  EthernetLine();
  ~EthernetLine() override;

  // Nothing to open: connections are made per task.
  int open(const plclink::OpenRecord& port) override;
  // Closes every socket and forgets every connection.
  int close() override;
  // 0, or -10033 (the socket is closed then).
  int send(std::span<const std::byte> bytes) override;
  // The payload bytes that came within `timeout_ms` (0: none), or -10035
  // when the socket failed, the unit closed the connection, or the bytes
  // are not the header they must be; the socket is closed then, and the
  // retry rule connects again.
  int receive(std::span<std::byte> buffer, std::uint32_t timeout_ms) override;
  // Drops what the selected connection has received and not read.
  void flush() override;
  EtherConnections* ethernet() override { return this; }

  void set_environment(const LineTime& time, const EtherLineSettings& settings,
                       ConnectProgress* progress) override;
  int add_task(const plclink::IpunitEntry& entry, int client_limit) override;
  void remove_task(int task) override;
  std::optional<plclink::IpunitEntry> task_entry(int task) const override;
  void set_task_entry(int task, const plclink::IpunitEntry& entry) override;
  int select(int task, const plclink::IpunitEntry& entry, const FrameRouting& routing) override;
  void set_framing(EtherFraming framing) override { selected_.framing = framing; }
  void exchange_failed() override;
  bool selected_closed() const override;
  std::shared_ptr<LineLedger> selected_ledger() override;
  int reconnect(int connect_time_s) override;
  std::vector<plclink::IpunitEntry> release_lost_units() override;
  void accept_units() override;
  std::optional<AcceptedUnit> accepted_unit(int task) const override;
  void take_accepted_unit(int task) override;
  bool has_socket(int task) const override;

  const SocketTable& table() const { return table_; }

 private:
  struct Selected {
    int task = 0;
    std::shared_ptr<LineSocket> socket;
    bool server = false;
    bool header = false;
    EtherFraming framing = EtherFraming::header;
    HeaderRoute route;
    std::string link_text;  // what route.link_text views
    std::uint32_t send_timeout_ms = 0;
    plclink::IpunitEntry entry{};
  };

  int connect_slot(SocketSlot& slot, const plclink::IpunitEntry& entry, int connect_time_s);
  int connect_in_steps(platform::TcpSocket& socket, const plclink::IpunitEntry& entry,
                       int connect_time_s);
  void close_socket(std::shared_ptr<LineSocket>& socket);
  void drop_selected();
  // Whether the selected connection's bytes carry the unit header now.
  bool framed() const { return selected_.header && selected_.framing != EtherFraming::bare; }
  SocketSlot* slot_of(const plclink::IpunitEntry& entry);

  SocketTable table_;
  std::map<int, plclink::IpunitEntry> entries_;
  // Each server task's entry as it was opened: what it goes back to when
  // its unit leaves.
  std::map<int, plclink::IpunitEntry> listening_;
  Selected selected_;
  LineTime time_;
  EtherLineSettings settings_;
  ConnectProgress* progress_ = nullptr;
};

}  // namespace commmanager
