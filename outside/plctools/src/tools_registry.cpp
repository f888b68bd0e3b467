/*
 * Keeps the process-wide Tools that the flat calls reach through tools(). set_tools installs a
 * replacement, such as the tests' CallRecorder, and null returns to the core Tools. call_name
 * gives each CallKind the name of its flat function, as seen in the recorder's summaries.
 */
#include <atomic>

#include "plctools/codes.h"
#include "plctools/engine.h"
#include "plctools/tools.h"

namespace plctools {

namespace {

// The pointer is atomic so that set_tools and tools() may run on different threads. It is not
// owned: the installer keeps the object alive.
std::atomic<Tools*> g_tools{nullptr};

Tools& core_tools() {
  // The core Tools is built on first need and destroyed at exit.
  static const std::unique_ptr<Tools> tools = make_core_tools();
  return *tools;
}

}  // namespace

// Defined here, so that the interfaces' vtables and type information live
// in this library whatever the build.
Tools::~Tools() = default;
DeviceAccess::~DeviceAccess() = default;

Tools& tools() {
  Tools* chosen = g_tools.load();
  return chosen != nullptr ? *chosen : core_tools();
}

void set_tools(Tools* tools) { g_tools.store(tools); }

const char* call_name(CallKind kind) {
  switch (kind) {
    case CallKind::open: return "PlcOpen";
    case CallKind::open_ether: return "PlcOpenEther";
    case CallKind::start_link: return "PlcStartLink";
    case CallKind::ether_init: return "PlcEtherInit";
    case CallKind::close: return "PlcClose";
    case CallKind::close_ether: return "PlcCloseEther";
    case CallKind::set_data_file: return "PlcSetDataFile";
    case CallKind::set_relay_table: return "PlcSetRelayTable";
    case CallKind::check_station: return "PlcCheckStation";
    case CallKind::select_station: return "PlcSelectStation";
    case CallKind::server_attach: return "PlcServerAttach";
    case CallKind::read_bit: return "PlcReadBit";
    case CallKind::write_bit: return "PlcWriteBit";
    case CallKind::read_words: return "PlcReadWords";
    case CallKind::write_words: return "PlcWriteWords";
    case CallKind::write_bits: return "PlcWriteBits";
    case CallKind::pulse_bit: return "PlcPulseBit";
    case CallKind::read_list: return "PlcReadList";
    case CallKind::read_board_list: return "PlcReadBoardList";
    case CallKind::read_link_area: return "PlcReadLinkArea";
    case CallKind::sync_link_area: return "PlcSyncLinkArea";
    case CallKind::add_link_word: return "PlcAddLinkWord";
    case CallKind::read_link_words: return "PlcReadLinkWords";
  }
  // Reached only for a value outside the listed kinds.
  return "";
}

}  // namespace plctools
