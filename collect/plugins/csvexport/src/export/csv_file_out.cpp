/*
 * Runs one CSV export from a flat call. It checks that the call carries what its kind reads, loads
 * the texts, asks the SaveAsUi for a file name, has the kind's writer build the whole CSV in
 * memory, and then replaces the chosen file in one step. The texts are loaded before the dialog
 * because its filter is one of them, and the CSV is built only once a name has been chosen. The
 * reason for a failure is kept per thread in g_last_failure: export_csv clears it first and failed
 * fills it.
 */
#include "export/csv_file_out.h"

#include <array>
#include <optional>
#include <string>

#include "commonlib/location_ini.h"
#include "csvexport/csv_file_out.h"
#include "csvexport/mail_data.h"
#include "export/texts.h"
#include "platform/atomic_file.h"
#include "records/record_writers.h"
#include "work_files/work_file_writers.h"

namespace csvexport {
namespace sf = settingsfiles;
namespace {

constexpr const char* kMissingResourceText = "Can't find resource file for specified language.";
constexpr const char* kUnreadableResourceText = "Resource file cannot be read.";
constexpr const char* kDefaultExtension = "CSV";

// Indexed directly by kind, so the order must follow the kind numbers from kind::kFirst to
// kind::kLast; default_file_name checks the range before it indexes.
constexpr std::array<const char*, kind::kLast + 1> kDefaultNames = {
    "charchange.CSV",  "msgop.CSV",        "formulaop.CSV",     "filemaster.CSV",
    "appstarter.CSV",  "evfiletrig.CSV",   "trigevents.CSV",    "weektimer.CSV",
    "velmo.CSV",       "netsetup.CSV",     "macroevents.CSV",   "soundevents.CSV",
    "dialevents.CSV",  "lanevents.CSV",    "W_MAILDATA.CSV",    "W_WDLOGGER.CSV",
    "W_FTPDOWNLOAD.CSV"};

bool takes_count(short k) {
  return k == kind::kEventTriggers || k == kind::kMacros || k == kind::kSounds;
}
bool takes_general_and_list(short k) {
  return k == kind::kModemSites || k == kind::kEtherStations || k == kind::kDataLoggers;
}
bool reads_work_folder(short k) {
  return (k >= kind::kBitTexts && k <= kind::kFileProcesses) || k == kind::kRelays;
}

// True when the call hands over what its kind reads.
bool arguments_fit(const ExportCall& call) {
  // Work-folder kinds read files rather than pointers, so they pass on the kind alone. A counted
  // kind with count 0 may pass null records; for example, kind::kMacros with count 0 and no
  // records fits. The kinds with a general record and a list are checked only on records2.
  if (call.kind < kind::kFirst || call.kind > kind::kLast) return false;
  if (reads_work_folder(call.kind)) return true;
  if (takes_count(call.kind) && call.count < 0) return false;
  if (takes_general_and_list(call.kind)) return call.records2 != nullptr;
  return call.records != nullptr || (takes_count(call.kind) && call.count == 0);
}

std::unique_ptr<Texts> load_texts(std::uint32_t owner, const std::filesystem::path& folder) {
  SaveAsUi& ui = active_save_as_ui();
  // The same load is tried twice. After the first failure the user sees the missing-file message;
  // a second failure shows the unreadable-file message and gives nullptr.
  if (auto texts = Texts::load(folder)) return texts;
  ui.show_message(owner, kMissingResourceText);
  if (auto texts = Texts::load(folder)) return texts;
  ui.show_message(owner, kUnreadableResourceText);
  return nullptr;
}

template <typename Record>
const Record* as(void* records) {
  return static_cast<const Record*>(records);
}

CsvResult build_csv(const ExportCall& call, const std::filesystem::path& work,
                    const Texts& texts) {
  const int count = call.count;
  // Each kind goes to its own writer, which gets the records cast to its record type; only the
  // counted kinds get count. A nullopt result means the writer could not build the file.
  switch (call.kind) {
    case kind::kBitTexts: return export_bit_texts(work, texts);
    case kind::kWordMessages: return export_word_messages(work, texts);
    case kind::kFormulas: return export_formulas(work, texts);
    case kind::kUserFiles: return export_user_files(work, texts);
    case kind::kFileProcesses: return export_file_processes(work, texts);
    case kind::kRelays: return export_relays(work, texts);
    case kind::kFileTriggers:
      return export_file_triggers(as<sf::FileTriggerRecord>(call.records), texts);
    case kind::kEventTriggers:
      return export_event_triggers(as<sf::TriggerRecord>(call.records), count, texts);
    case kind::kWeeklyTimers:
      return export_weekly_timers(as<sf::WeeklyRecord>(call.records), texts);
    case kind::kIntervalTimers:
      return export_interval_timers(as<sf::IntervalExportRecord>(call.records), texts);
    case kind::kMacros: return export_macros(as<sf::MacroRecord>(call.records), count, texts);
    case kind::kSounds: return export_sounds(as<sf::SoundRecord>(call.records), count, texts);
    case kind::kModemSites:
      return export_modem_sites(as<sf::ModemGeneralRecord>(call.records),
                                as<sf::ModemEntryRecord>(call.records2), texts);
    case kind::kEtherStations:
      return export_ether_stations(as<sf::EtherGeneralRecord>(call.records),
                                   as<sf::EtherStationRecord>(call.records2), texts);
    case kind::kMailDefinitions:
      return export_mail_definitions(*as<CMailDataArray>(call.records), texts);
    case kind::kDataLoggers:
      return export_data_loggers(as<sf::DataLoggerGeneralRecord>(call.records),
                                 as<sf::DataLoggerUnitRecord>(call.records2), texts);
    case kind::kFtpDownloads:
      return export_ftp_downloads(as<sf::FtpDownloadRecord>(call.records), texts);
    default: return std::nullopt;
  }
}

// thread_local, so each thread's caller reads the reason for its own last export.
thread_local std::string g_last_failure;

// The failure and its reason, for the caller to show.
int failed(std::string reason) {
  g_last_failure = std::move(reason);
  return kCsvFileOutFailed;
}

}  // namespace

const std::string& last_failure() { return g_last_failure; }
void set_last_failure(std::string reason) { g_last_failure = std::move(reason); }

const char* default_file_name(short k) {
  if (k < kind::kFirst || k > kind::kLast) return nullptr;
  return kDefaultNames[static_cast<std::size_t>(k)];
}

int export_csv(const ExportCall& call, const std::filesystem::path& resource_folder) {
  // Cleared first, so a reason left by an earlier call is never reported for this one. A cancelled
  // dialog, or a failure already shown to the user, leaves it empty.
  g_last_failure.clear();
  // A kind the export does not know, or records missing for the kind, is
  // the caller's mistake: nothing to ask the user about.
  if (!arguments_fit(call)) {
    return failed("the export of kind " + std::to_string(call.kind) + " was asked without what it reads");
  }

  // Without its texts the export has said why in its own boxes.
  const auto texts = load_texts(call.owner, resource_folder);
  if (!texts) return kCsvFileOutFailed;
  const std::filesystem::path work = commonlib::work_folder_setting();

  const SaveAsRequest request{texts->get(text::kFilter), kDefaultExtension,
                              default_file_name(call.kind)};
  const auto chosen = active_save_as_ui().choose_file(call.owner, request);
  // A cancelled dialog is not a failure, and nothing is built or written. The headless SaveAsUi
  // always cancels.
  if (!chosen) return kCsvFileOutDone;

  // The whole file is built first and then put in place in one step, so a
  // missing source or a failed write leaves the user's file as it was.
  const CsvResult csv = build_csv(call, work, *texts);
  if (!csv) {
    if (reads_work_folder(call.kind)) {
      return failed("the settings files of the work folder " + (work.empty() ? "(none is set)" : work.string()) +
                    " are missing, cannot be read or are cut short");
    }
    return failed("the records handed over cannot be written as CSV");
  }
  // Either the whole new file is put in place or the old one stays as it was; on failure the
  // error's message becomes the reason.
  if (auto written = platform::atomic_file::replace(*chosen, *csv); !written) {
    return failed(written.error().message + "; the file stays as it was");
  }
  return kCsvFileOutDone;
}

}  // namespace csvexport
