#include "app/tavro_app.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <thread>
#include <utility>

#include "app/texts.h"
#include "events/event_messages.h"
#include "bitconvert/bitconvert.h"
#include "commonlib/ftp_names.h"
#include "commonlib/library.h"
#include "commonlib/messages.h"
#include "events/informing.h"
#include "formularun/formularun.h"
#include "log/event_states.h"
#include "log/message_log.h"
#include "messagerun/messagerun.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/serial.h"
#include "platform/text.h"
#include "plclink/codes.h"
#include "plclink/record_fields.h"
#include "plclink/result_texts.h"
#include "plctools/plctools.h"
#include "settingsfiles/file_names.h"
#include "sheet/sheet_definitions.h"
#include "sheetlink/sheetlink.h"
#include "threads/tavro_thread.h"

namespace tavro {

namespace {

constexpr std::size_t kErrorTextBytes = 256;
constexpr int kProgramKeyBytes = sizeof(plclink::OpenRecord::task_name);
constexpr std::int16_t kLinkModeWideStations = 2;
constexpr std::int16_t kUnitKindNone = 0;
constexpr std::int16_t kUnitKindServer = 2;
// The server mode's unit-kind word when the data-logger list marks its
// units as not of the Ethernet type.
constexpr std::int16_t kUnitKindServerPlain = 3;
constexpr std::int16_t kLinkTypeUnsigned = plctools::kLinkTypeUnsigned;
constexpr const char* kManagerEndedText = "The communication manager has ended.";

// One Message.log line for a whole reading of a sheet, however many of its
// records were dropped for a device number outside its range: the first
// few are named.
std::string dropped_records_text(const std::string& sheet, const std::vector<std::string>& records) {
  constexpr std::size_t kNamed = 5;
  std::string text = "App LsExcelSheetRead[" + sheet + ": " + std::to_string(records.size()) +
                     " record(s) name a device number outside its range and are not collected: record";
  for (std::size_t i = 0; i < records.size() && i < kNamed; ++i) text += (i == 0 ? " " : ", ") + records[i];
  if (records.size() > kNamed) text += ", ...";
  return text + "]";
}

void set_name(char (&field)[kProgramKeyBytes], const char* name) {
  std::memset(field, 0, sizeof field);
  std::strncpy(field, name, sizeof field - 1);
}

// The command open at sheetlink, taken up by the calling thread; nullopt
// when none is open. Its book and sheet names are not needed here.
std::optional<sheetlink::SheetCommandRecord> take_up_command() {
  sheetlink::SheetCommandRecord record{};
  char book[sheetlink::kNameMax + 1] = {};
  char sheet[sheetlink::kNameMax + 1] = {};
  if (SheetGetCommand(&record, book, sheet) != sheetlink::kOk) return std::nullopt;
  return record;
}

bool is_close(const std::optional<sheetlink::SheetCommandRecord>& command) {
  return command && command->type == sheetlink::kCommandClose;
}

}  // namespace

CTavroApp::CTavroApp(platform::EventLoop& loop, Environment& env, FrameView& view, CoreCalls& core)
    : loop_(loop), env_(env), view_(view), core_(core) {
  set_name(MainTask.task_name, kMainTaskName);
  set_name(AlarmTask.task_name, kAlarmTaskName);
  link_table.assign(plctools::kLinkTableWords, 0);
  const std::uint32_t now = env_.tick();
  for (TickTimer& t : timers) {
    t.last = now;
    t.expired = 0;
  }
}

CTavroApp::~CTavroApp() {
  // No message starts a close any more, then the watch ends.
  frame_.reset();
  close_watch_.stop();
  if (main_timer_ != 0) loop_.remove_timer(main_timer_);
}

// ---------------------------------------------------------------- start-up

bool CTavroApp::InitInstance() {
  // 1. The frame: an endpoint reachable through its id, which sheetlink
  // and the task start are given. Its messages arrive on a thread of its
  // own, so that a close starts at once whatever the loop waits on.
  auto frame = FrameEndpoint::publish(
      kFrameClass, loop_, [this](const platform::IncomingMessage& m) { OnFrameArrival(m); },
      [this](const platform::IncomingMessage& m) { OnFrameMessage(m); });
  if (!frame) {
    ErrorBox("The frame window cannot be made: " + frame.error().message);
    return false;
  }
  frame_ = std::move(*frame);

  // 2. Shown with its picture while the program starts; the language of the
  // message texts is English, as the view sets it.
  settings.language = kLanguageEnglish;
  env_.set_language(settings.language);
  view_.set_caption(kFrameCaption);
  view_.show_normal();

  // 3.
  if (!SetMessageNumbers()) return false;

  // 4. One main program at a time.
  marker_ = commonlib_K_ExecChk(0, kRunningMarker);
  if (marker_ == -1) {
    WriteMessageLog(place_text("App InitInstance", msg::kAlreadyRunning, Message(msg::kAlreadyRunning)),
                    logcode::kAlreadyRunning);
    return false;
  }

  // 5.
  SheetSetMainWindow(0);
  SheetAck(0);

  // 6.
  if (!LbTavroMemAlloc()) {
    const std::string text = Message(msg::kNoMemory);
    ErrorBox(text);
    WriteMessageLog(place_text("App LbTavroMemAlloc", msg::kNoMemory, text), logcode::kNoMemory);
    return false;
  }
  RestoreEventStates(settings.save_no);

  // 7.
  commonlib_FTPConvert();

  // 8.
  if (!ReadDeviceTable()) return false;

  // 9.
  SetSheetBusy(1);

  // 10.
  if (!StartEventObjects()) return false;

  // 11.
  if (!StartLinkService()) return false;

  // 12. From now on the private messages arrive.
  SheetSetMainWindow(frame_id());

  // 13.
  if (OpenConnections() == 0) return false;

  // 14.
  started_ = 1;
  ArmMainTimer();
  view_.minimise();

  // 15.
  for (auto& announced : unit_announced) announced = 0;
  for (auto& held : alarm_held) held = 0;
  StopAllThreads = 0;
  threads_paused = 0;

  // 16. The worker, unless one thread per Ethernet connection polls.
  if (settings.ether_thread_mode == 0) {
    worker_ = std::make_unique<Worker>([this] { return WorkerStep(); });
    worker_->start();
  }

  // 17.
  StationUse.fill(1);
  return true;
}

bool CTavroApp::SetMessageNumbers() {
  const ReadResult read = read_settings(settings, MainTask, AlarmTask, work);
  if (!read.location_ini_found) {
    // Without it every file would be looked for at the root of the file
    // system: refuse, and write nothing anywhere.
    char text[1024];
    std::snprintf(text, sizeof text, kNoLocationIni, read.location_ini.c_str());
    ErrorBox(text);
    return false;
  }
  commonlib_W_vSetWorkFolder(settings.work_folder.c_str());
  if (read.refused_user_start) {
    WriteMessageLog("App SetMessageNumbers[WMUSERST=" + read.refused_user_start->substr(0, 20) +
                        " leaves the private messages; " +
                        std::to_string(sheetlink::kDefaultUserStart) + " is used]",
                    logcode::kUserStartRefused);
  }
  for (const RefusedSetting& refused : read.refused_periods) {
    WriteMessageLog("App SetMessageNumbers[" + refused.key + "=" + std::to_string(refused.written) +
                        " is below 0; the default " + std::to_string(refused.taken) + " is used]",
                    logcode::kSettingRefused);
  }
  const std::uint32_t periods[kTickTimers] = {
      settings.display_period, settings.link_period, settings.file_period, settings.macro_period,
      settings.reconnect_period, timer::kFixedPeriod, timer::kFixedPeriod, settings.link_period,
      timer::kFixedPeriod, 0, 0};
  std::lock_guard lock(shared_mutex_);
  for (int i = 0; i < kTickTimers; ++i) timers[static_cast<std::size_t>(i)].period = periods[i];
  return true;
}

bool CTavroApp::LbTavroMemAlloc() {
  int made = 0;
  try {
    for (; made < kDataAreas; ++made) {
      areas[static_cast<std::size_t>(made)].assign(kDataAreaBytes[static_cast<std::size_t>(made)], 0);
    }
  } catch (const std::bad_alloc&) {
    while (made > 0) {
      --made;
      areas[static_cast<std::size_t>(made)] = {};
    }
    return false;
  }
  BindSheetTables();
  return true;
}

void CTavroApp::BindSheetTables() {
  sheet.word_items = table<SheetItem>(area::kWordItems);
  sheet.bit_items = table<SheetItem>(area::kBitItems);
  sheet.other_items = table<SheetItem>(area::kOtherItems);
  sheet.cells = table<ItemCell>(area::kItemCells);
  sheet.files = table<SheetFileDefinition>(area::kSheetFiles);
  sheet.counts = {};
  sheet.sections = {};
  sheet.sections.base.fill(-1);
}

void CTavroApp::FreeDataAreas() {
  sheet = {};
  for (int i = kDataAreas - 1; i >= 0; --i) areas[static_cast<std::size_t>(i)] = {};
}

bool CTavroApp::ReadDeviceTable() {
  DeviceTable table = read_device_table(settings.program_folder);
  if (table.error != DeviceTableError::none) {
    // A word without its code or highest number is as unusable as none.
    ErrorBox(Message(msg::kNoDeviceTable));
    return false;
  }
  DeviceNameTable = std::move(table.names);
  return true;
}

bool CTavroApp::StartEventObjects() {
  // The event objects read their settings files, in this order; the first
  // that fails ends the start.
  if (!cFile.FILEbInitRead()) return false;
  if (!cMacro.MACRObInit()) return false;
  if (!cTimer.TIMERbInitRead()) return false;
  if (cTrigger.ReadTriggers() != 0) return false;
  if (cSound.ReadSounds() != 0) return false;
  if (cModem.InitModemCall() != 0) return false;
  if (!cAppStart.InitAppStart()) return false;

  // The converters: a library without its settings file is simply not
  // used; any other failure stops the start.
  const std::int16_t formulas = FormulaInit();
  if (formulas != 0 && formulas != FORMULA_NOT_INSTALLED) {
    ErrorBox(Message(msg::kFormulasFailed));
    return false;
  }
  const std::int16_t messages = WordMsgInit();
  if (messages != 0 && messages != WORDMSG_NOT_INSTALLED) {
    ErrorBox(Message(msg::kWordMessagesFailed));
    return false;
  }

  if (!cMail.MailDataRead()) return false;
  // The spreadsheet side leaves the cell data of mails in the exchange folder.
  if (mail_enabled != 0 && !cMail.PrepareCellDataFolder()) {
    WriteMessageLog(place_text("CEMailProc MailDataRead", 0, cMail.CellDataFolder().string()), logcode::kEventRead);
  }
  return true;
}

std::string CTavroApp::LinkAdviseData() {
  // A new number each time, so that the linked cell recalculates.
  return std::to_string(std::rand());
}

bool CTavroApp::StartLinkService() {
  platform::LinkCallbacks callbacks;
  callbacks.connect = [](std::string_view service, std::string_view topic) {
    return platform::iequals(service, sheetlink::kLinkService) &&
           platform::iequals(topic, sheetlink::kLinkTopic);
  };
  callbacks.advise_start = [](std::string_view topic, std::string_view item, std::uint32_t format) {
    return platform::iequals(topic, sheetlink::kLinkTopic) && platform::iequals(item, sheetlink::kLinkItem) &&
           format == platform::kLinkFormatText;
  };
  callbacks.request = [this](std::string_view topic, std::string_view,
                             std::uint32_t format) -> std::optional<std::string> {
    if (!platform::iequals(topic, sheetlink::kLinkTopic) || format != platform::kLinkFormatText) {
      return std::nullopt;
    }
    return LinkAdviseData();
  };
  auto server = platform::LinkServer::start(sheetlink::kLinkService, loop_, std::move(callbacks));
  if (!server) {
    const std::string text = Message(msg::kLinkServiceFailed);
    ErrorBox(text);
    WriteMessageLog(place_text("App InitInstance", msg::kLinkServiceFailed, text), logcode::kLinkService);
    return false;
  }
  link_server_ = std::move(*server);
  return true;
}

// ------------------------------------------------------------ connections

int CTavroApp::OpenConnections() {
  const int kind = MainTask.port_kind;
  // 1. In the Ethernet-thread mode the polling threads start no step while
  // the connections open.
  std::unique_lock<std::timed_mutex> gate(alarm_start_gate, std::defer_lock);
  if (settings.ether_thread_mode != 0) gate.lock();

  // 2.
  for (auto& state : work.station_state) state = plctools::kStationSilent;
  work.own_station = 1;

  // 3.
  if (ReadPcUnit(kind == plclink::kPortModem ? 1 : 0) != 0) return 0;

  // 4.
  if (board_port(kind) && StationEnable[0] != 0) {
    ErrorBox(Message(msg::kBoardStationZero1) + "\n" + Message(msg::kBoardStationZero2));
    return 0;
  }

  // 5.
  SheetShowMessage(sheetlink::kShowTextOnly, Message(msg::kConnecting).c_str());
  QorSetLanguage(&MainTask, settings.language);

  std::string error;
  const bool ok = OpenMainConnection(error) && OpenAlarmConnection(error);

  // 9.
  SheetShowMessage(sheetlink::kShowClose, nullptr);
  if (!ok && !error.empty()) ErrorBox(error);
  return ok ? 1 : 0;
}

bool CTavroApp::OpenMainConnection(std::string& error) {
  auto failed = [&](int code) {
    error = ConnectionErrorText(code) + PortText(MainTask);
    return false;
  };
  auto link_part = [&] {
    CheckStations(1);
    if (PlcReadLinkArea(&work, link_table.data(), &MainTask,
                        static_cast<std::int16_t>(work.own_station - 1)) != 0) {
      link_area_failed_ = true;
      CheckStations(0);
    }
    return true;
  };
  switch (MainTask.port_kind) {
    case plclink::kPortSerial:
    case plclink::kPortUsb:
    case plclink::kPortEthernet: {
      if (ReadRelaySettings(0) != 0) return false;
      const int code = OpenMainTask();
      if (code != 0) return failed(code);
      return link_part();
    }
    case plclink::kPortBoardH:
    case plclink::kPortBoardP: {
      const int code = OpenMainTask();
      if (code != 0) return failed(code);
      return link_part();
    }
    case plclink::kPortModem: {
      const int code = OpenMainTask();
      if (code != 0) return failed(code);
      return true;
    }
    case plclink::kPortEthernet17:
      MainTask.unit_kind = settings.server_mode != 0 ? kUnitKindServer : settings.ether_unit;
      PlcEtherInit();
      if (ReadRelaySettings(0) != 0) return false;
      main_open = 1;
      // The reader has shown its own box.
      if (settings.server_mode != 0 ? LbDataloggerInitRead() == 0 : LbEtherNetInitRead() == 0) return false;
      if (settings.server_mode != 0) {
        const auto& general = datalogger_list->general;
        if (general.reception == 1 || general.informing == 1) settings.alarm_mode = 1;
        if (general.flag == 0) MainTask.unit_kind = kUnitKindServerPlain;
      } else if (ether_list->general.reception == 1 || ether_list->general.informing == 1) {
        settings.alarm_mode = 1;
      }
      return true;
    default:
      return true;
  }
}

bool CTavroApp::MainTaskOnPort() const {
  switch (MainTask.port_kind) {
    case plclink::kPortSerial:
    case plclink::kPortUsb:
    case plclink::kPortEthernet:
    case plclink::kPortBoardH:
    case plclink::kPortBoardP:
    case plclink::kPortModem:
      return true;
    default:
      return false;
  }
}

int CTavroApp::OpenMainTask() {
  const std::uint32_t window = frame_id();
  int code = 0;
  switch (MainTask.port_kind) {
    case plclink::kPortEthernet:
      MainTask.unit_kind = MainTask.ip_auto == 1 ? kUnitKindNone : settings.ether_unit;
      code = PlcOpenEther(window, &work, &MainTask, StationEnable.data());
      if (code != 0) return code;
      main_open = 1;
      MainTask.link_mode = kLinkModeWideStations;
      return 0;
    case plclink::kPortSerial:
    case plclink::kPortUsb:
      MainTask.unit_kind = kUnitKindNone;
      code = PlcOpen(window, &work, &MainTask);
      if (code != 0) return code;
      main_open = 1;
      MainTask.link_mode = kLinkModeWideStations;
      return 0;
    case plclink::kPortBoardH:
    case plclink::kPortBoardP:
      MainTask.unit_kind = kUnitKindNone;
      code = PlcOpen(window, &work, &MainTask);
      if (code != 0) return code;
      main_open = 1;
      return PlcStartLink(&MainTask);
    case plclink::kPortModem:
      MainTask.unit_kind = kUnitKindNone;
      code = PlcOpen(window, &work, &MainTask);
      if (code != 0) return code;
      main_open = 1;
      if (settings.modem65 != 0) core_.watch_modem_line(&MainTask);
      return 0;
    default:
      return 0;
  }
}

void CTavroApp::ReopenWhenManagerGone() {
  if (!MainTaskOnPort() || closing()) return;
  if (main_reopen_wanted_ == 0) {
    if (main_open == 0 || core_.manager_running(&MainTask)) return;
    // The manager ended (it was killed, or failed): the task went with it,
    // and every exchange would fail until it is opened again, which starts
    // a new manager.
    char text[kErrorTextBytes] = {};
    QorGetErrMsg(plclink::kErrManagerGone, text);
    // Without the message files the text is still what happened.
    if (text[0] == '\0') std::snprintf(text, sizeof text, "%s", kManagerEndedText);
    SheetShowError(sheetlink::kShowTextOnly, text);
    WriteMessageLog(place_text("App ReopenMainTask", plclink::kErrManagerGone, text), logcode::kMainTaskReopened);
    main_reopen_wanted_ = 1;
  }
  HoldWorker();
  // What the task of the manager that has gone left behind is forgotten.
  if (MainTask.port_kind == plclink::kPortEthernet) {
    PlcCloseEther(&MainTask, StationEnable.data());
  } else {
    PlcClose(&MainTask);
  }
  main_open = 0;
  SheetShowMessage(sheetlink::kShowTextOnly, Message(msg::kConnecting).c_str());
  const int code = OpenMainTask();
  SheetShowMessage(sheetlink::kShowClose, nullptr);
  if (code == 0) {
    main_reopen_wanted_ = 0;
  } else {
    // Tried again at the next station check.
    const std::string text = ConnectionErrorText(code);
    SheetShowError(sheetlink::kShowTextOnly, text.c_str());
    WriteMessageLog(place_text("App ReopenMainTask", code, text), logcode::kMainTaskReopened);
  }
  ReleaseWorker();
}

bool CTavroApp::OpenAlarmConnection(std::string& error) {
  if (settings.alarm_mode != 1) return true;
  QorSetLanguage(&AlarmTask, settings.language);
  switch (AlarmTask.port_kind) {
    case plclink::kPortModem: {
      // The alarm task's own record carries its unit-kind word.
      AlarmTask.unit_kind = kUnitKindNone;
      const int code = PlcOpen(frame_id(), &work, &AlarmTask);
      if (code != 0) {
        error = ConnectionErrorText(code) + PortText(AlarmTask);
        return false;
      }
      alarm_open = 1;
      return true;
    }
    case plclink::kPortEthernetServer:
    {
      AlarmTask.unit_kind = settings.ether_unit;
      // The reception mode comes from the receive ports and switches of the
      // Ethernet or data-logger list. Without those lists, or with nothing
      // switched on, nothing opens.
      alarm_reception_mode = reception_mode::kOff;
      if (settings.server_mode != 0 && datalogger_list) {
        const auto& general = datalogger_list->general;
        alarm_reception_mode = alarm_reception_mode_of(general.list_count, general.reception, general.informing);
      } else if (settings.server_mode == 0 && ether_list) {
        const auto& general = ether_list->general;
        alarm_reception_mode =
            alarm_reception_mode_of(general.receive_port_count, general.reception, general.informing);
      }
      if (alarm_reception_mode == reception_mode::kOff) return true;
      const int code = alarm.OpenAlarmSlots();
      if (code != 0) {
        error = ConnectionErrorText(code);
        return false;
      }
      alarm_open = 1;
      return true;
    }
    default:
      return true;
  }
}

// Which port a task is on and where it leads, so that a failed open says
// what to look at; empty for tasks that are not on a port device.
std::string CTavroApp::PortText(const plclink::OpenRecord& task) {
  if (plclink::is_com_port(task.port_kind)) return "\n" + platform::describe_com_port(task.port_number);
  if (task.port_kind == plclink::kPortUsb) return "\n" + platform::describe_usb_port();
  return {};
}

std::string CTavroApp::ConnectionErrorText(int code) const {
  char text[kErrorTextBytes] = {};
  QorGetErrMsg(code, text);
  // A code without a text in the message files is still a failure to show.
  if (text[0] == '\0') return "The PLC connection cannot be opened (" + std::to_string(code) + ").";
  return text;
}

// ----------------------------------------------------------------- shutdown

namespace {

// Runs `work` on a thread of its own and waits for it at most `wait_ms`:
// true when it ended in time. A work that did not is left to run to the
// end of the process, past the application's end: it holds all it uses.
bool run_bounded(std::function<void()> work, std::uint32_t wait_ms) {
  struct Done {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
  };
  auto done = std::make_shared<Done>();
  std::thread thread;
  try {
    thread = std::thread([done, work = std::move(work)] {
      work();
      {
        std::lock_guard lock(done->mutex);
        done->done = true;
      }
      done->changed.notify_all();
    });
  } catch (const std::system_error&) {
    return false;
  }
  std::unique_lock lock(done->mutex);
  if (!done->changed.wait_for(lock, std::chrono::milliseconds(wait_ms), [&] { return done->done; })) {
    lock.unlock();
    thread.detach();
    return false;
  }
  lock.unlock();
  thread.join();
  return true;
}

}  // namespace

std::chrono::steady_clock::time_point CTavroApp::CloseDeadline() {
  using clock = std::chrono::steady_clock;
  const clock::rep wanted =
      (clock::now() + std::chrono::milliseconds(close_bound_ms)).time_since_epoch().count();
  clock::rep set = 0;
  // The first to ask for the close sets its end.
  close_deadline_.compare_exchange_strong(set, wanted);
  return clock::time_point(clock::duration(close_deadline_.load()));
}

std::uint32_t CTavroApp::CloseTimeLeft() const {
  using clock = std::chrono::steady_clock;
  const clock::rep deadline = close_deadline_.load();
  if (deadline == 0) return close_bound_ms;
  const auto left = clock::time_point(clock::duration(deadline)) - clock::now();
  if (left <= clock::duration::zero()) return 0;
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count());
}

void CTavroApp::SaveEventStatesForClose() {
  std::lock_guard lock(event_save_mutex_);
  if (events_saved_ || started_.load() == 0) return;
  event_save_failure_ = WriteEventStates();
  events_saved_ = true;
}

void CTavroApp::StartCloseWatch() {
  if (close_watch_started_.exchange(true)) return;
  const auto at = CloseDeadline() + std::chrono::milliseconds(kCloseWatchGraceMs);
  // Without the watch the close ends as the loop gets to it.
  close_watch_.start(at, {.last_words = [this] { return LastWordsOfClose(); },
                          .end_now = [this](int code) { env_.end_now(code); }});
}

CloseWatch::LastWords CTavroApp::LastWordsOfClose() {
  // The loop still waits on a PLC that does not answer: the managers close
  // the tasks of a program that has ended.
  SaveEventStatesForClose();
  std::string why;
  {
    std::lock_guard saving(event_save_mutex_);
    why = event_save_failure_;
  }
  CloseWatch::LastWords words{settings.work_folder, {}};
  if (!why.empty()) {
    words.lines.push_back({place_text("App SaveEventStates", msg::kEventStatesNotSaved,
                                      Message(msg::kEventStatesNotSaved) + " " + why),
                           logcode::kEventStatesNotSaved});
  }
  words.lines.push_back({place_text("App Close", msg::kTimedOut, Message(msg::kTimedOut)), logcode::kTimedOut});
  return words;
}

void CTavroApp::LetCloseWatchOutlive() {
  // What is left to save has been saved by now.
  close_watch_.let_go(
      {settings.work_folder, {{place_text("App Close", msg::kTimedOut, Message(msg::kTimedOut)), logcode::kTimedOut}}});
}

std::vector<ConnectionToClose> CTavroApp::TakeConnectionsToClose() {
  std::vector<ConnectionToClose> connections;
  if (main_open != 0) {
    const int kind = MainTask.port_kind;
    if (kind == plclink::kPortEthernet) {
      connections.push_back({.record = MainTask, .ether = true, .station_enable = StationEnable});
    } else if (ethernet_unit_port(kind)) {
      // In the Ethernet-thread mode each thread closes its own unit.
      if (settings.ether_thread_mode == 0) {
        for (const plclink::OpenRecord& record : ether.TakeUnitsToClose()) connections.push_back({.record = record});
      }
    } else {
      connections.push_back({.record = MainTask});
    }
    main_open = 0;
  }
  if (alarm_open != 0) {
    if (alarm_reception_mode != 0) {
      for (const plclink::OpenRecord& record : alarm.TakeSlotsToClose()) connections.push_back({.record = record});
    } else {
      connections.push_back({.record = AlarmTask});
    }
    alarm_open = 0;
  }
  return connections;
}

void CTavroApp::OnClose() {
  if (close_started_) return;
  if (in_pass_) {
    // Asked for between two exchanges of a pass: the pass ends first.
    closing_ = true;
    loop_.add_single_shot(kMainTimerMs, [this] { OnClose(); });
    return;
  }
  close_started_ = true;
  closing_ = true;
  CloseDeadline();
  // What the spreadsheet side switched is kept first, whatever the PLCs do.
  SaveEventStatesForClose();
  {
    std::lock_guard lock(event_save_mutex_);
    if (!event_save_failure_.empty()) ReportEventStatesNotSaved(event_save_failure_);
    event_save_failure_.clear();
  }
  // No exchange starts from now on; those in progress are waited for
  // together, within the close's bound, never one after the other.
  if (worker_) worker_->request_stop();
  StopAllThreads = 1;
  for (auto& thread : EtherThreadList) thread->Stop();
  bool quiet = !worker_ || worker_->stop(CloseTimeLeft());
  if (quiet) {
    StopThreads(CloseTimeLeft());
    quiet = !left_behind_;
  }
  if (quiet) {
    // A close that outlasts the time left runs on to the end of the
    // process, on records of its own: the program's state is settled here.
    quiet = run_bounded([connections = TakeConnectionsToClose()]() mutable { close_connections(connections); },
                        CloseTimeLeft());
  }
  if (!quiet) {
    // The managers close the tasks of a program that has ended.
    left_behind_ = true;
    LogTimeOut("App OnClose");
  }
  stop_loop = 1;
  if (main_timer_ != 0) {
    loop_.remove_timer(main_timer_);
    main_timer_ = 0;
  }
  loop_.quit(0);
}

int CTavroApp::ExitInstance() {
  const bool held_marker = marker_ != -1;
  if (held_marker) {
    // 1. A start that failed before its end never overwrites the file; a
    // close has saved it first.
    bool saved = false;
    {
      std::lock_guard lock(event_save_mutex_);
      saved = events_saved_;
    }
    if (started_ != 0 && !saved) SaveEventStates();
    // 2.
    SheetSetMainWindow(0);
    SheetAck(0);
    SheetShowMessage(sheetlink::kShowClose, nullptr);
    SheetShowModemMessage(sheetlink::kShowClose, nullptr);
    SheetShowError(sheetlink::kShowClose, nullptr);
    UnregisterMessageWindows();
    // 3.
    link_server_.reset();
    // 4. The polling threads end before the tables and lists they read go;
    // a thread left in an exchange keeps them to the end of the process.
    cTimer.FreeTimerTables();
    StopThreads(CloseTimeLeft());
    if (!left_behind_) {
      FreeDataAreas();
      ether_list.reset();
      datalogger_list.reset();
      server_units.reset();
    }
    // 5.
    commonlib_K_CloseExecMarker(marker_);
    marker_ = -1;
  }
  // 6.
  StopThreads(CloseTimeLeft());
  // 7. A running worker step is let finish, for a bounded time.
  if (worker_) {
    worker_->reset_run();
    if (!worker_->stop(std::min(kWorkerEndWaitMs, CloseTimeLeft()))) {
      left_behind_ = true;
      WriteMessageLog(place_text("App ExitInstance", msg::kWorkerDidNotFinish, Message(msg::kWorkerDidNotFinish)),
                      logcode::kWorkerDidNotFinish);
      // The step still runs: leave the thread to the end of the process
      // rather than wait for it without limit.
      static_cast<void>(worker_.release());
    }
    worker_.reset();
  }
  // 8. Only the program that ran: a second start that ends must not take
  // the port away from the one that runs.
  if (held_marker) SheetSetComPort(sheetlink::kComPortNone);
  frame_.reset();
  return 0;
}

// -------------------------------------------------------------- messages

std::int32_t CTavroApp::OnFrameMessage(const platform::IncomingMessage& m) {
  if (m.message == platform::kMsgClose) {
    if (!view_.close_window()) RequestClose();
    return 0;
  }
  const std::int64_t offset = static_cast<std::int64_t>(m.message) - settings.message_base;
  switch (offset) {
    case sheetlink::kBatchRequest:
      flags.batch = 1;
      flags.batch_count = static_cast<std::int32_t>(m.wparam & 0xFFFF);
      break;
    case sheetlink::kSingleRequest: flags.single = 1; break;
    case sheetlink::kCommand: flags.command = 1; break;
    case sheetlink::kDisplayTaken: flags.display_taken = 1; break;
    case sheetlink::kFileDone: flags.file_done = 1; break;
    case sheetlink::kMacroDone: flags.macro_done = 1; break;
    case sheetlink::kCollectStart: {
      std::lock_guard lock(shared_mutex_);
      flags.collect = 1;
      flags.stop_pending = 0;
      break;
    }
    case sheetlink::kCollectStop: {
      {
        std::lock_guard lock(shared_mutex_);
        flags.collect = 0;
      }
      // A stop is wound down at once.
      if (worker_) worker_->wake();
      break;
    }
    case sheetlink::kCyclicCommand: flags.cyclic = 1; break;
    case sheetlink::kStationCheck: flags.station_check = 1; break;
    case sheetlink::kMailReset: flags.mail_reset = 1; break;
    default: break;
  }
  return 0;
}

// ------------------------------------------------------------- main loop

void CTavroApp::ArmMainTimer() {
  main_timer_ = loop_.add_single_shot(kMainTimerMs, [this] { OnMainTimer(); });
}

void CTavroApp::OnMainTimer() {
  main_timer_ = 0;
  if (stop_loop != 0) return;
  OnMainTick();
  // The 50 ms count from the end of one pass to the start of the next.
  if (stop_loop == 0 && main_timer_ == 0) ArmMainTimer();
}

void CTavroApp::OnMainTick() {
  // Never a pass inside another: what the loop dispatches while a pass
  // waits on an exchange only notes what came in.
  if (stop_loop != 0 || in_pass_) return;
  struct InPass {
    bool& flag;
    explicit InPass(bool& f) : flag(f) { flag = true; }
    ~InPass() { flag = false; }
  } in_pass(in_pass_);
  // A worker step that waits on a silent PLC holds the jobs of this pass
  // back, not the loop: a close and the end of the program get through.
  if (!TryHoldWorker()) {
    ServeCloseWithoutWorker();
    return;
  }
  const int served = ServeMessageFlags();
  if (served == 0) return;
  commands.StopHandOverStep();
  UpdateTickTimers();
  DispatchJobs();
  ReleaseWorker();
  mail_manager.Step();
  if (mail_enabled != 0 && operating != 0 && !closing()) received_mails.PickUpReceivedMails();
}

bool CTavroApp::CloseAsked() {
  if (closing()) return true;
  if (!in_pass_ || !loop_.is_loop_thread()) return false;
  // What came in during the exchanges so far: the frame only notes it.
  loop_.dispatch(0);
  // A close command is served at the start of the next pass; refused there,
  // it lets the exchanges go on. Nothing is taken up here: this may be the
  // middle of serving another exchange, whose answer must stay its own.
  if (flags.command != 0 && close_command_waits_.load()) closing_ = true;
  return closing();
}

void CTavroApp::RequestClose() {
  NoteCloseRequest();
  loop_.post([this] { OnClose(); });
}

void CTavroApp::NoteCloseRequest() {
  closing_ = true;
  CloseDeadline();
  SaveEventStatesForClose();
  StartCloseWatch();
}

void CTavroApp::OnFrameArrival(const platform::IncomingMessage& m) {
  if (m.message == platform::kMsgClose) {
    NoteCloseRequest();
    return;
  }
  // Commands are served once the program has started.
  if (started_.load() == 0) return;
  if (static_cast<std::int64_t>(m.message) - settings.message_base != sheetlink::kCommand) return;
  // Taken up here, on the frame's thread, only to see whether it is a
  // close; the pass that serves it takes it up again. A close that asks the
  // user first starts once it is answered; one during a close is served by
  // the close under way.
  if (!is_close(take_up_command())) return;
  close_command_waits_ = true;
  if (!closing() && (operating.load() == 0 || !env_.asks_questions())) NoteCloseRequest();
}

void CTavroApp::CloseRefused() {
  if (!close_started_) closing_ = false;
}

void CTavroApp::CloseCommandGivenUp() {
  // A close already under way goes on as a signal's would; one that waited
  // for the user's answer is dropped, and the exchanges go on.
  if (close_watch_started_.load()) {
    RequestClose();
  } else {
    CloseRefused();
  }
}

void CTavroApp::ServeCloseWithoutWorker() {
  if (flags.command == 0 || !close_command_waits_.exchange(false)) return;
  const std::optional<sheetlink::SheetCommandRecord> command = take_up_command();
  if (!is_close(command)) {
    // Another command came since: it waits for the pass that holds the
    // worker, which takes it up again.
    CloseCommandGivenUp();
    return;
  }
  flags.command = 0;
  const std::int16_t result = commands.LsExcelSendCommand(*command);
  if (!commands.answered()) SheetAck(result);
}

void CTavroApp::HoldWorker() {
  if (worker_) worker_->hold();
}

bool CTavroApp::TryHoldWorker() {
  return !worker_ || worker_->try_hold(kPassHoldMs);
}

void CTavroApp::ReleaseWorker() {
  if (worker_) worker_->release();
}

int CTavroApp::ServeMessageFlags() {
  HoldWorker();
  if (commands.answer_held()) {
    ReleaseWorker();
    return 1;
  }
  // A close taken in between two exchanges goes before anything else.
  const bool close_waits = flags.command != 0 && close_command_waits_.load();
  if (flags.single != 0 && !close_waits) {
    flags.single = 0;
    requests.ServeRequests(false, 0);
    SheetAck(0);
  } else if (flags.batch != 0 && !close_waits) {
    flags.batch = 0;
    requests.ServeRequests(true, flags.batch_count);
    SheetAck(0);
  } else if (flags.command != 0) {
    flags.command = 0;
    close_command_waits_ = false;
    // Taken up now, whatever was seen of it before: a command whose asker
    // gave up may have made way for a newer one, which is the one to serve.
    const std::optional<sheetlink::SheetCommandRecord> command = take_up_command();
    const std::int16_t result = command ? commands.LsExcelSendCommand(*command) : std::int16_t{-1};
    if (close_waits && !is_close(command)) CloseCommandGivenUp();
    // A close that ran has answered itself, and the worker stays held.
    if (is_close(command) && result == 0) return 0;
    // A message left from a command whose asker gave up is answered too:
    // the answer closes nothing, and the next one is for what comes next.
    if (!command || !commands.answered()) SheetAck(result);
  } else if (flags.display_taken != 0) {
    flags.display_taken = 0;
    channels[kDisplayChannel].clear();
    SheetAck(0);
  } else if (flags.file_done != 0) {
    flags.file_done = 0;
    channels[kFileChannel].clear();
    cFile.ClearSheetFileEvents(sheet.file_definitions());
    SheetAck(0);
  } else if (flags.macro_done != 0) {
    flags.macro_done = 0;
    channels[kMacroChannel].clear();
    cMacro.MacrosDone();
    SheetAck(0);
  } else if (flags.cyclic != 0) {
    flags.cyclic = 0;
    cTimer.ApplyCyclicCommand();
    SheetAck(0);
  } else if (flags.station_check != 0) {
    flags.station_check = 0;
    CheckStations(0);
    SheetAck(0);
  } else if (flags.mail_reset != 0) {
    flags.mail_reset = 0;
    channels[kMailChannel].clear();
    cMail.ChangeStates(mail_state::kTriggered, mail_state::kToSend);
    SheetAck(0);
  }
  ReleaseWorker();
  return 1;
}

void CTavroApp::UpdateTickTimers() {
  const std::uint32_t now = env_.tick();
  bool collect_due = false;
  {
    std::lock_guard lock(shared_mutex_);
    update_tick_timers(timers, now);
    collect_due = timers[timer::kCollect].expired != 0;
  }
  // The worker sleeps until the collection is due.
  if (collect_due && worker_) worker_->wake();
}

namespace {
bool take(TickTimer& t) {
  if (t.expired == 0) return false;
  t.expired = 0;
  return true;
}
}  // namespace

bool CTavroApp::TakeTimer(int index) {
  if (index < 0 || index >= static_cast<int>(timers.size())) return false;
  std::lock_guard lock(shared_mutex_);
  return take(timers[static_cast<std::size_t>(index)]);
}

void CTavroApp::DispatchJobs() {
  const int kind = MainTask.port_kind;
  const bool ether_threads = settings.ether_thread_mode != 0;
  HoldWorker();
  std::unique_lock lock(shared_mutex_);
  const bool kick = take(timers[timer::kLinkKick]);
  const bool events = take(timers[timer::kEvents]);
  const bool link_area = !ether_threads && take(timers[timer::kLinkArea]);
  const bool files = take(timers[timer::kFiles]);
  const bool macros = take(timers[timer::kMacros]);
  const bool app_start = take(timers[timer::kAppStart]);
  const bool ethernet = ethernet_unit_port(kind) && take(timers[timer::kEthernet]);
  const bool mail = take(timers[timer::kMail]);
  const bool reconnect = !(ether_threads && kind == plclink::kPortEthernet17) &&
                         take(timers[timer::kReconnect]);
  const std::int16_t collect = flags.collect;
  // The main loop's own collection in the Ethernet-thread mode, while no
  // polling thread runs and no alarm caller is kept; the alarm reception
  // takes the collection timer for its kept callers itself.
  const bool main_collects = EtherThreadList.empty() && accepted_count.load() <= 0;
  const bool collect_job =
      ether_threads && main_collects && (take(timers[timer::kCollect]) || collect == 0);
  lock.unlock();

  // 2. Link kick; a stop report goes out with an advise of its own.
  if (kick && operating != 0 && collect == 1) KickLinkChannels();
  if (stop_to_announce_.exchange(0) != 0) PostAdvise();
  // Each job that may talk to a PLC first looks whether a close has been
  // asked for meanwhile: then what is left of the pass is abandoned.
  const auto go_on = [this] { return !CloseAsked(); };
  // 3. Sounds, weekly and interval timers, the modem.
  if (events && go_on()) {
    cSound.CheckSounds();
    cTimer.CheckTimers();
    if (connected_site != -1) {
      bool any_answers = false;
      for (auto state : work.station_state) any_answers = any_answers || state == plctools::kStationAnswers;
      if (!any_answers) connected_site = -2;
    }
    cModem.ModemCallStep();
    StartCallPassFlags();
  }
  // 4. The link area, then the event start-up triggers. Nothing is read
  // while the main link is down (no port, no modem site connected, no
  // Ethernet unit connected or caller accepted): the read could only fail,
  // and would put an error on the sheet every tick.
  if (link_area && IsMainLinkReady() == 1 && MainTask.task_number != 0 && go_on()) {
    const int code = PlcReadLinkArea(&work, link_table.data(), &MainTask,
                                     static_cast<std::int16_t>(work.own_station - 1));
    if (code != 0) {
      char text[COMMONLIB_NETERR_TEXT_SIZE] = {};
      if (commonlib_K_neterr(work.node, work.command, static_cast<std::int16_t>(code), settings.language,
                             text) != 0) {
        SheetShowError(sheetlink::kShowTextOnly, text);
      }
      link_area_failed_ = true;
      if (go_on()) CheckStations(0);
    } else {
      // The line answers again. The stations found silent while it did not
      // are probed once more: a station that came back while the link area
      // was being read would otherwise stay silent, and uncollected, until
      // a station check is asked for.
      if (std::exchange(link_area_failed_, false) && go_on()) CheckStations(0);
      cTrigger.CheckTriggers();
    }
  }
  // 5.
  if (collect_job && go_on()) CollectionDecision();
  // The unit-announced flags set before the hand-overs; step 9 clears them.
  std::array<bool, settingsfiles::kEtherStationMax> announced{};
  if (ether_threads) {
    for (std::size_t i = 0; i < announced.size(); ++i) announced[i] = unit_announced[i].load() != 0;
  }
  // 6. The file-request hand-over; a call pass holds it once complete.
  if (files && go_on()) {
    if (callPassActive == 0) {
      HandOverFileRequests();
    } else if (fileHeld == 0) {
      if (FileRequestsComplete() == 1) {
        fileHeld = 1;
      } else {
        HandOverFileRequests();
        fileDone = 1;
      }
    }
  }
  // 7. The macro check and the macro-request hand-over, held the same way.
  if (macros && go_on()) {
    cMacro.CheckMacros(1);
    if (callPassActive == 0) {
      HandOverMacroRequests();
    } else if (macroHeld == 0) {
      if (MacroRequestsComplete() == 1) {
        macroHeld = 1;
      } else {
        HandOverMacroRequests();
        macroDone = 1;
      }
    }
  }
  // 8. The application-start step; during a call pass only while no entry
  // waits for its trigger.
  if (app_start && go_on()) {
    if (callPassActive == 0) {
      cAppStart.CheckAppStart();
    } else if (cAppStart.RequestsComplete()) {
      cAppStart.CheckAppStart();
      appStartDone = 1;
    }
  }
  // 9. Flags set during the hand-overs stay for the next pass.
  for (std::size_t i = 0; i < announced.size(); ++i) {
    if (announced[i]) unit_announced[i] = 0;
  }
  // 10. The alarm reception and the Ethernet unit steps, then the call
  // pass they may have started.
  if (ethernet && go_on()) {
    if (alarm_open != 0 && alarm_reception_mode != reception_mode::kOff) alarm.AlarmContextStep();
    ether.Step();
    StartCallPassFlags();
  }
  // 11. The e-mail step. Triggered definitions are announced on channel 4
  // once it is free, also those triggered while it was not.
  if (mail && mail_enabled != 0 && go_on()) {
    cMail.PollMail();
    if (operating != 0 && channels[kMailChannel].idle() && cMail.AnyInState(mail_state::kTriggered)) {
      channels[kMailChannel].announce();
      cMail.PublishMailStatus();
    }
  }
  // 12. Automatic reconnection.
  if (reconnect && settings.auto_reconnect != 0 && IsMainLinkReady() == 1 && go_on()) CheckStations(0);
  ReleaseWorker();
}

namespace {

// A sheet's file-request definition as it is handed over.
sheetlink::FileRequest to_file_request(const SheetFileDefinition& definition) {
  sheetlink::FileRequest request{};
  std::memcpy(&request, &definition, sizeof request);
  request.variant = definition.variant_flag;
  if (request.variant != 0 || request.number == 0) request.event_number = definition.event_value;
  return request;
}

}  // namespace

void CTavroApp::HandOverFileRequests() {
  cFile.CheckFileEvents(0);
  if (operating == 0 || collect_state().on != 1) return;
  std::span<sheetlink::FileRequest> table = FileRequestTable();
  std::memset(static_cast<void*>(table.data()), 0xFF, table.size_bytes());
  std::size_t count = 0;
  for (const SheetFileDefinition& definition : sheet.file_definitions()) {
    if (definition.mode != 0 || count >= table.size()) continue;
    const int user = definition.station;
    const int file = definition.file_number;
    if (user < 1 || user > settingsfiles::kUserFileCount || file < 1 || file > kRotationFiles) continue;
    if (cFile.rotation_flags[static_cast<std::size_t>((user - 1) * kRotationFiles + file - 1)] != 1) continue;
    table[count++] = to_file_request(definition);
  }
  cFile.CheckSheetFileEvents(sheet.file_definitions(), ReadEventTable());
  std::vector<SheetFileDefinition*> user_requests;
  if (CFile::HasSheetFileRequests(sheet.file_definitions())) user_requests = AddUserFileRequests(table, count);
  if (count == 0 || !channels[kFileChannel].idle()) return;
  cFile.rotation_flags.fill(0);
  for (SheetFileDefinition* definition : user_requests) definition->pending = sheet_file_pending::kHandedOver;
  channels[kFileChannel].announce();
  // The entry after the last one, all 0xFF, closes the list.
  const std::size_t handed = std::min(count + 1, table.size());
  SheetPutFileRequests(table.data(), static_cast<std::int16_t>(handed));
}

std::vector<SheetFileDefinition*> CTavroApp::AddUserFileRequests(std::span<sheetlink::FileRequest> table,
                                                                 std::size_t& count) {
  std::vector<SheetFileDefinition*> added;
  for (SheetFileDefinition& definition : sheet.file_definitions()) {
    if (count >= table.size()) break;
    if (definition.mode != 1 || definition.pending == sheet_file_pending::kNone) continue;
    table[count++] = to_file_request(definition);
    added.push_back(&definition);
  }
  return added;
}

void CTavroApp::StartCallPassFlags() {
  if (callPassActive == 0) {
    passStarted = 0;
    return;
  }
  if (passStarted != 0) return;
  passStarted = 1;
  fileDone = 0;
  macroDone = 0;
  collectDone = 0;
  appStartDone = 0;
  collection.pass_complete = 0;
}

int CTavroApp::FileRequestsComplete() {
  // The call pass asks this once its file step has run.
  if (fileDone == 0) return 0;
  return channels[kFileChannel].idle() && cFile.RequestsComplete() ? 1 : 0;
}

void CTavroApp::HandOverMacroRequests() {
  if (operating == 0) return;
  LinkChannel& channel = channels[kMacroChannel];
  if (channel.state.load() == link_state::kAnnounced) return;
  if (cMacro.CheckMacros(0) != 1 || !channel.idle()) return;
  channel.announce();
  std::span<std::int16_t> table = MacroRequestTable();
  SheetPutMacroRequests(table.data());
  std::ranges::fill(table, std::int16_t{-1});
}

int CTavroApp::MacroRequestsComplete() {
  // The call pass asks this once its macro step has run.
  if (macroDone == 0) return 0;
  return channels[kMacroChannel].idle() && cMacro.RequestsComplete() ? 1 : 0;
}

bool CTavroApp::WorkerStep() {
  {
    std::lock_guard lock(shared_mutex_);
    // A stop is wound down at once, whatever the timer says.
    if (timers[timer::kCollect].expired == 0 && flags.collect != 0) return false;
    timers[timer::kCollect].expired = 0;
  }
  if (closing()) return false;
  CollectionDecision();
  // A stop hand-over runs its steps one after the other until it is reported.
  const CollectState collect = collect_state();
  return collect.on == 0 && collect.stop_pending != 0 && collection.stop_reported.load() == 0;
}

void CTavroApp::CollectionDecision() {
  if (callPassActive != 0) {
    if (collectHeld.load() == 0) {
      if (channels[kDisplayChannel].idle() && collectDone.load() != 0) {
        collectHeld = 1;
      } else if (CollectPass() == 1) {
        collectDone = 1;
      }
    }
  } else {
    CollectPass();
  }
  ++worker_steps;
}

int CTavroApp::CollectPass() {
  const CollectorMode mode{.gather_stations = true, .use_flag_states = true, .thread_context = false};
  Collector collector(*this, mode, collection, PlcTarget{&work, &MainTask, 0}, read_caches);
  return collector.Step();
}

// ------------------------------------------------------------------- sheet

std::int16_t CTavroApp::LsExcelSheetRead(const std::string& name) {
  std::optional<std::string> file;
  // The name comes from the spreadsheet side: it names a file of the work
  // folder, never one elsewhere.
  if (!name.empty() && name.find_first_of("/\\") == std::string::npos && name != "." && name != "..") {
    file = read_whole_file(platform::resolve_file_ci(settings.work_folder,
                                                     name + settingsfiles::names::kSheetDefinitionsExtension));
  }
  SheetLookups lookups;
  lookups.word_kind = [this](std::string_view letters) -> std::optional<std::int16_t> {
    std::int16_t kind = 0;
    std::int16_t number = 0;
    if (ParseWordDevice(DeviceNameTable, letters, "0", kind, number) != 0) return std::nullopt;
    return kind;
  };
  lookups.word_highest = [this](std::string_view letters) -> std::optional<std::int16_t> {
    const auto entry =
        std::ranges::find_if(DeviceNameTable, [&](const DeviceName& d) { return letters == field_text(d.name); });
    if (entry == DeviceNameTable.end()) return std::nullopt;
    return entry->max;
  };
  lookups.user_file = [this](int number) { return GetUserFileHead(settings.work_folder, number); };
  bool sorted = true;
  lookups.sort_failed = [&sorted] { sorted = false; };
  std::vector<std::string> dropped;
  lookups.out_of_range = [&dropped](int index, const std::string& device) {
    dropped.push_back(std::to_string(index + 1) + " (" + device + ")");
  };
  const std::int16_t result = read_sheet_definitions(file, lookups, sheet);
  if (!dropped.empty()) {
    WriteMessageLog(dropped_records_text(name, dropped), logcode::kSheetRecordsDropped);
  }
  if (!sorted) {
    const std::string text = Message(msg::kNoMemory);
    ErrorBox(text);
    WriteMessageLog(place_text("LvExcelSheetDataSort", msg::kNoMemory, text), logcode::kSortMemory);
  }
  if (result != kSheetUnreadable) sheet_opened = 1;
  if (result == kSheetUnreadable) {
    const std::string text = Message(msg::kSheetUnreadable);
    WriteMessageLog(place_text("App LsExcelSheetRead", msg::kSheetUnreadable, text), logcode::kSheetUnreadable);
    SheetShowError(sheetlink::kShowTextOnly, text.c_str());
  }
  return result;
}

int CTavroApp::HandOverFileDefinitions() {
  std::span<sheetlink::FileRequest> table = FileRequestTable();
  std::size_t copied = 0;
  for (const SheetFileDefinition& definition : sheet.file_definitions()) {
    if (definition.file_name[0] == '\0' || definition.event_value <= 0 || copied >= table.size()) continue;
    table[copied++] = to_file_request(definition);
  }
  if (copied == 0) return 0;
  if (SheetPutFileRequests(table.data(), static_cast<std::int16_t>(copied)) != sheetlink::kOk) return 0;
  return static_cast<int>(copied);
}

void CTavroApp::ForShownRecords(const ItemCell& cell, const RecordVisitor& visit) {
  auto display = DisplayRecordTable();
  auto snapshot = SnapshotTable();
  auto visit_range = [&](std::size_t first, std::size_t count) {
    for (std::size_t i = first; i < first + count && i < display.size(); ++i) {
      if (display[i].type == kRecordEnd) break;
      if (display[i].cell[0] == cell.first && display[i].cell[1] == cell.second) visit(display[i], snapshot[i]);
    }
  };
  if (settings.ether_thread_mode == 0) {
    visit_range(0, static_cast<std::size_t>(std::max(collection.shown.load(), collection.display_cursor)));
    return;
  }
  for (std::size_t s = 0; s < sheet.sections.base.size(); ++s) {
    if (sheet.sections.base[s] >= 0) {
      visit_range(static_cast<std::size_t>(sheet.sections.base[s]), static_cast<std::size_t>(sheet.sections.size[s]));
    }
  }
}

std::int16_t CTavroApp::StoreShownState(const ItemCell& cell, std::int16_t state, bool event) {
  const bool threads = settings.ether_thread_mode != 0 && !EtherThreadList.empty();
  if (threads) {
    // Every thread waits at the start of its next step meanwhile.
    for (auto& thread : EtherThreadList) {
      if (!thread->Hold(kThreadWaitMs)) LogTimeOut("App ReadBackRequest");
    }
    if (event) {
      bool found = false;
      ForShownRecords(cell, [&](sheetlink::DisplayRecord& record, sheetlink::DisplayRecord&) {
        if (!found) state = record.values[0];
        found = true;
      });
    }
  }
  ForShownRecords(cell, [&](sheetlink::DisplayRecord& record, sheetlink::DisplayRecord& published) {
    record.values[0] = state;
    published.values[0] = state;
  });
  if (threads) {
    for (auto& thread : EtherThreadList) thread->Release();
  }
  return state;
}

// -------------------------------------------------------------------- link

namespace {

class SheetAnnouncer final : public LinkAnnouncer {
 public:
  explicit SheetAnnouncer(std::function<void()> advise) : advise_(std::move(advise)) {}
  void set_link_state(std::int16_t code) override { SheetSetLinkState(code); }
  std::int16_t link_state() override {
    std::int16_t state = 0;
    SheetGetLinkState(&state);
    return state;
  }
  void post_advise() override { advise_(); }

 private:
  std::function<void()> advise_;
};

}  // namespace

void CTavroApp::PostAdvise() {
  if (link_server_) link_server_->post_advise(sheetlink::kLinkTopic, sheetlink::kLinkItem);
}

void CTavroApp::KickLinkChannels() {
  const int code = PickLinkChannel(channels, last_channel_served);
  if (code == 0) return;
  SheetAnnouncer announcer([this] { PostAdvise(); });
  KickLink(channels[static_cast<std::size_t>(code - 1)], static_cast<std::int16_t>(code), announcer);
}

CollectState CTavroApp::collect_state() {
  std::lock_guard lock(shared_mutex_);
  return {flags.collect, flags.stop_pending};
}

void CTavroApp::ClearStopPending() {
  std::lock_guard lock(shared_mutex_);
  flags.stop_pending = 0;
}

void CTavroApp::SetStopPending() {
  {
    std::lock_guard lock(shared_mutex_);
    flags.stop_pending = 1;
  }
  if (worker_) worker_->wake();
}

bool CTavroApp::WaitLinkStateTaken(const char* place) {
  for (std::uint32_t waited = 0;; waited += kHoldSleepMs) {
    std::int16_t state = 0;
    SheetGetLinkState(&state);
    if (state == sheetlink::kLinkTaken) return true;
    if (waited >= kLinkStateWaitMs) break;
    env_.sleep(kHoldSleepMs);
  }
  LogTimeOut(place);
  return false;
}

void CTavroApp::LogTimeOut(const char* place) {
  WriteMessageLog(place_text(place, msg::kTimedOut, Message(msg::kTimedOut)), logcode::kTimedOut);
}

void CTavroApp::ReportCollectionError(plctools::PlcWorkBlock& block, int code, bool probe) {
  if (probe && &block == &work) {
    ReportPlcError(code);
    return;
  }
  // A polling thread's own work block: the node is marked not answering.
  char text[COMMONLIB_NETERR_TEXT_SIZE] = {};
  if (commonlib_K_neterr(block.node, block.command, static_cast<std::int16_t>(code), settings.language, text) != 0) {
    SheetShowError(sheetlink::kShowTextOnly, text);
  }
  if (block.node >= 0 && block.node < plctools::kStations) block.station_state[block.node] = plctools::kStationSilent;
}

// ----------------------------------------------------------------- threads

void CTavroApp::StopWorker() {
  if (worker_) worker_->request_stop();
}

void CTavroApp::PauseThreads() {
  threads_paused = 1;
  for (auto& thread : EtherThreadList) thread->RequestPause();
  // A thread may wait to publish its cycle; the spreadsheet side cannot
  // answer the last hand-over while the command that pauses is open.
  channels[kDisplayChannel].clear();
  for (auto& thread : EtherThreadList) {
    if (!thread->WaitPaused(kThreadWaitMs)) LogTimeOut("App PauseThreads");
  }
}

void CTavroApp::RunThreads(bool full_publication) {
  threads_paused = 0;
  for (auto& thread : EtherThreadList) {
    if (full_publication) thread->SetFullPublication(1);
    thread->RequestRun();
  }
  for (auto& thread : EtherThreadList) {
    if (!thread->WaitRunning(kThreadWaitMs, false)) LogTimeOut("App RunThreads");
  }
}

void CTavroApp::StopThreads(std::uint32_t wait_ms) {
  StopAllThreads = 1;
  for (auto& thread : EtherThreadList) thread->Stop();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (auto& thread : EtherThreadList) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (!thread->Delete(static_cast<std::uint32_t>(std::max<std::int64_t>(left.count(), 0)))) {
      LogTimeOut("App StopThreads");
      // Its step still runs: the object stays with it to the end of the process.
      static_cast<void>(thread.release());
      left_behind_ = true;
    }
  }
  std::lock_guard lock(ether_threads_lock);
  EtherThreadList.clear();
}

// -------------------------------------------------------- shared helpers

void CTavroApp::CheckStations(std::int16_t store) {
  const int kind = MainTask.port_kind;
  if (kind == plclink::kPortNone) return;
  HoldWorker();
  // A station check finds the main task gone with its manager first.
  ReopenWhenManagerGone();
  const bool ethernet_units = ethernet_unit_port(kind);
  bool first = true;
  bool route_pending = true;
  for (int station = 0; station < plctools::kStations; ++station) {
    const auto s = static_cast<std::size_t>(station);
    if (StationEnable[s] == 0 && !ethernet_units) continue;
    if (CloseAsked()) break;
    // Only the stations of connected units are on the line.
    if (ethernet_units && UnitState[s].connected_by.load() == connected_by::kNone) {
      first = false;
      continue;
    }
    if (!ethernet_units && kind != plclink::kPortEthernet && first && store == 1) {
      std::uint8_t block[kAutoSetBlockBytes] = {};
      if (core_.search_serial_settings(&MainTask, station, block) == 0) {
        core_.store_settings(&MainTask, kMainProgramKey);
      }
    }
    ProbeStation(static_cast<std::int16_t>(station));
    if (work.station_state[s] == plctools::kStationSilent) {
      SheetShowError(sheetlink::kShowTextOnly, with_number(Message(msg::kStationSilent), station).c_str());
    }
    if (route_pending && (station == 0 || kind == plclink::kPortEthernet) &&
        work.link_type[s] != kLinkTypeUnsigned && StationEnable[s] == 1 &&
        work.station_state[s] == plctools::kStationAnswers) {
      int result = -1;
      const bool line_port = kind == plclink::kPortSerial || kind == plclink::kPortModem || kind == plclink::kPortUsb;
      if (line_port && settings.root == 1) {
        result = core_.select_route(&MainTask, station, 1);
      } else if (kind == plclink::kPortEthernet && MainTask.ip_auto == 1 && settings.local_root == 0) {
        result = core_.select_route(&MainTask, 0, 1);
      }
      if (result == 0) route_pending = false;
    }
    first = false;
  }
  ReleaseWorker();
}

plclink::OpenRecord* CTavroApp::StationRecord(std::int16_t station) {
  plclink::OpenRecord* caller = alarm.CallerRecord(station);
  if (caller != nullptr) return caller;
  if (ethernet_unit_port(MainTask.port_kind) && settings.ether_thread_mode == 0) {
    return ether.ConnectedRecord(station);
  }
  return &MainTask;
}

std::int16_t CTavroApp::ProbeStation(std::int16_t station) {
  plclink::OpenRecord* open = StationRecord(station);
  int code = PlcCheckStation(&work, open, station);
  if (code != 0 && MainTask.port_kind == plclink::kPortEthernet17) {
    code = PlcCheckStation(&work, open, station);
  }
  if (code == 0) return 0;
  return commonlib_K_neterr(work.node, work.command, static_cast<std::int16_t>(code), settings.language,
                            error_text_);
}

void CTavroApp::ReportPlcError(int code) {
  if (commonlib_K_neterr(work.node, work.command, static_cast<std::int16_t>(code), settings.language,
                         error_text_) != 0) {
    SheetShowError(sheetlink::kShowTextOnly, error_text_);
    // A closing program waits for no further exchange with a PLC that has
    // just failed to answer.
    if (!CloseAsked()) ProbeStation(work.node);
  }
}

int CTavroApp::IsMainLinkReady() const {
  switch (MainTask.port_kind) {
    case plclink::kPortNone: return 0;
    case plclink::kPortModem: return connected_site != -1 ? 1 : 0;
    case plclink::kPortEthernet17:
    case plclink::kPortEthernetServer:
      return connected_count.load() > 0 || accepted_count.load() > 0 ? 1 : 0;
    default: return 1;
  }
}

bool CTavroApp::SingleConnectionFinalCycleDone() {
  if (single_change_pending.exchange(0) != 0) return false;
  collection.all_new = 1;
  if (callPassActive == 0) {
    callPassActive = 1;
    collectDone = 0;
    return false;
  }
  if (collectHeld.load() == 0) return false;
  callPassActive = 0;
  collectHeld = 0;
  collectDone = 0;
  return true;
}

void CTavroApp::SetSheetBusy(std::int16_t flag) {
  auto& records = areas[area::kDisplayRecords];
  if (records.size() >= kDisplayRecordBytes) std::memset(records.data(), 0, kDisplayRecordBytes);
  SheetSetBusy(flag);
}

void CTavroApp::CloseMessageWindows() {
  SheetShowError(sheetlink::kShowClose, nullptr);
  SheetShowMessage(sheetlink::kShowClose, nullptr);
}

void CTavroApp::UnregisterMessageWindows() {
  SheetSetMessageWindow(sheetlink::kChannelMessage, 0);
  SheetSetMessageWindow(sheetlink::kChannelError, 0);
  SheetSetMessageWindow(sheetlink::kChannelModem, 0);
}

std::string CTavroApp::Message(int number) const {
  char text[COMMONLIB_MESSAGE_SIZE] = {};
  commonlib_K_ErrMsgFileSearch(COMMONLIB_MSG_GENERAL, static_cast<std::int16_t>(number), settings.language,
                               text);
  return text;
}

// ---------------------------------------------------- logs and event states

void CTavroApp::WriteMessageLog(const std::string& text, int code) {
  const std::string line = make_log_line(env_.now(), text, code);
  if (settings.work_folder.empty()) {
    env_.error_box(line, "Loging file Open error");
    return;
  }
  if (auto failure = write_message_log(settings.work_folder, line)) env_.error_box(line, failure->caption);
}

void CTavroApp::RestoreEventStates(int save_no) {
  const auto file = platform::atomic_file::read(event_state_path(settings.work_folder));
  const std::optional<std::string> bytes = file ? *file : std::nullopt;
  const auto table = restored_event_states(save_no, bytes);
  if (!table) return;
  sheetlink::EventTable events{};
  std::memcpy(events.state, table->data(), table->size());
  SheetWriteEvents(&events);
}

std::string CTavroApp::WriteEventStates() {
  sheetlink::EventTable events{};
  if (SheetReadEvents(&events) != sheetlink::kOk) {
    // Writing a table that was never read would turn every event off.
    return "the event states cannot be read";
  }
  auto written = platform::atomic_file::replace(
      event_state_path(settings.work_folder),
      std::string_view(reinterpret_cast<const char*>(events.state), sizeof events.state));
  return written ? std::string{} : written.error().message;
}

void CTavroApp::ReportEventStatesNotSaved(const std::string& why) {
  const std::string text =
      Message(msg::kEventStatesNotSaved) + " " + event_state_path(settings.work_folder).string() + ": " + why;
  ErrorBox(text);
  WriteMessageLog(place_text("App SaveEventStates", msg::kEventStatesNotSaved, text), logcode::kEventStatesNotSaved);
}

void CTavroApp::SaveEventStates() {
  const std::string why = WriteEventStates();
  if (!why.empty()) ReportEventStatesNotSaved(why);
}

// ------------------------------------------------------- settings readers

int CTavroApp::ReadPcUnit(int block) {
  if (MainTask.port_kind != plclink::kPortModem) block = 0;
  if (block > kModemSites) block = 1;
  if (block < 0) block = 0;
  StationEnable.fill(0);
  StationSelected.fill(0);
  const auto file =
      read_whole_file(platform::resolve_file_ci(settings.work_folder, settingsfiles::names::kStationSelection));
  const StationSelection selection = parse_station_selection(file, block);
  if (selection.code == 0) {
    StationEnable = selection.selected;
    StationSelected = selection.selected;
    return 0;
  }
  CloseMessageWindows();
  if (selection.code == kPcUnitVersion) {
    char text[256];
    std::snprintf(text, sizeof text, kVersionErrorFormat, kVersionText, selection.file_version.c_str());
    env_.error_box(text, kVersionErrorCaption);
  } else {
    ErrorBox(Message(selection.code == kPcUnitUnreadable ? msg::kStationFileUnreadable : msg::kStationFileMissing));
  }
  return selection.code;
}

int CTavroApp::ReadRelaySettings(int site) {
  const int set = MainTask.port_kind == plclink::kPortModem ? site : 0;
  const auto file = read_whole_file(platform::resolve_file_ci(settings.work_folder, settingsfiles::names::kRelays));
  const RelayTable relays = parse_relay_settings(file, set);
  if (relays.code == 0) {
    std::int16_t* table = link_table.data() + plctools::kRelayTableBase;
    std::copy(relays.table.begin(), relays.table.end(), table);
    work.relay_rows = static_cast<std::int16_t>(relays.rows);
    PlcSetRelayTable(static_cast<std::int16_t>(relays.rows), table);
    return 0;
  }
  CloseMessageWindows();
  switch (relays.code) {
    case kRelayMissing: ErrorBox(Message(msg::kRelayFileMissing)); break;
    case kRelayUnreadable: ErrorBox(Message(msg::kRelayFileUnreadable)); break;
    case kRelayVersion: {
      char text[256];
      std::snprintf(text, sizeof text, kVersionErrorFormat, kVersionText, relays.file_version.c_str());
      env_.error_box(text, kVersionErrorCaption);
      break;
    }
    default:
      SheetShowError(sheetlink::kShowTextOnly, Message(msg::kRelayFileMissing).c_str());
      break;
  }
  return relays.code;
}

}  // namespace tavro
