// The request side of test_manager: its client table, the scripted
// replies and the request log.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "plclink/records.h"
#include "testsupport/manager_script.h"

namespace test_manager {

class ServedRequests {
 public:
  ServedRequests(int manager, std::string script_path, std::string log_path);

  // Serves one request and returns the manager's answer as the caller
  // receives it (0 is sent as MGR_SUCCESS).
  std::int32_t serve(std::uint32_t kind, std::span<const std::byte> data);

  // The one-second client check: forgets clients whose program has died.
  void check_clients();
  bool has_clients() const { return !clients_.empty(); }
  // Exit: forgets every client of this manager.
  void close_all();

 private:
  int serve_open(const plclink::OpenRecord& record);
  int serve_server_connect(const plclink::OpenRecord& record);
  int serve_close(int task);
  int serve_request(std::uint32_t kind, const std::byte* data, std::size_t size);
  const testsupport::ScriptRule* rule_for(std::uint32_t kind, const std::string& text);
  void store_reply(int task, const std::string& reply);
  void store_pc_link(int task, const std::string& reply);
  void log(const testsupport::LoggedRequest& request);

  int manager_;
  std::string log_path_;
  std::vector<testsupport::ScriptRule> rules_;
  std::vector<bool> used_;
  std::vector<std::int16_t> clients_;  // in the order the tasks were opened
};

}  // namespace test_manager
