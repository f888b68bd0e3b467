// The conversion steps of the settings files, as pure functions: the
// file's bytes in, what the step does with them out. Each step first
// recognises its file's layout by size (and head), so that a file that is
// already past the step is left alone and a file it does not know is
// never rewritten.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace convtool {

enum class Step {
  widen_messages,           // W_WRDMSG.PLC: records of 3834 to 3872 bytes
  mark_empty_values,        // W_USRFFL.PLC: "None" or empty values to "-1"
  widen_stations_360,       // W_PCUNIT.PLC: entries of 360 to 504 bytes
  widen_modem_entries,      // W_ZEROR.PLC: entries of 234 to 236 bytes
  message_bodies,           // W_WRDMSG.PLC: records of 3872 to 4097 entries
  grow_file_master,         // W_USRFFL.PLC to 600 entries
  grow_file_master_comments,// W_USRFFL.CMT to 600
  grow_file_events,         // W_FSRKFL.PLC to 2000
  grow_file_event_comments, // W_FSRKFL.CMT to 2000
  grow_file_triggers,       // W_FLTRIG.PLC to 2000
  grow_records,             // W_USRREC.PLC to 600
  widen_relays,             // W_RELAY.PLC: blocks of 100 to 600 records
  widen_stations_364,       // W_PCUNIT.PLC: entries of 364 to 504 bytes
};

// Which message a failed step shows: the read failure (work-copy steps
// and the empty-value mark) or the write failure (the others).
enum class FailureMessage { read, write };

struct StepInfo {
  Step step;
  const char* file;          // as messages name it; found without regard to case
  FailureMessage failure;
};

const StepInfo& step_info(Step step);

// The steps of a folder's version class, in order. Class 0 only brings a
// relay file of the 100-record layout to 600 records.
std::vector<Step> chain_for_class(int version_class);

struct StepOutcome {
  enum class Kind {
    converted,        // `bytes` holds the new file
    already_done,     // the file is past this step: leave it
    unknown_layout,   // not a layout this step reads: a failure, the file stays
  };
  Kind kind = Kind::already_done;
  std::string bytes;
};

StepOutcome apply_step(Step step, std::string_view file);
// The same, with the new file built in `storage`'s memory (what it holds
// is dropped; `file` must not lie in it). An outcome without a new file
// hands the storage back empty, so a caller that runs step after step
// passes the last outcome's bytes back and makes no new buffer once the
// largest file fitted.
StepOutcome apply_step(Step step, std::string_view file, std::string storage);

// True when a file of the stamping list (`name` as the list spells it)
// is in the current layout, so that marking it "2.8" tells the truth.
bool in_current_layout(std::string_view name, std::string_view file);

// The file with the current version written into its head: "2.8" and five
// NUL bytes at 0, or for the files that begin with "PLC" "2.8" and two
// NUL bytes at 3. A file too short for its head is returned unchanged.
std::string stamped(std::string_view name, std::string_view file);
bool has_plc_mark(std::string_view name);

// Sizes of the layouts the steps tell apart.
namespace sizes {
inline constexpr std::size_t kMessageOldestRecord = 3834;
inline constexpr std::size_t kMessageOldRecord = 3872;
inline constexpr std::size_t kMessageBody = 155720;
inline constexpr std::size_t kMessages = 100;
inline constexpr std::size_t kMessageOldestFile = 10 + kMessages * kMessageOldestRecord;  // 383,410
inline constexpr std::size_t kMessageOldFile = 10 + kMessages * kMessageOldRecord;        // 387,210
inline constexpr std::size_t kMessageFile = 12 + kMessages * kMessageBody;                // 15,572,012

inline constexpr std::size_t kStationOldestEntry = 360;
inline constexpr std::size_t kStationOldEntry = 364;
inline constexpr std::size_t kStationEntry = 504;
inline constexpr std::size_t kStations = 65;
inline constexpr std::size_t kStationOldestFile = 8 + kStations * kStationOldestEntry;    // 23,408
inline constexpr std::size_t kStationOldFile = 8 + kStations * kStationOldEntry;          // 23,668
inline constexpr std::size_t kStationFile = 8 + kStations * kStationEntry;                // 32,768

inline constexpr std::size_t kModemOldEntry = 234;
inline constexpr std::size_t kModemEntry = 236;
inline constexpr std::size_t kModemSites = 64;
inline constexpr std::size_t kModemGeneral = 38;
inline constexpr std::size_t kModemOldFile = 10 + kModemGeneral + kModemSites * kModemOldEntry;  // 15,024
inline constexpr std::size_t kModemFile = 10 + kModemGeneral + kModemSites * kModemEntry;        // 15,152

inline constexpr std::size_t kRelayRecord = 102;
inline constexpr std::size_t kRelayBlocks = 65;
inline constexpr std::size_t kRelayOldRecords = 100;
inline constexpr std::size_t kRelayRecords = 600;
inline constexpr std::size_t kRelayOldFile = 12 + kRelayBlocks * kRelayOldRecords * kRelayRecord;  // 663,012
inline constexpr std::size_t kRelayFile = 12 + kRelayBlocks * kRelayRecords * kRelayRecord;        // 3,978,012

inline constexpr std::size_t kFileMasterEntry = 24354;
}  // namespace sizes

}  // namespace convtool
