// The main program's application object: its shared state, the start-up
// and shutdown in their fixed order, the frame's message handling and the
// 50-ms main loop with its tick timers and the worker hand-shake. No widget
// here: the frame's window is a FrameView, the boxes and the clock come
// from an Environment, and the loop is a platform::EventLoop.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "alarm/alarm_reception.h"
#include "app/close_watch.h"
#include "app/connection_close.h"
#include "app/core_seam.h"
#include "app/environment.h"
#include "app/frame_endpoint.h"
#include "collection/collector.h"
#include "commands/sheet_commands.h"
#include "ether/unit_connections.h"
#include "events/app_start.h"
#include "events/file_events.h"
#include "events/macros.h"
#include "events/sounds.h"
#include "events/timers.h"
#include "events/triggers.h"
#include "link/link_kick.h"
#include "loop/tick_timers.h"
#include "loop/worker.h"
#include "mail/email_proc.h"
#include "mail/mail_manager.h"
#include "mail/received_mails.h"
#include "modem/modem_call.h"
#include "platform/endpoint.h"
#include "platform/event_loop.h"
#include "platform/link_service.h"
#include "plclink/records.h"
#include "plctools/records.h"
#include "readlists/read_lists.h"
#include "requests/request_server.h"
#include "settings/app_settings.h"
#include "settings/station_files.h"
#include "sheet/sheet_tables.h"
#include "sheetlink/records.h"
#include "units/unit_lists.h"

namespace tavro {

// The flags the frame sets for the private messages (0/1).
struct MessageFlags {
  std::int32_t batch = 0;
  std::int32_t batch_count = 0;
  std::int32_t single = 0;
  std::int32_t command = 0;
  std::int32_t display_taken = 0;
  std::int32_t file_done = 0;
  std::int32_t macro_done = 0;
  std::int32_t cyclic = 0;
  std::int32_t station_check = 0;
  std::int32_t mail_reset = 0;
  std::int16_t collect = 1;
  std::int16_t stop_pending = 0;
};

// The collect flag and the stop-pending flag, as one reading.
struct CollectState {
  std::int16_t on = 1;
  std::int16_t stop_pending = 0;
};

class CEtherThread;

// The eleven data areas, zero-filled, in the order they are made.
inline constexpr int kDataAreas = 11;
inline constexpr std::array<std::size_t, kDataAreas> kDataAreaBytes{
    475136, 475136, 475136, 147456, 147456, 32768, 376832, 163200, 2000, 169200, 147456};
namespace area {
inline constexpr int kDisplayRecords = 0;
inline constexpr int kSnapshot = 1;
inline constexpr int kChanged = 2;
inline constexpr int kWordItems = 3;
inline constexpr int kBitItems = 4;
inline constexpr int kItemCells = 5;
inline constexpr int kDisplayTexts = 6;
inline constexpr int kFileRequests = 7;
inline constexpr int kMacroRequests = 8;
inline constexpr int kSheetFiles = 9;
inline constexpr int kOtherItems = 10;
}  // namespace area
inline constexpr std::size_t kDisplayRecordBytes = 58;

// How long the end of the program waits for a running worker step.
inline constexpr std::uint32_t kWorkerEndWaitMs = 10000;
inline constexpr std::uint32_t kHoldSleepMs = 100;
// How long a pass of the main loop waits for a worker step to end before
// it leaves its jobs to the next pass.
inline constexpr std::uint32_t kPassHoldMs = 100;
// How long a close waits in all for the exchanges in progress and for the
// connections to close; a session manager ends a program that takes much
// longer. What has not ended by then is left to the end of the process
// (the managers close the tasks of a program that has gone).
inline constexpr std::uint32_t kCloseBoundMs = 8000;
// How much longer the process is given to end by itself before the close
// ends it; with the close watch's last line (kCloseWatchLineWaitMs at most)
// a close ends within 9 s of its request.
inline constexpr std::uint32_t kCloseWatchGraceMs = 500;
inline constexpr std::uint32_t kMainTimerMs = 50;
// How long the close command waits for the worker to stop, and the
// threads' pause and stop hand-shakes and the spreadsheet side's taking of
// a stop report wait at most.
inline constexpr std::uint32_t kWorkerStopWaitMs = 10000;
inline constexpr std::uint32_t kThreadWaitMs = 10000;
inline constexpr std::uint32_t kLinkStateWaitMs = 10000;

class CTavroApp {
 public:
  CTavroApp(platform::EventLoop& loop, Environment& env, FrameView& view, CoreCalls& core);
  ~CTavroApp();
  CTavroApp(const CTavroApp&) = delete;
  CTavroApp& operator=(const CTavroApp&) = delete;

  // Start-up; false ends the program (ExitInstance still runs).
  bool InitInstance();
  // Shutdown; the program's exit code. After a close the close watch still
  // runs: it ends when the application does, or see LetCloseWatchOutlive.
  int ExitInstance();
  // After ExitInstance, when the process is to end with the application:
  // the close watch (if a close started it) stays to the end of the
  // process, so that the destructors that follow are bounded by the
  // close's time too.
  void LetCloseWatchOutlive();
  // The frame's close handler: saves the event states, closes the
  // connections (within kCloseBoundMs), then ends the loop.
  void OnClose();
  // Set from the start of a close on: no exchange starts any more.
  bool closing() const { return closing_.load(); }
  // A close asked for from any thread (a signal, the frame's close): the
  // event states are saved at once, no exchange starts any more, and the
  // loop closes the program once the exchange under way has ended. Should
  // the loop still wait on a silent PLC when the close's time is up, the
  // process ends there (the event states saved, a Message.log line).
  void RequestClose();
  // The same without the loop's part: a close message or a close command
  // that reached the frame, which the loop serves in turn. From any
  // thread.
  void NoteCloseRequest();
  // Between two exchanges of a pass: takes in what came meanwhile and says
  // whether a close has been asked for (also by the spreadsheet side's
  // close command, which is then served at the start of the next pass).
  bool CloseAsked();
  // The close command was refused by the user: the exchanges go on.
  void CloseRefused();
  // The close command seen coming is no longer the open exchange: its asker
  // gave up, and another's command came since.
  void CloseCommandGivenUp();
  // True when a close left a thread in an exchange that had not ended in
  // time: the process must end without running the destructors of what
  // that thread still uses.
  bool left_threads_behind() const { return left_behind_; }
  // How long a close waits in all (kCloseBoundMs); a test shortens it
  // before asking for a close.
  std::uint32_t close_bound_ms = kCloseBoundMs;

  // The frame's window procedure for the messages that reach its endpoint.
  std::int32_t OnFrameMessage(const platform::IncomingMessage& message);

  // One pass of the main loop (the body of timer 120).
  void OnMainTick();
  int ServeMessageFlags();
  void UpdateTickTimers();
  // Takes the expiry of one tick timer: true, and cleared, when it had
  // expired.
  bool TakeTimer(int index);
  void DispatchJobs();
  // One step of the worker; true when another one is due at once.
  bool WorkerStep();

  void CheckStations(std::int16_t store);
  // When the main task's manager has ended (killed, or failed), the task is
  // opened again, which starts a new one; the error window and Message.log
  // say what happened. A failed open is tried again at the next call (a
  // station check, the automatic reconnection, command 1).
  void ReopenWhenManagerGone();
  std::int16_t ProbeStation(std::int16_t station);
  // Where the main loop's and the worker's exchanges with `station` go: the
  // alarm slot that has accepted its unit; on the Ethernet unit ports
  // without the thread mode, the connection of the station's unit (null
  // while that unit is not connected); else the main task.
  plclink::OpenRecord* StationRecord(std::int16_t station);
  void ReportPlcError(int code);
  int IsMainLinkReady() const;
  void SetSheetBusy(std::int16_t flag);
  void CloseMessageWindows();
  void UnregisterMessageWindows();

  // The run/busy hand-shake: no job of the main loop runs beside a worker
  // step. Holds nest; without a worker both do nothing.
  void HoldWorker();
  void ReleaseWorker();
  // The hold of a pass, bounded: false when the worker's step (waiting on a
  // silent PLC) had not ended within kPassHoldMs. No new step starts
  // meanwhile, and the next pass takes the hold; only a taken hold is
  // released.
  bool TryHoldWorker();
  bool worker_held() const { return worker_ && worker_->held(); }
  const Worker* worker() const { return worker_.get(); }

  // The collection of the worker (and of the main loop in the
  // Ethernet-thread mode): the decision of a step, and the step.
  void CollectionDecision();
  int CollectPass();
  // LsExcelSheetRead: the sheet definitions of `name` into the item
  // tables; 0 read, 1 not readable (message 15), 2 no records.
  std::int16_t LsExcelSheetRead(const std::string& name);
  // HandOverFileDefinitions: the sheet's file-request definitions with a
  // file and a record quantity go to sheetlink, packed; how many.
  int HandOverFileDefinitions();
  // The link kick of the main loop.
  void KickLinkChannels();

  // For the collection contexts.
  CollectState collect_state();
  void ClearStopPending();
  void SetStopPending();
  // A stop report goes with an advise, which the main loop posts.
  void AnnounceStop() { stop_to_announce_ = 1; }
  // Waits (bounded) for the spreadsheet side to take the link state; a
  // time-out is written to Message.log with `place`.
  bool WaitLinkStateTaken(const char* place);
  void ReportCollectionError(plctools::PlcWorkBlock& work, int code, bool probe);
  // A hand-shake given up after its time limit, in Message.log.
  void LogTimeOut(const char* place);

  // The display records (and their published copies) that show `cell`.
  using RecordVisitor = std::function<void(sheetlink::DisplayRecord& shown, sheetlink::DisplayRecord& published)>;
  void ForShownRecords(const ItemCell& cell, const RecordVisitor& visit);
  // A contact's or event's state read back for a request goes into the
  // records of its cell, so that it is not announced again; the state
  // shown (in the Ethernet-thread mode an event's comes from its record).
  std::int16_t StoreShownState(const ItemCell& cell, std::int16_t state, bool event);

  // The close command tells the worker to stop; the close waits for it.
  void StopWorker();

  // The polling threads of the Ethernet-thread mode.
  void PauseThreads();
  void RunThreads(bool full_publication);
  // Stops every thread and waits for them together, at most `wait_ms`; a
  // thread still in an exchange is left to the end of the process.
  void StopThreads(std::uint32_t wait_ms = kThreadWaitMs);

  // The item, display and hand-over tables in the data areas.
  std::span<sheetlink::DisplayRecord> DisplayRecordTable() { return table<sheetlink::DisplayRecord>(area::kDisplayRecords); }
  std::span<sheetlink::DisplayRecord> SnapshotTable() { return table<sheetlink::DisplayRecord>(area::kSnapshot); }
  std::span<sheetlink::DisplayRecord> ChangedTable() { return table<sheetlink::DisplayRecord>(area::kChanged); }
  std::span<sheetlink::DisplayText> DisplayTextTable() { return table<sheetlink::DisplayText>(area::kDisplayTexts); }
  std::span<sheetlink::FileRequest> FileRequestTable() { return table<sheetlink::FileRequest>(area::kFileRequests); }
  std::span<std::int16_t> MacroRequestTable() { return table<std::int16_t>(area::kMacroRequests); }

  Environment& environment() { return env_; }
  CoreCalls& core() { return core_; }
  std::string Message(int number) const;

  void WriteMessageLog(const std::string& text, int code);
  void RestoreEventStates(int save_no);
  void SaveEventStates();
  int ReadPcUnit(int block);
  int ReadRelaySettings(int site);
  // The Ethernet station list and the data-logger list of the server mode:
  // 1 read, 0 failed (reported, and nothing of the list kept).
  int LbEtherNetInitRead();
  int LbDataloggerInitRead();
  // The first data-logger unit in use with `number`.
  bool FindDataloggerUnit(int number, settingsfiles::DataLoggerUnitRecord& unit) const;
  // The data-logger unit at `index`, or a zero record beyond the list.
  settingsfiles::DataLoggerUnitRecord GetDataloggerUnit(int index) const;
  // The lists read, null until then.
  std::unique_ptr<EtherList> ether_list;
  std::unique_ptr<DataLoggerList> datalogger_list;
  // The server mode's unit records, made from the data-logger list.
  std::unique_ptr<EtherList> server_units;

  // The frame's endpoint id (0 before step 1 of the start).
  platform::EndpointId frame_id() const { return frame_ ? frame_->id() : 0; }
  bool started() const { return started_ != 0; }

  // State shared with the later parts of the program.
  AppSettings settings;
  plclink::OpenRecord MainTask{};
  plclink::OpenRecord AlarmTask{};
  plctools::PlcWorkBlock work{};
  std::vector<std::int16_t> link_table;
  MessageFlags flags;
  TickTimerTable timers{};
  LinkChannels channels{};
  StationFlags StationEnable{};
  StationFlags StationSelected{};
  StationFlags StationUse{};
  std::vector<DeviceName> DeviceNameTable;
  std::array<std::vector<std::uint8_t>, kDataAreas> areas;
  std::atomic<std::int16_t> operating{0};
  std::int16_t stop_loop = 0;
  std::int16_t main_open = 0;
  std::int16_t alarm_open = 0;
  std::int16_t connected_site = -1;
  std::int16_t alarm_reception_mode = 0;
  std::int32_t callPassActive = 0;
  std::atomic<std::int32_t> collectDone{0};
  std::atomic<std::int32_t> collectHeld{0};
  std::int32_t passStarted = 0;
  std::int32_t fileDone = 0;
  std::int32_t macroDone = 0;
  std::int32_t appStartDone = 0;
  std::int32_t fileHeld = 0;
  std::int32_t macroHeld = 0;
  // Collection decisions the worker has taken; tests watch it.
  std::atomic<int> worker_steps{0};

  // The sheet: its item tables over the data areas, the current book and
  // sheet, the read-list caches of the worker's collection and its state.
  SheetTables sheet;
  std::string book_name;
  std::string sheet_name;
  ReadListCaches read_caches;
  CollectionState collection;
  std::int16_t last_channel_served = 0;
  // Set by each reading of a sheet, for the event start-up triggers, whose
  // sheet-bound entries fire on the level right after it.
  std::atomic<std::int16_t> sheet_opened{0};

  RequestServer requests{*this};
  SheetCommands commands{*this};

  // The event objects.
  CFile cFile{*this};
  CMacro cMacro{*this};
  CTimer cTimer{*this};
  CTrigger cTrigger{*this};
  CSound cSound{*this};
  CAppStart cAppStart{*this};
  CModemCall cModem{*this};
  CEMailProc cMail{*this};
  // The received command mails.
  ReceivedMails received_mails{*this};
  // The mail manager's close and start.
  MailManagerControl mail_manager{*this};
  // 1 when the mail definitions switch e-mail on.
  std::uint8_t mail_enabled = 0;
  // The file-request hand-over of the main loop (link channel 2): the
  // requests of the sheet whose rotation files a file process changed, and
  // those of mode 1 whose user file's display event came on.
  void HandOverFileRequests();
  // The pending requests of mode 1 appended to `table` after `count`
  // entries; the definitions appended.
  std::vector<SheetFileDefinition*> AddUserFileRequests(std::span<sheetlink::FileRequest> table,
                                                        std::size_t& count);
  int FileRequestsComplete();
  // The call pass's flags at its start (and passStarted cleared without one).
  void StartCallPassFlags();
  // The macro-request hand-over of the main loop (link channel 3).
  void HandOverMacroRequests();
  int MacroRequestsComplete();

  // The Ethernet-thread mode. "TAVRO Alarm Start" gates every polling step
  // and "TAVRO EthernetThread" keeps publications apart: locks of this
  // program alone.
  std::atomic<std::int32_t> StopAllThreads{0};
  std::array<std::atomic<std::int16_t>, plctools::kStations> CollectRequestFlags{};
  std::array<std::atomic<std::int16_t>, plctools::kStations> LinkSyncRequestFlags{};
  // Stations the alarm reception keeps for itself.
  std::array<std::atomic<std::int16_t>, plctools::kStations> alarm_held{};
  std::atomic<std::int16_t> threads_paused{0};
  std::vector<std::unique_ptr<CEtherThread>> EtherThreadList;
  // Held while the list is changed (by the main loop) and while a thread
  // looks through it.
  std::mutex ether_threads_lock;

  // The Ethernet unit connections: the state of each station's unit, the
  // units connected and the callers accepted (changed by every thread that
  // connects or lets go), the unit-announced flags and task numbers per
  // unit record, and the main loop's change-pending flag.
  std::array<UnitStateEntry, plctools::kStations> UnitState;
  UnitStateEntry& UnitStateOf(int station) {
    static thread_local UnitStateEntry outside;
    if (station < 0 || station >= plctools::kStations) {
      outside.clear();
      return outside;
    }
    return UnitState[static_cast<std::size_t>(station)];
  }
  std::atomic<int> connected_count{0};
  std::atomic<int> accepted_count{0};
  std::array<std::atomic<std::int16_t>, settingsfiles::kEtherStationMax> unit_announced{};
  std::array<std::int16_t, settingsfiles::kEtherStationMax> unit_task{};
  std::atomic<std::int16_t> single_change_pending{0};
  // The main loop's side of the final-cycle hand-shake before a unit or a
  // caller is let go without thread mode: a change shown first postpones it,
  // then one whole collection pass must be published. True once it has been.
  bool SingleConnectionFinalCycleDone();
  EtherUnitManager ether{*this};
  // The Ethernet alarm reception: callers taken on listening slots.
  AlarmReceptionContext alarm{*this};
  std::timed_mutex alarm_start_gate;
  std::mutex publication_lock;

 private:
  bool SetMessageNumbers();
  bool LbTavroMemAlloc();
  void FreeDataAreas();
  bool ReadDeviceTable();
  bool StartEventObjects();
  bool StartLinkService();
  int OpenConnections();
  bool OpenMainConnection(std::string& error_text);
  // The main task on a port of its own (serial, USB, Ethernet unit,
  // board, modem), which its manager serves.
  bool MainTaskOnPort() const;
  // Opens the main task by its port kind; 0, or the failing code.
  int OpenMainTask();
  bool OpenAlarmConnection(std::string& error_text);
  std::string ConnectionErrorText(int code) const;
  static std::string PortText(const plclink::OpenRecord& task);
  void ArmMainTimer();
  void OnMainTimer();
  // A command fetched while the worker could not be held: a close is served
  // at once (it needs no PLC), any other command in the next pass that
  // holds the worker.
  void ServeCloseWithoutWorker();
  // What is left of the close's time (0 once it is over; the whole bound
  // outside a close).
  std::uint32_t CloseTimeLeft() const;
  // Takes the open connections as closed: what closes them.
  std::vector<ConnectionToClose> TakeConnectionsToClose();
  void ErrorBox(const std::string& text) { env_.error_box(text, kErrorCaptionText); }
  // The box of a settings file of another version than the program's.
  void VersionBox(const std::string& file_version);
  std::string LinkAdviseData();
  void PostAdvise();
  void BindSheetTables();

  template <typename T>
  std::span<T> table(int index) {
    std::vector<std::uint8_t>& bytes = areas[static_cast<std::size_t>(index)];
    // The areas are made zero-filled by the allocator; their records are
    // packed, so any byte is a place for one.
    return {reinterpret_cast<T*>(bytes.data()), bytes.size() / sizeof(T)};
  }

  static constexpr const char* kErrorCaptionText = "TAVRO ERROR MESSAGE";

  platform::EventLoop& loop_;
  Environment& env_;
  FrameView& view_;
  CoreCalls& core_;
  std::unique_ptr<FrameEndpoint> frame_;
  std::unique_ptr<platform::LinkServer> link_server_;
  std::unique_ptr<Worker> worker_;
  std::int32_t marker_ = -1;
  std::atomic<std::int16_t> started_{0};
  platform::EventLoop::TimerId main_timer_ = 0;
  // The timers and the collect flag, which the worker reads.
  std::mutex shared_mutex_;
  std::atomic<std::int16_t> stop_to_announce_{0};
  char error_text_[512] = {};
  std::atomic<bool> closing_{false};
  bool close_started_ = false;
  bool in_pass_ = false;
  // The close's end, from its request on (steady clock, in its own ticks;
  // 0 until a close is asked for).
  std::atomic<std::chrono::steady_clock::rep> close_deadline_{0};
  std::chrono::steady_clock::time_point CloseDeadline();
  // W_EVENT.PLC is written once per close, by whichever thread comes first;
  // a failure is reported by the loop.
  void SaveEventStatesForClose();
  // The file written, or why not (empty: written).
  std::string WriteEventStates();
  void ReportEventStatesNotSaved(const std::string& why);
  std::mutex event_save_mutex_;
  bool events_saved_ = false;
  std::string event_save_failure_;
  std::int16_t main_reopen_wanted_ = 0;
  bool left_behind_ = false;
  // The last read of the link area failed (the main loop's, or the one at
  // the start): the next one that succeeds probes the stations again.
  bool link_area_failed_ = false;
  // A message as it reaches the frame's thread: a close message, or a
  // close command that needs no question, starts the close at once.
  void OnFrameArrival(const platform::IncomingMessage& message);
  // The watch that ends the process when a close outlasts its time.
  void StartCloseWatch();
  // What the watch leaves in Message.log, on its thread: the event states
  // saved first (a failure said), then the close's give-up.
  CloseWatch::LastWords LastWordsOfClose();
  std::atomic<bool> close_watch_started_{false};
  CloseWatch close_watch_;
  // A close command reached the frame and waits for the pass that serves
  // it. Seen on the frame's thread, which looks at each command as it
  // comes: the loop's own thread takes a command up only to serve it, as
  // sheetlink closes with each answer what that thread took up last.
  std::atomic<bool> close_command_waits_{false};
};

}  // namespace tavro
