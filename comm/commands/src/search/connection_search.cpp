// The automatic connection search: the present settings, a quick list,
// then dialog 129 walking its longer table.
#include <cstring>
#include <optional>

#include "connection_search.h"
#include "command_texts.h"
#include "plccmd/dialogs.h"
#include "plclink/blocks.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/phs.h"
#include "plclink/status_reads.h"
#include "plclink/transport.h"
#include "platform/text.h"
#include "tasks/close_event_hold.h"
#include "commands/command_template.h"

namespace plccmd {
namespace {

using plclink::OpenRecord;

// Bits of the record's auto_entry that name the line fields the search may vary.
constexpr std::uint16_t kSearchBaud = 8;
constexpr std::uint16_t kSearchData = 1;
constexpr std::uint16_t kSearchParity = 2;
constexpr std::uint16_t kSearchAll = kSearchBaud | kSearchData | kSearchParity;
constexpr std::uint16_t kFlagOneTry = 0x0002;
constexpr std::uint16_t kFlagReopen = 0x0008;
constexpr std::uint16_t kFlagReopenNonBlocking = 0x1000;
constexpr int kPhsKindFirst = 15;
constexpr int kPhsKindLast = 16;
constexpr int kQuickListSize = 24;
// probe_plc retries a failed status read when asked to, or when the code is below this value.
constexpr int kLibraryCodes = -9998;
constexpr std::int16_t kLinkModeStations = 0x02 | 0x40;
constexpr int kOpenDataSize = 200;
// The request that opens the port again and sends nothing.
constexpr std::uint16_t kReopenOnly = plclink::kRequestNoRouting | plclink::kRequestFlag4;
constexpr const char* kPhsAsk = "ST_I0";
constexpr const char* kPhsAnswer = "ST$I0";
constexpr std::int16_t kPhsAnswerRoom = 100;
// line_word1 indices 0..8 map to these rates, and line_word3 indices 0..3 map to these names.
constexpr int kBauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};
constexpr const char* kParityNames[] = {"NON", "ODD", "EVEN", "0"};

bool is_phs(const OpenRecord& open) {
  const int kind = plclink::tool_kind(open.tool_code);
  return kind >= kPhsKindFirst && kind <= kPhsKindLast;
}

using Entry = ConnectionSearchDialog::Entry;

// Builds 24 entries: four data-bits/parity groups of six baud indices 3..8 each. Indices 0..5 are
// 8 bits with parity 1, 6..11 are 8 bits with parity 0, 12..17 are 7 bits with parity 1, and
// 18..23 are 8 bits with parity 3.
std::vector<Entry> quick_list() {
  std::vector<Entry> list;
  const Entry groups[] = {{0, 8, 1}, {0, 8, 0}, {0, 7, 1}, {0, 8, 3}};
  for (const Entry& g : groups) {
    for (std::int16_t baud = 3; baud <= 8; ++baud) list.push_back({baud, g.data_bits, g.parity});
  }
  return list;
}

// Fields whose bit is clear keep the record's own values.
void put_entry(OpenRecord& record, const Entry& entry, std::uint16_t flags) {
  if ((flags & kSearchBaud) != 0) record.line_word1 = entry.baud;
  if ((flags & kSearchData) != 0) record.line_word2 = static_cast<std::uint16_t>(entry.data_bits);
  if ((flags & kSearchParity) != 0) record.line_word3 = entry.parity;
}

// The PLC's status read, a second time when the first fails.
int probe_plc(OpenRecord& record, int station, plclink::PlcStatus* status, bool retry_any) {
  // A failure is retried once, either always (retry_any) or only for codes below kLibraryCodes;
  // the second result is returned as it is.
  int result = QorRTov(&record, static_cast<std::int16_t>(station), status);
  if (result != plclink::kOk && (retry_any || result < kLibraryCodes)) {
    result = QorRTov(&record, static_cast<std::int16_t>(station), status);
  }
  return result;
}

// The PHS data unit's status text, a second time when the first fails.
int probe_phs(OpenRecord& record) {
  // Success needs both kOk and the expected reply inside the answer. The buffer is zeroed and one
  // byte larger than the room given, so strstr finds a terminator.
  for (int attempt = 0; attempt < 2; ++attempt) {
    char answer[kPhsAnswerRoom + 1] = {};
    if (PHSfunc(&record, 1, kPhsAsk, kPhsAnswerRoom, answer) == plclink::kOk &&
        std::strstr(answer, kPhsAnswer) != nullptr) {
      return plclink::kOk;
    }
  }
  return plclink::kErrReadFailed;
}

// Has the manager open its port again with the open data it now holds,
// sending nothing. Storing open data does not reconfigure an open port: the
// line stays at the last settings it was opened with until a request asks
// for a re-open. The request names the station the probes named, so that
// the manager sees no change of station in it.
int reopen_port(OpenRecord& open, int station) {
  // If the command cannot be set up, its status is returned without sending.
  plclink::TaskCommand command(open);
  if (command.status() != plclink::kOk) return command.status();
  command.new_request(station, kReopenOnly);
  return command.send();
}

}  // namespace

// The next quick-list index after `i` for the fields the flags leave free.
int next_quick_index(int i, std::uint16_t flags) {
  // Steps through the quick list for the fields left free. For example, with baud fixed and the
  // other two free, i runs 0, 5, 10, 15, 20 and then ends. With only the baud free, 4 goes to 10
  // and the walk continues 10..23. The data rule is checked before the parity rule.
  int next = i + 1;
  if ((flags & kSearchAll) == kSearchAll) return next;
  if ((flags & kSearchBaud) == 0) next += 4;
  if ((flags & kSearchData) == 0 && next == 10) next = 15;
  if ((flags & kSearchParity) == 0 && next == 5) next = 10;
  return next;
}

namespace {

// Holds the manager's transaction lock for the search.
class TransactionHold {
 public:
  // The lock is signalled on destruction only if taking it succeeded; callers must check result()
  // before relying on it.
  explicit TransactionHold(OpenRecord& open) : open_(open) { result_ = QorInterSetEvent(&open_); }
  ~TransactionHold() {
    if (result_ == plclink::kOk) QorInterEventSignal(&open_);
  }
  int result() const { return result_; }

 private:
  OpenRecord& open_;
  int result_;
};

}  // namespace

// ---------------------------------------------------------------------------

std::vector<Entry> ConnectionSearchDialog::table(bool phs) {
  // Off PHS there are 8 groups of 9 bauds (indices 3..8, then 0..2), giving 72 entries. On PHS
  // there are 6 groups of 8, giving 48, where the third group takes its parity per baud from
  // third[].
  std::vector<Entry> entries;
  if (!phs) {
    const std::int16_t bauds[] = {3, 4, 5, 6, 7, 8, 0, 1, 2};
    const Entry groups[] = {{0, 8, 1}, {0, 8, 2}, {0, 8, 0}, {0, 8, 3},
                            {0, 7, 1}, {0, 7, 2}, {0, 7, 0}, {0, 7, 3}};
    for (const Entry& g : groups) {
      for (const std::int16_t b : bauds) entries.push_back({b, g.data_bits, g.parity});
    }
    return entries;
  }
  const std::int16_t bauds[] = {3, 4, 5, 6, 7, 0, 1, 2};
  const std::int16_t third[] = {2, 3, 3, 3, 2, 3, 3, 3};
  const Entry groups[] = {{0, 8, 0}, {0, 8, 1}, {0, 8, -1}, {0, 7, 0}, {0, 7, 1}, {0, 7, 2}};
  for (const Entry& g : groups) {
    for (int i = 0; i < 8; ++i) {
      entries.push_back({bauds[i], g.data_bits, g.parity < 0 ? third[i] : g.parity});
    }
  }
  return entries;
}

ConnectionSearchDialog::ConnectionSearchDialog(const OpenRecord& record, int station, bool phs,
                                               Probe probe)
    : copy_(record), station_(station), phs_(phs), probe_(std::move(probe)), table_(table(phs)) {
  const std::uint16_t flags = copy_.auto_entry;
  // The number of combinations the free fields give. For example, all three bits give 2*4*9 = 72
  // off PHS and 2*3*8 = 48 on PHS, and the baud bit alone gives 9.
  range_ = (1 + ((flags & kSearchData) != 0 ? 1 : 0)) *
           ((flags & kSearchParity) != 0 ? (phs ? 3 : 4) : 1) *
           ((flags & kSearchBaud) != 0 ? (phs ? 8 : 9) : 1);
  message_ = phs ? platform::utf8_to_cp932_lossy(
                       "PHS DATA UNIT と接続中です。 しばらくお待ち下さい．．．．")
                 : command_string(kStrSearchConnecting);
  // The copy carries the re-open flag, so every probe made through it asks for the port to be
  // opened with the entry just written.
  copy_.flags |= kFlagReopen;
  show_entry();
}

std::string ConnectionSearchDialog::title() const {
  return phs_ ? platform::utf8_to_cp932_lossy("自動 PHS DATA UNIT 接続状態画面") : std::string();
}

std::string ConnectionSearchDialog::task_name() const {
  // strnlen stops at the array's end, so a name that fills it without a NUL is still read safely.
  return std::string(copy_.task_name, strnlen(copy_.task_name, sizeof copy_.task_name));
}
std::string ConnectionSearchDialog::type_text() const {
  if (copy_.port_kind == plclink::kPortSerial) return "RS232C";
  if (copy_.port_kind == plclink::kPortModem) return "MODEM";
  return {};
}
std::string ConnectionSearchDialog::port_text() const {
  return "COM" + std::to_string(copy_.port_number);
}
std::string ConnectionSearchDialog::baud_text() const {
  const int index = copy_.line_word1;
  // An index outside 0..8 gives an empty text.
  return index >= 0 && index < 9 ? std::to_string(kBauds[index]) : std::string();
}
std::string ConnectionSearchDialog::data_text() const { return std::to_string(copy_.line_word2); }
std::string ConnectionSearchDialog::parity_text() const {
  const int parity = copy_.line_word3;
  return parity >= 0 && parity < 4 ? kParityNames[parity] : std::string();
}
std::string ConnectionSearchDialog::stop_text() const { return std::to_string(copy_.line_word4); }

void ConnectionSearchDialog::show_entry() {
  put_entry(copy_, table_[static_cast<std::size_t>(index_)], copy_.auto_entry);
}

// A probe that answers ends the walk with the copy holding the found settings. Otherwise the index
// moves by 1 when the baud is free, or else by a whole group (9, or 8 on PHS). For example, off
// PHS with data free and parity fixed, index 9 jumps to 63. With parity free and data fixed, the
// walk ends at 36. Reaching the table's end also ends it.
ConnectionSearchDialog::Step ConnectionSearchDialog::step() {
  if (probe_(copy_, station_) == plclink::kOk) {
    message_ = phs_ ? platform::utf8_to_cp932_lossy("PHS DATA UNIT と接続しました。")
                    : command_string(kStrSearchConnected);
    return kFound;
  }
  const std::uint16_t flags = copy_.auto_entry;
  const bool baud = (flags & kSearchBaud) != 0;
  const bool data = (flags & kSearchData) != 0;
  const bool parity = (flags & kSearchParity) != 0;
  index_ += baud ? 1 : (phs_ ? 8 : 9);
  ++steps_;
  const int first_group_end = phs_ ? 8 : 9;
  const int data_jump = phs_ ? 40 : 63;
  const int half = phs_ ? 24 : 36;
  const int end = static_cast<int>(table_.size());
  if (index_ == first_group_end) {
    if (!data && !parity) return kEnded;
    if (data && !parity) index_ = data_jump;
  }
  if (index_ == half && parity && !data) return kEnded;
  if (index_ >= end) return kEnded;
  show_entry();
  return kGoOn;
}

// Every step raises the index until it reaches the table's end, so this loop always stops,
// returning 1 when found and -1 when the walk ends.
int DialogUi::run_search(ConnectionSearchDialog& dialog) {
  // Without a window the table is walked unseen.
  for (;;) {
    const auto step = dialog.step();
    if (step == ConnectionSearchDialog::kFound) return 1;
    if (step == ConnectionSearchDialog::kEnded) return -1;
  }
}

// ---------------------------------------------------------------------------

int search_connection(OpenRecord& open, int station, plclink::PlcStatus* status_out) {
  const std::vector<Entry> quick = quick_list();
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  const int manager = open.manager_index;
  plclink::ManagerBlock* block = QorMgrGetDataHandle(manager);
  if (block == nullptr) return plclink::kErrTaskNotOpen;
  const bool phs = is_phs(open);
  plclink::PlcStatus status{};

  // No search is made for a non-serial port, or when QorAppSetModemflg returns nonzero. PHS then
  // returns kOk, and other kinds make one status read with the one-try flag.
  if (open.port_kind != plclink::kPortSerial || QorAppSetModemflg(&open) != 0) {
    if (phs) return plclink::kOk;
    open.flags |= kFlagOneTry;
    const int result = probe_plc(open, station, &status, true);
    open.flags &= static_cast<std::uint16_t>(~kFlagOneTry);
    if (result == plclink::kOk && status_out != nullptr) *status_out = status;
    return result;
  }
  const std::uint16_t flags = open.auto_entry & kSearchAll;
  if (flags == 0) return plclink::kOk;
  CommandResources resources;
  resources.load(open);
  std::int16_t line_kind = 0;
  // The first two bytes of the manager's open data give the line kind; modem lines are refused.
  std::memcpy(&line_kind, block->open_data, sizeof line_kind);
  if (line_kind == plclink::kPortModem || line_kind == plclink::kPortModemNoDial) {
    return plclink::kErrModemNotConnected;
  }
  std::uint8_t kept_open_data[kOpenDataSize];
  // The manager's open data is kept so the line can be set back when every attempt fails.
  std::memcpy(kept_open_data, block->open_data, sizeof kept_open_data);
  TransactionHold lock(open);
  if (lock.result() != plclink::kOk) return lock.result();
  // The station is forced to 0 unless the link mode has either station bit.
  if ((open.link_mode & kLinkModeStations) == 0) station = 0;

  int result = plclink::kOk;
  {
    // Bounded as the close's own wait: a holder that died does not stop us.
    plclink::CloseEventHold device(manager);
    open.flags |= kFlagReopen;
    result = phs ? probe_phs(open) : probe_plc(open, station, &status, false);
    open.flags &= static_cast<std::uint16_t>(~kFlagReopen);
    // Snapshot of the record after the probe with the present settings; the dialog starts from it.
    const OpenRecord kept_port = open;

    if (result != plclink::kOk && !phs) {
      open.flags |= kFlagReopenNonBlocking;
      for (int i = 0; i < kQuickListSize; i = next_quick_index(i, flags)) {
        put_entry(open, quick[static_cast<std::size_t>(i)], flags);
        // Each entry is stored in the manager before its probe, so the re-open uses it.
        QorSetOpenData(manager, &open.port_kind);
        result = probe_plc(open, station, &status, true);
        if (result == plclink::kOk) break;
      }
      open.flags &= static_cast<std::uint16_t>(~kFlagReopenNonBlocking);
    }
    if (result != plclink::kOk) {
      // Puts the record's open data back from the snapshot, so the dialog does not start from the
      // last quick entry.
      std::memcpy(&open.port_kind, &kept_port.port_kind, kOpenDataSize);
      // Each probe stores the dialog's copy in the manager first; status is filled through the
      // reference for the final copy-out.
      ConnectionSearchDialog dialog(open, station, phs, [&](OpenRecord& copy, int at) {
        QorSetOpenData(manager, &copy.port_kind);
        return phs ? probe_phs(copy) : probe_plc(copy, at, &status, true);
      });
      const int answer = dialog_ui().run_search(dialog);
      if (answer == 1) {
        // The found settings become the caller's record.
        std::memcpy(&open.port_kind, &dialog.found().port_kind, kOpenDataSize);
        result = plclink::kOk;
      } else {
        result = plclink::kErrSearchFailed;
      }
    }
    if (result != plclink::kOk) {
      // The line goes back to the settings it had, so that a station that
      // answers later is reached there. A re-open that fails leaves the
      // port closed, and the next frame opens it: the search's own result
      // is what the caller needs.
      QorSetOpenData(manager, kept_open_data);
      (void)reopen_port(open, station);
    } else if (status_out != nullptr) {
      *status_out = status;
    }
    open.flags &= static_cast<std::uint16_t>(~kFlagReopen);
  }
  return result;
}

}  // namespace plccmd

// status may be null and is otherwise filled as a plclink::PlcStatus on success.
PLCCMD_API std::int32_t QorComAutoSet(OpenRecord* open, std::int16_t station, void* status) {
  if (open == nullptr) return plclink::kErrBadArgument;
  return plccmd::search_connection(*open, station, static_cast<plclink::PlcStatus*>(status));
}
