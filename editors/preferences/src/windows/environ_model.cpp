/*
 * Drives the preferences window. `load` reads the two INI files and opens the network and alarm
 * task records through `TaskLink`, then copies the record into `fields`. Event handlers change
 * `fields`, the folder boxes and the task records. `save_steps` copies the fields back, validates
 * them and writes the INIs to the settings file chosen for the work folder, then stores both
 * tasks. Every user action is bracketed by `begin()`/`end()`, and a `false` from `begin()` ends
 * the action at once.
 */
#include "windows/environ_model.h"

#include <algorithm>

#include "commonlib/location_ini.h"
#include "editorshared/byte_text.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/text.h"
#include "settingsfiles/file_names.h"

namespace prefedit {

namespace {

using editorshared::Answer;
using editorshared::Buttons;
using editorshared::Icon;
using editorshared::StatusColour;
using editorshared::Table;
using editorshared::trim_blanks_right;

// Network type codes, matching the indexes of the network name table.
constexpr int kSerial = 1;
constexpr int kModem = 6;
constexpr int kModem65 = 7;
constexpr int kEthernetRemote = 8;
constexpr int kVivevu = 3;

// The settings file of a work folder: one there already, in whatever case,
// else a new one under the name the main program and the fixture writer
// look for first, so that no second file of another case can take its
// place.
std::filesystem::path work_ini(const std::filesystem::path& folder) {
  return platform::resolve_file_ci(folder, settingsfiles::names::kWorkIni);
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  // The error_code overload reports false rather than throwing when either path cannot be checked,
  // such as a file that does not exist.
  return std::filesystem::equivalent(a, b, ec);
}

bool modem_type(int type) { return type == kModem || type == kModem65; }

bool same_port(const plclink::OpenRecord& a, const plclink::OpenRecord& b) {
  // Only the port number is compared, so records of different kinds on one port count as the same
  // port.
  return a.port_number == b.port_number;
}

std::string trimmed(const std::string& text) { return std::string(trim_blanks_right(text)); }

}  // namespace

NetworkLayout network_layout(int network_type, const std::array<bool, 3>& checks) {
  NetworkLayout layout;
  const bool alarm = checks[0];
  const bool reception = checks[1];
  const bool sites65 = checks[2];
  layout.alarm_button = alarm;
  // For a modem, the modem button shows mode caption 2 and is enabled only while reception is
  // checked.
  if (network_type == kModem) {
    layout.local = false;
    layout.reception = true;
    layout.modem = true;
    layout.modem_caption = 2;
    layout.modem_enabled = reception;
  } else if (network_type == kEthernetRemote) {
    layout.alarm_frame = false;
    layout.local = false;
    layout.modem = true;
    layout.modem_caption = 3;
  }
  // Example: type 6 with the 65-sites box checked shows name 7; a type outside 0..10 shows none
  // (-1).
  const int name = network_type == kModem && sites65 ? kModem65 : network_type;
  layout.network_name = name >= 0 && name < static_cast<int>(kNetworkNames) ? name : -1;
  layout.sites = network_type == kModem || (alarm && network_type != kEthernetRemote);
  layout.modem65_caption = network_type == kModem && !sites65 ? 0 : 1;
  // The 65-sites button is enabled for a modem, or when 65 sites is checked on any type but
  // Ethernet remote.
  layout.modem65_enabled = network_type != kEthernetRemote && (network_type == kModem || sites65);
  return layout;
}

HoldLabels hold_labels(int value, const std::vector<std::string>& texts) {
  HoldLabels labels;
  // Example: 30 gives the first label texts[2] + "V0 - 29F" and a shown second label texts[3] +
  // "V300 - 99F". Values of 0 or less and of 100 or more use a single label.
  if (value <= 0) {
    labels.first = texts[0];
  } else if (value >= 100) {
    labels.first = texts[1];
  } else {
    labels.first = texts[2] + "V0 - " + std::to_string(value - 1) + "F";
    labels.second = texts[3] + "V" + std::to_string(value) + "0 - 99F";
    labels.second_shown = true;
  }
  return labels;
}

std::string number_box_text(std::string_view text, bool retained_area) {
  const editorshared::WholeNumber number = editorshared::leading_number(text);
  // A value out of range or below 0 becomes 0, and the retained-area box caps it at 100, so 250
  // there becomes "100".
  int value = number.in_range ? std::max(number.value, 0) : 0;
  if (retained_area) value = std::min(value, 100);
  return std::to_string(value);
}

EnvironPlaces find_places() {
  EnvironPlaces places;
  places.ini.location_ini = commonlib::location_ini_path();
  places.location_ini_exists = std::filesystem::exists(places.ini.location_ini);
  places.ini.section = commonlib::kLocationSection;
  const std::filesystem::path install = platform::install_dir();
  places.ini.program_default = install.string();
  const std::string named = commonlib::work_folder_setting();
  std::filesystem::path work = named;
  if (named.empty()) {
    // A first start: the work folder is the user's own, never the program
    // folder (which an installed suite may not let the user write, and
    // which holds no user's data).
    work = platform::user_appdata_dir() / "TAVRO";
    places.proposed_work = work;
  }
  // With no named folder, a missing WORKFILE defaults to the proposed user folder; otherwise the
  // default is the install folder.
  places.ini.work_default = named.empty() ? work.string() : install.string();
  // The settings file is resolved in whichever folder was decided, so reading and the first write
  // use the same name.
  places.ini.tavro_ini = work_ini(work);
  return places;
}

EnvironModel::EnvironModel(editorshared::EditorSession& session, TaskLink& tasks,
                           EnvironPlaces places, std::string caption)
    : FormModel(session, std::move(caption)),
      tasks_(tasks),
      places_(std::move(places)),
      tables_(default_display_tables()) {
  // Frame captions come through the session, with the built-in table as the fallback.
  frame_captions = session.captions("Frame", kFrameCaptions);
  // Passed to the task opens; only English and Chinese set a code here.
  if (platform::iequals(session.language, "English")) language_code_ = 1;
  if (platform::iequals(session.language, "Chinese")) language_code_ = 2;
}

void EnvironModel::load() {
  begin();
  if (session().uses_ini()) apply_display_texts();
  // A non-empty proposed folder means no work folder was named, which is reported before reading.
  if (!places_.proposed_work.empty()) {
    show_status(text(Table::exclamation, msg::kNoFolder), StatusColour::red);
  }
  IniRead read = read_preferences(places_.ini);
  record_ = read.record;
  programs = read.programs;
  works = read.works;
  if (!read.unreadable.empty()) {
    // What could not be read shows its default; writing it now would
    // replace the user's text, so nothing is written until a save.
    std::string named;
    for (const UnreadableValue& value : read.unreadable) {
      if (!named.empty()) named += "; ";
      named += "[" + value.section + "] " + value.key + "=" + value.value + ": " + value.taken;
    }
    show_status(session().messages.compose_error("fncReadIniFile", 13, named),
                StatusColour::red);
  } else if (read.start_writes()) {
    // Only when every value could be read: the missing keys and Max additions are written at once
    // to the file read.
    write_files(places_.ini.tavro_ini, read.location_additions);
  }
  // Set before the tasks open, so `close` compares later edits against what was read, including
  // any defaults filled in.
  saved_ = record_;
  int opened = tasks_.open(network_, kNetworkTask, language_code_);
  // The alarm task opens only after the network task succeeded, and the first error code is the
  // one shown.
  if (opened == 0) opened = tasks_.open(alarm_, kAlarmTask, language_code_);
  network_type_ = network_.port_kind;
  show_record();
  if (opened != 0) show_status(tasks_.message(opened), StatusColour::red);
  end();
}

void EnvironModel::apply_display_texts() {
  auto replace = [this](const char* section, const char* word,
                        std::vector<std::string>& table) -> bool {
    // Entries are read only up to the section's Max and never past 1000; a missing text leaves the
    // built-in entry in place.
    const int max = session().ui_ini.whole_number(section, "Max").value_or(0);
    for (int n = 0; n < std::min(max, 1000); ++n) {
      std::optional<std::string> text = session().ui_text(section, word + std::to_string(n));
      if (!text) continue;
      if (n >= static_cast<int>(table.size())) {
        // An index beyond the table stops this table with an error status; a failure in the
        // network names also skips the buttons and hold texts.
        show_status(session().messages.compose_error("subGetDispLabel", 9, "Subscript out of range"),
                    StatusColour::red);
        return false;
      }
      table[static_cast<std::size_t>(n)] = *text;
    }
    return true;
  };
  if (!replace("QorType", "List", tables_.network_names)) return;
  const struct {
    const char* key;
    std::size_t index;
  } buttons[] = {{"Modem650", 0}, {"Modem651", 1}, {"Modem0", 2}, {"Modem1", 3}};
  for (const auto& button : buttons) {
    if (auto text = session().ui_text("Button", button.key)) tables_.mode_captions[button.index] = *text;
  }
  replace("HoldArea", "Caption", tables_.hold_texts);
}

std::string EnvironModel::named_text(const NamedText& text, const std::string& named) const {
  std::string shown =
      session().ui_text(text.section, text.key).value_or(editorshared::code_page(text.builtin));
  if (const std::size_t at = shown.find("%1"); at != std::string::npos) {
    // Only the first "%1" is replaced.
    shown.replace(at, 2, named);
  }
  return shown;
}

std::filesystem::path EnvironModel::settings_file() {
  const std::filesystem::path work = trimmed(record_.work_file);
  const std::optional<std::filesystem::path> held =
      platform::find_file_ci(work, settingsfiles::names::kWorkIni);
  // A folder without settings takes the ones shown, where the main
  // program will look for them after the change of work folder.
  if (!held) return work / settingsfiles::names::kWorkIni;
  // The file already shown here is written without asking.
  if (same_file(*held, places_.ini.tavro_ini)) return places_.ini.tavro_ini;
  // The settings of another folder were never shown here: they are
  // replaced only when the user agrees. Otherwise that file stays as it
  // is and the settings shown go back where they came from.
  const Answer answer = session().prompts.ask(
      {named_text(kWorkSettingsHeld, record_.work_file) + "\r\n" +
           named_text(kWorkSettingsKept, places_.ini.tavro_ini.string()),
       caption(), Icon::question, Buttons::yes_no});
  return answer == Answer::yes ? *held : places_.ini.tavro_ini;
}

bool EnvironModel::write_files(const std::filesystem::path& tavro_ini,
                               const std::vector<platform::profile::Value>& additions) {
  IniPlaces places = places_.ini;
  places.tavro_ini = tavro_ini;
  // The parent of the settings file is the work folder, compared with the proposed one to decide
  // whether to create it.
  const std::filesystem::path work = tavro_ini.parent_path();
  platform::Status folder = platform::ensure_config_dir(places.location_ini.parent_path());
  // Only the folder proposed because none was named is made here; a
  // folder the user typed must exist (the write names it when not).
  if (folder && !places_.proposed_work.empty() && work == places_.proposed_work) {
    folder = platform::ensure_dir(places_.proposed_work);
  }
  IniWriteFailure failure;
  platform::Result<void> written =
      folder ? write_preferences(places, record_, programs, works, additions, &failure)
             : platform::Result<void>(folder.error());
  if (written) {
    // On success this file becomes the one in force, so the next `settings_file` call recognises
    // it without asking.
    places_.ini.tavro_ini = places.tavro_ini;
    return true;
  }
  if (!folder) failure = {places.location_ini.parent_path(), folder.error()};
  show_status(session().messages.compose_error(
                  "fncUpdateIniFile",
                  platform::Error{failure.error.code,
                                  failure.file.string() + ": " + failure.error.message}),
              StatusColour::red);
  return false;
}

HoldLabels EnvironModel::holds() const {
  const editorshared::WholeNumber number = editorshared::leading_number(fields.numbers[5]);
  // Out-of-range text falls back to 0, giving the all-area label.
  return hold_labels(number.in_range ? std::clamp(number.value, 0, 100) : 0, tables_.hold_texts);
}

// Only the fields on the form are copied back; keys such as the spreadsheet options keep their
// loaded values. Text is right-trimmed and checks become 0 or 1.
void EnvironModel::take_fields() {
  record_.pc_type = static_cast<std::int16_t>(fields.pc_type);
  record_.exe_start = trimmed(fields.exe_start);
  record_.work_file = trimmed(fields.work_file);
  record_.disp_time = trimmed(fields.numbers[0]);
  record_.pclk_time = trimmed(fields.numbers[1]);
  record_.file_time = trimmed(fields.numbers[2]);
  record_.vba_time = trimmed(fields.numbers[3]);
  record_.plus_time = trimmed(fields.numbers[4]);
  record_.save_no = trimmed(fields.numbers[5]);
  record_.alarm_mode = fields.checks[0] ? 1 : 0;
  record_.rec_mode = fields.checks[1] ? 1 : 0;
  record_.modem65_mode = fields.checks[2] ? 1 : 0;
  record_.auto_reco = static_cast<std::int16_t>(fields.retry);
  record_.reco_time = static_cast<std::int16_t>(fields.retry_minutes);
}

void EnvironModel::show_record() {
  // A PC type other than 0 or 1 shows no selection (-1), which `check_input` refuses.
  fields.pc_type = record_.pc_type == 0 || record_.pc_type == 1 ? record_.pc_type : -1;
  fields.exe_start = record_.exe_start;
  fields.work_file = record_.work_file;
  fields.numbers = {record_.disp_time, record_.pclk_time, record_.file_time,
                    record_.vba_time,  record_.plus_time, record_.save_no};
  // Box 5 is normalised at once, so a stored value above 100 shows as "100".
  fields.numbers[5] = number_box_text(fields.numbers[5], true);
  fields.checks = {record_.alarm_mode == 1, record_.rec_mode == 1, record_.modem65_mode == 1};
  fields.retry = record_.auto_reco;
  fields.retry_minutes = record_.reco_time;
}

int EnvironModel::check_input() {
  auto refuse = [this](int code, std::size_t message, std::string focus) {
    show_status(text(Table::exclamation, message), StatusColour::red);
    if (!focus.empty()) request_focus(std::move(focus), true);
    return code;
  };
  // Returns a negative code for the first failed check (-1 PC type, -2 folders, -3 program, -4
  // empty number, -5 shared serial port), or 0 when all pass.
  if (fields.pc_type < 0) return refuse(-1, msg::kNoData, "cmbSystem0");
  if (trimmed(fields.exe_start).empty()) return refuse(-2, msg::kNoData, "cmbSystem2");
  if (trimmed(fields.work_file).empty()) return refuse(-2, msg::kNoData, "cmbSystem3");
  // The other programs start from other folders than this one: only a
  // full path names the same work folder for all of them.
  if (!std::filesystem::path(trimmed(fields.work_file)).is_absolute()) {
    clear_status();
    session().prompts.show(named_text(kWorkFolderNotFull, trimmed(fields.work_file)), caption(),
                           Icon::exclamation);
    request_focus("cmbSystem3", true);
    return -2;
  }
  // The program folder must hold a file named "tavro", looked up without regard to case.
  if (!platform::find_file_ci(trimmed(fields.exe_start), "tavro")) {
    return refuse(-3, msg::kNoProgram, "");
  }
  for (std::size_t i = 0; i < fields.numbers.size(); ++i) {
    if (trimmed(fields.numbers[i]).empty()) {
      return refuse(-4, msg::kNoData, "txtDB" + std::to_string(i));
    }
  }
  // Only while the alarm box is checked and both tasks name the same port: a serial port cannot be
  // shared and is refused.
  if (fields.checks[0] && same_port(alarm_, network_)) {
    if (network_type_ == kSerial) return refuse(-5, msg::kSamePort, "cmdAlarm");
    if (modem_type(network_type_)) {
      // Both tasks use the one modem line.
      alarm_ = network_;
      alarm_.port_kind = static_cast<std::int16_t>(network_type_);
    }
  }
  return 0;
}

bool EnvironModel::restart_wanted() const {
  // Only these six fields are compared, each with the values last saved.
  return record_.exe_start != saved_.exe_start || record_.work_file != saved_.work_file ||
         record_.dbl_click != saved_.dbl_click || record_.menubar != saved_.menubar ||
         record_.toolbar != saved_.toolbar || record_.sheet_change != saved_.sheet_change;
}

bool EnvironModel::save_steps() {
  take_fields();
  if (check_input() != 0) return false;
  // Computed before the write, since a successful save replaces `saved_`.
  const bool restart = restart_wanted();
  // `settings_file` may ask the user; an INI write failure returns before either task is stored.
  if (!write_files(settings_file(), {})) return false;
  // A port both tasks name has one section in the settings file: the
  // network task, the one the main program always opens, is stored last
  // so that its settings of that port are the ones kept.
  int stored = tasks_.store(alarm_, kAlarmTask);
  if (stored == 0) stored = tasks_.store(network_, kNetworkTask);
  if (stored != 0) {
    show_status(tasks_.message(stored), StatusColour::red);
    return false;
  }
  // Cleared only after both tasks are stored, so a failed store leaves the close prompt in force.
  connection_changed_ = false;
  saved_ = record_;
  // Told once the new settings are in place.
  if (restart) {
    session().prompts.show(text(Table::message_box, msg::kRestart), caption(), Icon::information);
  }
  return true;
}

bool EnvironModel::save() {
  if (!begin()) return false;
  show_status(text(Table::information, msg::kWait), StatusColour::blue);
  const bool saved = save_steps();
  if (saved) show_status(text(Table::information, msg::kSaved), StatusColour::blue);
  end();
  return saved;
}

bool EnvironModel::close() {
  if (!begin()) return false;
  show_status(text(Table::information, msg::kWait), StatusColour::blue);
  take_fields();
  bool closes = true;
  // A task edited in its dialog counts as a change even when the record itself is unchanged.
  if (connection_changed_ || record_ != saved_) {
    const Answer answer = session().prompts.ask(
        {text(Table::message_box, msg::kChanged) + "\r\n" +
             text(Table::message_box, msg::kSaveChanges),
         caption(), Icon::question, Buttons::yes_no_cancel});
    if (answer == Answer::yes) {
      // The window closes only if the save succeeds; No closes without saving.
      closes = save_steps();
    } else if (answer == Answer::cancel) {
      closes = false;
      clear_status();
    }
  } else {
    clear_status();
  }
  end();
  return closes;
}

void EnvironModel::pc_type_chosen(int item) {
  if (busy()) return;
  fields.pc_type = item;
  // VIVEVU-V cannot be used with PC type 1, so that choice is reset to 0 after the warning.
  if (item == 1 && network_type_ == kVivevu) {
    session().prompts.show(text(Table::message_box, msg::kBoardRefused), caption(),
                           Icon::critical);
    fields.pc_type = 0;
  }
  notify();
}

DialogArguments EnvironModel::network_arguments() const {
  DialogArguments arguments;
  arguments.caption = caption();
  arguments.help_file = (platform::install_dir() / "TAVRO.CHM").string();
  // Sixteen kinds, of which 0, 1, 2, 5, 7, 13 and 15 are always enabled and kind 3 only for PC
  // type 0; the help context is set for those eight.
  arguments.kinds.assign(16, 0);
  arguments.help_contexts.assign(16, 0);
  for (int kind : {0, 1, 2, 5, 7, 13, 15}) arguments.kinds[static_cast<std::size_t>(kind)] = 1;
  if (fields.pc_type == 0) arguments.kinds[3] = 1;
  for (int kind : {0, 1, 2, 3, 5, 7, 13, 15}) {
    arguments.help_contexts[static_cast<std::size_t>(kind)] = kHelpContext;
  }
  return arguments;
}

DialogArguments EnvironModel::alarm_arguments() const {
  DialogArguments arguments;
  // Frame 1's caption is appended when the frame list has it; otherwise the parentheses stay
  // empty.
  const std::string frame = frame_captions.size() > 1 ? frame_captions[1] : std::string();
  arguments.caption = caption() + " (" + frame + ")";
  arguments.help_file = (platform::install_dir() / "TAVRO.CHM").string();
  arguments.kinds.assign(14, 0);
  arguments.kinds[1] = 1;
  arguments.help_contexts.assign(14, 0);
  arguments.help_contexts[1] = kHelpContext;
  return arguments;
}

void EnvironModel::connection() {
  if (!begin()) return;
  const DialogArguments arguments = network_arguments();
  clear_status();
  platform::Result<int> result = tasks_.edit(network_, kNetworkTask, arguments);
  if (!result) {
    show_failure("cmdConnection_Click", result.error());
    end();
    return;
  }
  int answer = *result;
  // Results 1 to 3 are dialog answers; any other value is a code whose message is shown.
  if (answer >= 1 && answer <= 3) {
    network_type_ = network_.port_kind;
    if (same_port(network_, alarm_)) {
      if (network_type_ == kSerial && fields.checks[0]) {
        // A serial port shared with a checked alarm is turned into answer 2, so it is not marked
        // as a change.
        answer = 2;
        show_status(text(Table::exclamation, msg::kSamePort), StatusColour::red);
      } else if (modem_type(network_type_)) {
        // On a modem both tasks use one line, so the alarm record takes the network's settings.
        alarm_ = network_;
      }
    }
  } else {
    show_status(tasks_.message(answer), StatusColour::red);
  }
  if (answer == 1) connection_changed_ = true;
  end();
}

void EnvironModel::alarm() {
  if (!begin()) return;
  const DialogArguments arguments = alarm_arguments();
  platform::Result<int> result = tasks_.edit(alarm_, kAlarmTask, arguments);
  clear_status();
  if (!result) {
    show_failure("cmdAlarm_Click", result.error());
    end();
    return;
  }
  int answer = *result;
  if (answer >= 1 && answer <= 3) {
    if (same_port(network_, alarm_)) {
      if (network_type_ == kSerial) {
        answer = 2;
        show_status(text(Table::exclamation, msg::kSamePort), StatusColour::red);
      } else if (modem_type(network_type_)) {
        // The reverse of `connection`: the network record and type follow the alarm's modem
        // settings.
        network_ = alarm_;
        network_type_ = alarm_.port_kind;
      }
    }
  } else {
    show_status(tasks_.message(answer), StatusColour::red);
  }
  // Only answer 1 marks the connection as changed for the close prompt.
  if (answer == 1) connection_changed_ = true;
  end();
}

void EnvironModel::start_program(const char* name, std::vector<std::string> args,
                                 const char* handler) {
  platform::StartOptions options;
  // The program is started detached from this process; a failed start is reported under the
  // handler's name.
  options.detached = true;
  platform::Result<platform::Process> started =
      platform::Process::start_installed(name, args, options);
  if (started) {
    clear_status();
  } else {
    show_failure(handler, started.error());
  }
}

void EnvironModel::local() { start_program("unitreg", {"-0"}, "cmdLocal_Click"); }

bool EnvironModel::modem_program() {
  // Returns true whenever the type is Ethernet remote, whatever the start's outcome.
  if (network_type_ != kEthernetRemote) return false;
  start_program("lanevents", {}, "cmdModem_Click");
  return true;
}

bool EnvironModel::modem65_program() {
  // Only a modem without the 65-sites box starts this program.
  if (network_type_ != kModem || fields.checks[2]) return false;
  start_program("dialevents", {}, "cmdModem65_Click");
  return true;
}

void EnvironModel::folder_chosen(int box, const std::string& folder) {
  (box == 0 ? programs : works).put_first(folder);
  (box == 0 ? fields.exe_start : fields.work_file) = folder;
  notify();
}

void EnvironModel::number_left(std::size_t box) {
  // An index beyond the six boxes is ignored, and only box 5 is capped at 100.
  if (box >= fields.numbers.size()) return;
  fields.numbers[box] = number_box_text(fields.numbers[box], box == 5);
  notify();
}

}  // namespace prefedit
