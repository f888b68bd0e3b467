/*
 * Writes everything a demo installation needs; write_all runs write_program_folder, then
 * write_location_ini, then write_work_folder. Each step returns an empty Failure on success or a
 * message, and the first message stops the rest. write_program_folder copies the shipped device
 * info and tools data into the program folder, write_location_ini writes the INI in the common
 * application data folder that names the program and work folders, and write_work_folder writes
 * the work INI, each image from the work_files table, the sheet definitions and the mail files,
 * copies the compiler's error texts and saves both tasks on the chosen COM port. Written files go
 * through target, so a file of the same name in another letter case is replaced rather than
 * joined.
 */
#include "mkwork/work_folder.h"

#include <fstream>
#include <functional>
#include <string_view>
#include <system_error>

#include "csvexport/mail_data.h"
#include "mailfiles/mail_settings.h"
#include "images.h"
#include "platform/folders.h"
#include "plclink/codes.h"
#include "plclink/settings.h"
#include "plclink/task_lifecycle.h"
#include "settingsfiles/file_names.h"

namespace mkwork {

namespace fs = std::filesystem;

namespace {

using namespace settingsfiles;

// The section line of the location INI; the EXESTART and WORKFILE keys follow it.
constexpr const char* kLocationSection = "[TAVRO English]";
// The main program's tasks in the communication settings file.
constexpr const char* kMainTaskKey = "TAVRO";
constexpr const char* kAlarmTaskKey = "TAVROALM";
// Copied from the executable's folder into the work folder; if it is not found there,
// write_work_folder fails.
constexpr const char* kCompileErrorTexts = "W_ECOMPL.MSG";

Failure write_bytes(const fs::path& path, const char* data, std::size_t size) {
  // Written beside the target and renamed over it, so that a reader never
  // sees half a file.
  const fs::path temporary = path.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
    // A stream that could not be opened is already failed, so this test also catches a path that
    // cannot be created; the target then keeps its old content.
    if (!out.flush()) return "cannot write " + temporary.string();
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) return "cannot replace " + path.string() + ": " + ec.message();
  return {};
}

Failure write_file(const fs::path& path, const Bytes& bytes) {
  return write_bytes(path, bytes.data(), bytes.size());
}

Failure write_text(const fs::path& path, const std::string& text) {
  return write_bytes(path, text.data(), text.size());
}

// Where `name` is written in `folder`: over a file of that name in any
// case, as the readers find it, never beside it as a second one.
fs::path target(const fs::path& folder, std::string_view name) {
  return platform::resolve_file_ci(folder, name);
}

Failure make_folder(const fs::path& folder) {
  if (!platform::ensure_dir(folder)) return "cannot make the folder " + folder.string();
  return {};
}

// The 100 mail definitions, none executed, and mail off: the demo sends
// no mail. With the mail demo, definition 1 is executed and mail is on.
Failure write_mail_definitions(const fs::path& folder, bool mail) {
  CMailDataArray definitions;
  // Numbers 1 to kMailDefinitionCount are written; only number 1 gets the demo content, and only
  // when mail is asked for.
  for (int n = 1; n <= kMailDefinitionCount; ++n) {
    CMailData definition;
    definition.SetNumber(static_cast<std::int16_t>(n));
    if (n == 1 && mail) {
      definition.SetExecute(true);
      definition.SetComment("Demo: V20 mails the demo sheet");
      definition.SetTriggerKind(kMailTriggerEvent);
      definition.SetTriggerNo(kDemoMailTrigger);
      definition.SetAddress(0, kDemoMailTo);
      definition.SetSubject(kDemoMailSubject);
      definition.SetMessageText("V20 came on. The demo sheet's values:");
      definition.SetCellData(true);
      definition.SetSheetName("Sheet1");
      definition.SetCellArea("A1", "B2");
      definition.SetInformRelay(false);
      definition.SetInformEvent(true);
      definition.SetEventNo(kDemoMailInform);
    }
    definitions.Add(definition);
  }
  // The mail flag goes into the file together with the definitions; a code other than
  // kWriteMailDataOk becomes a message that carries the code.
  const int code = WriteMailDataFile(folder.string(), mail, definitions);
  if (code != kWriteMailDataOk) {
    return "cannot write " + std::string(kMailDataFileName) + " (" + std::to_string(code) + ")";
  }
  return {};
}

// maillinkDat.Ini: the queue and its logs in the work folder, owner-only,
// and a loopback SMTP server; no command mails are fetched.
Failure write_mail_settings(const Layout& layout) {
  mailfiles::MailSettings settings;
  settings.smtp = "127.0.0.1";
  settings.smtp_port = layout.smtp_port;
  settings.my_name = "TAVRO demo";
  settings.my_mail = "tavro@localhost";
  // A pass every second: a queued mail leaves at once.
  settings.comm_time = 0;
  settings.send_folder = (layout.work_folder / kMailQueueFolder).string();
  settings.log_folder = (layout.work_folder / kMailLogFolder).string();
  // Both folders are created, then their permissions are replaced by read, write and execute for
  // the owner only, so group and others get none.
  for (const std::string& folder : {settings.send_folder, settings.log_folder}) {
    if (Failure f = make_folder(folder); !f.empty()) return f;
    std::error_code ec;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec) return "cannot make " + folder + " owner-only: " + ec.message();
  }
  const fs::path file = target(layout.work_folder, mailfiles::kMailSettingsFileName);
  if (platform::Status status = mailfiles::WriteMailSettings(file, settings); !status.ok()) {
    return "cannot write " + file.string();
  }
  return {};
}

// The task of `key` on the COM port: the settings' defaults with its port.
Failure write_task(const char* key, int com_port) {
  // Zero-initialised and then filled by QorFileOpen; only the port kind and number are changed, so
  // any other values of an existing task are kept.
  OpenRecord record{};
  QorFileOpen(&record, key);  // the defaults when the key is new
  record.port_kind = plclink::kPortSerial;
  record.port_number = static_cast<std::int16_t>(com_port);
  const int code = QorFileWrite(&record, key);
  // Any code other than 0 fails, and the code is quoted in the message.
  if (code != 0) {
    return "cannot save the task " + std::string(key) + " in the communication settings (" +
           std::to_string(code) + ")";
  }
  return {};
}

// A table entry: the file's name and the function that builds its image; the image is built only
// when that file is written.
struct WorkFile {
  const char* name;
  std::function<Bytes()> image;
};

std::vector<WorkFile> work_files() {
  // Built once and shared; the formula lambda can use it without a capture because it is a static
  // local.
  static const formula::CommonlibDeviceNames names;
  return {
      {names::kFormulas, [] { return formula_file(names); }},
      {names::kFormulaComments, formula_comments},
      {names::kWordMessages, word_message_file},
      {names::kBitTexts, bit_text_file},
      {names::kUserFiles, user_file_file},
      {names::kUserFileComments, user_file_comments},
      {names::kRelays, relay_file},
      {names::kRelayComments, relay_comments},
      {names::kFileProcesses, file_process_file},
      {names::kFileProcessComments, file_process_comments},
      {names::kFileTriggers, file_trigger_file},
      {names::kMacros, macro_file},
      {names::kSounds, sound_file},
      {names::kWeeklyTimers, weekly_file},
      {names::kIntervalTimers, interval_file},
      {names::kEventTriggers, event_trigger_file},
      {names::kAppStarts, app_start_file},
      {names::kEtherStations, ether_file},
      {names::kModemSites, modem_file},
      {names::kStationSelection, station_selection_file},
      {names::kDataLoggers, datalogger_file},
      {names::kEventStates, event_state_file},
  };
}

std::string sheet_file_name() {
  return std::string(kDemoSheet) + names::kSheetDefinitionsExtension;
}

}  // namespace

fs::path shipped_data_folder() { return platform::executable_path().parent_path(); }

// A work INI in any letter case counts as existing settings; main refuses to go on without --force
// when this is true.
bool holds_settings(const fs::path& work_folder) {
  return platform::find_file_ci(work_folder, names::kWorkIni).has_value();
}

Failure write_location_ini(const Layout& layout) {
  const fs::path folder = platform::common_appdata_dir();
  if (Failure f = make_folder(folder); !f.empty()) return f;
  return write_text(target(folder, names::kLocationIni),
                    std::string(kLocationSection) +
                        "\r\nEXESTART=" + layout.program_folder.string() +
                        "\r\nWORKFILE=" + layout.work_folder.string() + "\r\n");
}

Failure write_program_folder(const Layout& layout) {
  if (Failure f = make_folder(layout.program_folder); !f.empty()) return f;
  const fs::path shipped = shipped_data_folder();
  std::error_code ec;
  // When the program folder is the shipped folder itself, nothing is copied; if the comparison
  // fails, equivalent returns false and the copy runs.
  if (fs::equivalent(shipped, layout.program_folder, ec)) return {};
  for (const char* name : {names::kDeviceInfo, names::kToolsData}) {
    const auto source = platform::find_file_ci(shipped, name);
    if (!source) return "the shipped " + std::string(name) + " is missing in " + shipped.string();
    fs::copy_file(*source, target(layout.program_folder, name),
                  fs::copy_options::overwrite_existing, ec);
    if (ec) return "cannot copy " + std::string(name) + ": " + ec.message();
  }
  return {};
}

Failure write_work_folder(const Layout& layout) {
  if (Failure f = make_folder(layout.work_folder); !f.empty()) return f;
  // The work INI is written first, so after a later failure the folder already counts as holding
  // settings and a second run needs --force.
  if (Failure f = write_text(target(layout.work_folder, names::kWorkIni), work_ini()); !f.empty()) {
    return f;
  }
  for (const WorkFile& file : work_files()) {
    if (Failure f = write_file(target(layout.work_folder, file.name), file.image()); !f.empty()) {
      return f;
    }
  }
  if (Failure f =
          write_file(target(layout.work_folder, sheet_file_name()), sheet_definitions_file());
      !f.empty()) {
    return f;
  }
  if (Failure f = write_mail_definitions(layout.work_folder, layout.mail); !f.empty()) return f;
  if (layout.mail) {
    if (Failure f = write_mail_settings(layout); !f.empty()) return f;
  }
  // The texts of the formula compiler's errors, as the formula editor shows them.
  if (const auto texts = platform::find_file_ci(shipped_data_folder(), kCompileErrorTexts)) {
    std::error_code ec;
    fs::copy_file(*texts, target(layout.work_folder, kCompileErrorTexts),
                  fs::copy_options::overwrite_existing, ec);
    if (ec) return "cannot copy " + std::string(kCompileErrorTexts) + ": " + ec.message();
  } else {
    return "the shipped " + std::string(kCompileErrorTexts) + " is missing in " + shipped_data_folder().string();
  }
  // Both tasks get the same COM port.
  for (const char* key : {kMainTaskKey, kAlarmTaskKey}) {
    if (Failure f = write_task(key, layout.com_port); !f.empty()) return f;
  }
  return {};
}

// The program folder is written before the location INI that names it, and both before the work
// folder.
Failure write_all(const Layout& layout) {
  if (Failure f = write_program_folder(layout); !f.empty()) return f;
  if (Failure f = write_location_ini(layout); !f.empty()) return f;
  return write_work_folder(layout);
}

std::vector<std::string> work_folder_files() {
  // The names in this list are not in the order they are written; the mail data file's name is
  // listed whether or not mail is on.
  std::vector<std::string> files = {names::kWorkIni, kCompileErrorTexts};
  for (const WorkFile& file : work_files()) files.emplace_back(file.name);
  files.push_back(sheet_file_name());
  files.emplace_back(kMailDataFileName);
  return files;
}

}  // namespace mkwork
