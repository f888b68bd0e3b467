/*
 * Maps an open record's port kind and number to a manager index. Serial, modem and board H ports
 * add the port number to their kind's base and reject a result outside that kind's range. Board P
 * and USB have fixed managers. The Ethernet kinds use the record's explicit choice, else look
 * among running Ethernet managers for one that accepts the destination, else pick by load.
 */
#include "tasks/manager_choice.h"

#include <algorithm>

#include "ethernet/ipunit_table.h"
#include "plclink/codes.h"
#include "records/shared_blocks.h"
#include "records/shared_word.h"

namespace plclink {
namespace {

// Entry counts start above any real count, so the first running manager
// is remembered.
constexpr int kNoLoadYet = kIpunitEntryCount;

// Clamps the shared count between the minimum and maximum, raised to the record's thread_count,
// and writes it back so other processes see the raised count. Without a global block the minimum
// is used and nothing is stored.
int ethernet_manager_count(const OpenRecord& record) {
  GlobalBlock* global = global_block();
  if (global == nullptr) return kEtherManagerCountMin;
  auto count_word = ether_manager_count_word(*global);
  int count = count_word.load();
  if (count < kEtherManagerCountMin) count = kEtherManagerCountMin;
  if (count < record.thread_count) count = record.thread_count;
  count = std::min(count, kEtherManagerCountMax);
  count_word.store(static_cast<std::uint16_t>(count));
  return count;
}

// The manager unchanged when it lies in [first, last], else the port-kind error.
int in_kind(int manager, int first, int last) {
  return manager >= first && manager <= last ? manager : kErrPortKind;
}

}  // namespace

int choose_ethernet_manager(const OpenRecord& record) {
  const int count = ethernet_manager_count(record);
  const int last = kManagerEtherFirst + count - 1;
  // The choice is 1-based: choice 1 gives kManagerEtherFirst and choice 3 gives kManagerEtherFirst
  // + 2. A choice above the count is ignored.
  if (record.ether_manager_choice >= 1 && record.ether_manager_choice <= count) {
    return kManagerEtherFirst - 1 + record.ether_manager_choice;
  }

  int least_loaded = 0;
  int lowest_load = kNoLoadYet;
  for (int manager = kManagerEtherFirst; manager <= last; ++manager) {
    if (manager_window(manager) == 0) continue;
    // An answer of 1 picks this manager at once; any other answer that is not ok is returned as
    // the result and ends the search.
    const int answer = check_ipunit_destination(manager, record);
    if (answer == 1) return manager;
    if (answer != kOk) return answer;
    const int load = ipunit_entry_count(manager);
    // Strict less-than keeps the lowest-numbered manager among equal loads.
    if (load < lowest_load) {
      lowest_load = load;
      least_loaded = manager;
    }
  }
  // For ether_thread 1, the first manager that is not running or has no entries is taken, even one
  // not yet running.
  if (record.ether_thread == 1) {
    for (int manager = kManagerEtherFirst; manager <= last; ++manager) {
      if (manager_window(manager) == 0 || ipunit_entry_count(manager) == 0) return manager;
    }
  }
  // When no manager runs, least_loaded stays 0 and the first Ethernet manager is returned.
  return least_loaded != 0 ? least_loaded : kManagerEtherFirst;
}

int choose_manager(const OpenRecord& record) {
  switch (record.port_kind) {
    case kPortSerial:
    case kPortModem:
    case kPortModemNoDial:
      return in_kind(kManagerComBase + record.port_number, kManagerComFirst, kManagerComLast);
    case kPortBoardH:
      return in_kind(kManagerBoardHFirst + record.port_number, kManagerBoardHFirst,
                     kManagerBoardHLast);
    case kPortBoardP: return kManagerBoardP;
    case kPortUsb: return kManagerUsb;
    case kPortEthernet:
    case kPortEthernet17:
    case kPortEthernetServer: return choose_ethernet_manager(record);
    default: return kErrPortKind;
  }
}

}  // namespace plclink
