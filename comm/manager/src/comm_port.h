// CCommPort: everything a manager knows of its port and of the tasks it
// serves. It serves each request to its end (Dispatch), runs the client
// check of the one-second timer (CheckClients), opens the port with the
// first client and closes it with the last.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "activity_events.h"
#include "client_table.h"
#include "comm_log.h"
#include "ether_connect_dlg.h"
#include "ethernet/ether_connections.h"
#include "holder_watch.h"
#include "line.h"
#include "line_exchange.h"
#include "manager_settings.h"
#include "phone_connect_dlg.h"
#include "plclink/records.h"
#include "plcresources/dlg_font.h"
#include "requests/phs_answer.h"
#include "timing.h"

namespace commmanager {

// The answer to a request that arrives while another is being served (a
// connection wait runs the program's events): the line is in use.
inline constexpr int kErrServingAnother = plclink::kErrLockTimeout;

// The network boards: network-H boards 0 to 2 and the P board.
inline constexpr bool is_board_port(int kind) {
  return kind == plclink::kPortBoardH || kind == plclink::kPortBoardP;
}

class BoardLine;
struct BoardWrite;

class CCommPort {
 public:
  CCommPort(int manager, const ManagerTiming& timing, const LineCatalog& lines);
  ~CCommPort();
  CCommPort(const CCommPort&) = delete;
  CCommPort& operator=(const CCommPort&) = delete;

  // Serves one request of `kind` whose record is `data`, sent from the
  // window `sender` (0: unknown); the manager's 16-bit result: 0 success, a
  // negative result code, 999 after the close of the last client, 1 for a
  // received byte.
  std::int16_t Dispatch(std::uint32_t kind, std::span<const std::byte> data,
                        std::uint32_t sender = 0);

  // The client table: the new count or -10007 (task present or table full).
  int AddClient(int task, std::string_view task_name);
  // The new count, or -1 when the task is not a client.
  int RemoveClient(int task);
  // 0 when the task is a client, else -10007.
  int FindClient(int task) const;

  // The client check of each timer tick: drops clients whose program has
  // gone and follows the log switch; with no client, runs the idle clock.
  // 1 when the manager has been idle long enough to end (its published
  // endpoint is withdrawn then), else 0.
  int CheckClients();
  // At exit: forgets every client of this manager and closes the port.
  void CloseAll();

  // Opens the line of the port's open data; a modem is also set up with
  // its initialisation text unless `modem_init` is false.
  int OpenPort(bool modem_init = true);
  // 0, or -1 when the line could not be closed.
  int ClosePort();
  // Runs one text frame on the line and stores the reply for the task.
  int ExecText(const plclink::RequestRecord& request);
  // Reads the values of the words and contacts that the PLC keeps
  // registered for the request's station, registering its lists first
  // when they differ from what the station has.
  int ExecMonitor(const plclink::RequestRecord& request);
  // Raw texts and data (kinds 50, 100, 101, 110, 120): written as the kind
  // says, the reply stored for the task.
  int ExecRaw(std::uint32_t kind, const plclink::RequestRecord& request);
  void UpdateLogFile() { log_.UpdateLogFile(); }
  // The start-up settings, read once the program knows where they are.
  void set_settings(const ManagerSettings& settings) { settings_ = settings; }

  int manager() const { return manager_; }
  const ClientTable& clients() const { return clients_; }
  int current_task() const { return current_task_; }
  // The port's open data are this record's bytes from the port kind on.
  const plclink::OpenRecord& port() const { return port_; }
  bool port_open() const { return port_open_; }
  const CommLog& log() const { return log_; }

  // Pauses on the line (the station pause, the pauses between tries) go
  // through this; tests record them instead of sleeping.
  void set_sleeper(std::function<void(std::uint32_t ms)> sleeper) {
    time_.sleep = std::move(sleeper);
  }
  // The clock that the waits for replies are measured with; tests drive a
  // virtual one from their fake line.
  void set_line_clock(std::function<std::uint32_t()> clock) { time_.now = std::move(clock); }
  // Set by the modem initialisation: the modem answers in words ("OK")
  // rather than in digits.
  bool modem_verbal_results() const { return modem_verbal_results_; }

  // A wait for a connection (a dial) runs the program's events through
  // this between its reads, so that its dialog's Cancel is seen; false
  // when the program is to end, which stops the wait as a cancel does.
  void set_event_pump(std::function<bool()> pump) { event_pump_ = std::move(pump); }
  void set_dialog_font(const plcresources::CDlgFont* font) { dialog_font_ = font; }
  CPhoneConnectDlg& phone_dialog() { return *phone_dialog_; }
  void set_phone_dialog(std::unique_ptr<CPhoneConnectDlg> dialog) {
    phone_dialog_ = std::move(dialog);
  }
  // The dialog an Ethernet connect shows once it has waited DISPTIME.
  CEtherConnectDlg& connect_dialog() { return *connect_dialog_; }
  void set_connect_dialog(std::unique_ptr<CEtherConnectDlg> dialog) {
    connect_dialog_ = std::move(dialog);
  }
  // Each wait of an Ethernet connect (a second); tests shorten it.
  void set_connect_step_ms(std::uint32_t ms) { connect_step_ms_ = ms; }
  // The connections of an Ethernet port; nullptr on other ports and while
  // no task is open.
  EtherConnections* ether() const { return line_ != nullptr ? line_->ethernet() : nullptr; }
  // True while a request is being served. A request that arrives then can
  // only come in through the events a connection wait runs, and is
  // refused (kErrServingAnother): the port belongs to the wait.
  bool dispatching() const { return dispatching_; }
  // The task whose modem call is up (0: none), and whether the call was
  // answered (seen by a status request) rather than dialled.
  int modem_task() const { return modem_task_; }
  bool modem_answered() const { return modem_answered_; }

 private:
  int ServeOpen(const plclink::OpenRecord& record, std::uint32_t sender);
  int ServeServerConnect(const plclink::OpenRecord& record);
  int ServeRequest(std::uint32_t kind, const plclink::RequestRecord& request);
  int ServeText(const plclink::RequestRecord& request);
  int ServeRoute(const plclink::RequestRecord& request);
  int ServeReceive(const plclink::RequestRecord& request);
  int ServeClose(const plclink::RequestRecord& request);
  int CloseTask(int task);
  bool TakeCloseForLater(std::span<const std::byte> data);
  bool ProgramAlive(int task) const;
  int ServeMonitor(const plclink::RequestRecord& request);
  int ServeReceivedData(const plclink::RequestRecord& request);
  int ServePcLink(const plclink::RequestRecord& request);
  int ServePhs(std::uint32_t kind, const plclink::RequestRecord& request);
  int ExecPhs(std::uint32_t kind, const plclink::RequestRecord& request);
  int ReadPhsAnswer(LineExchange& exchange, const PhsAnswerRules& rules, std::uint32_t wait_ms,
                    bool checked, bool matched, const std::string& frame, bool text,
                    std::string& answer);
  void StationPause(const plclink::RequestRecord& request);
  int ModemCheck() const;
  int SendPendingRoute(const plclink::RequestRecord& request);
  bool ethernet_header_frames() const;
  int IdleRule();
  int ExecReopened(const plclink::RequestRecord& request);
  // A COM port's request with flag 0x0008 or 0x1000 has its port closed and
  // opened again (ReopenPort) before its frame.
  bool ReopenAsked(const plclink::RequestRecord& request) const;
  // The open data in force now: a search of the line settings sets each
  // setting it tries there, and puts the first client's back when it gives
  // up.
  void TakeOpenData();
  // The port closed and opened again with the open data in force.
  int ReopenPort();
  // A port that could not be opened (again) is opened by the next request
  // that needs it; a COM port with the open data in force, never again
  // with the settings that failed.
  int OpenClosedPort();
  int ExecUsbText(const plclink::RequestRecord& request);
  // While one lives, the frames written go out as the manager's own for the
  // request being served (a route set before the caller's frame, a monitor
  // list registered), not as the caller's: no repeat request of the caller
  // asks past them.
  class ManagerFrames {
   public:
    explicit ManagerFrames(CCommPort& port) : port_(port), was_(port.frame_role_) {
      port.frame_role_ = FrameSender::Role::manager;
    }
    ~ManagerFrames() { port_.frame_role_ = was_; }
    ManagerFrames(const ManagerFrames&) = delete;
    ManagerFrames& operator=(const ManagerFrames&) = delete;

   private:
    CCommPort& port_;
    FrameSender::Role was_;
  };
  // An exchange on the serial, modem or USB line for `task`, every frame
  // recorded in the line's ledger.
  LineExchange Exchange(int task, const ResendPolicy& resends) {
    return LineExchange(*line_, log_, task, time_, resends, ledger_, frame_role_);
  }
  void StoreReply(int task, std::string_view reply);
  ResendPolicy SerialResends() const;
  // How long a frame waits for its reply in all, its re-sends' waits
  // included.
  std::uint32_t SerialReplyWaitMs() const;
  int InitialiseModem();
  // Reads the modem's answer to `command`, just written, into `answer`:
  // past the modem's echo of it, which comes first until the modem is told
  // not to echo.
  int ReadModemAnswer(LineExchange& exchange, std::string_view command,
                      const ReadOptions& options, std::string& answer);
  int ServeDial(const plclink::RequestRecord& request);
  int DialAndWait(LineExchange& exchange, const std::string& dial, bool& words);
  void StopDial(LineExchange& exchange, bool words);
  int ServeHangUp(const plclink::RequestRecord& request);
  // Hangs the call up, sends `command` (when not empty) and drops the call
  // whatever the modem answered; the port is closed and, with `reopen`,
  // opened again for the next call.
  int HangUp(const std::string& command, bool reopen);
  // The call of `task`, if it owns one, hung up with the port's hang-up text
  // (the task has gone); the port opens again when running tasks remain.
  void HangUpCallOf(int task, bool others_remain);
  int EscapeAndHangUp(LineExchange& exchange);
  int ServeModemStatus(const plclink::RequestRecord& request);
  std::uint32_t ModemReplyWaitMs() const;
  void TakeCall(int task, bool answered, const std::string& dial);
  void DropCall();
  // A read while a modem call is up also listens for the modem saying
  // that the call has ended; the call is then dropped (LoseCall).
  void WatchCall(ReadOptions& options) const;
  void LoseCall();
  // Whether what the modem has said since its last answer was read (kept
  // after that answer, and still on the line) says that the call has
  // ended; logged for `task` when it does. Nothing is taken from the next
  // reader.
  bool ModemSaysCallEnded(int task);
  // Between requests: what the modem has said meanwhile. A call it says
  // has ended is dropped, and its owner's next request over it learns so
  // (HearLostCall).
  void HearLostCall();
  // A device that has gone (unplugged, hung up) is let go of, and opened
  // again by name with the next request; until it is back, requests
  // answer the port's open error.
  void DropGoneLine();
  int ReviveLine(std::uint32_t kind);
  // The Ethernet line's side of the requests.
  class ConnectDialogProgress;
  void ConfigureEther();
  int AddEtherDestination(const plclink::OpenRecord& record);
  int SelectEtherDestination(const plclink::RequestRecord& request);
  int ExecEtherText(const plclink::RequestRecord& request);
  int ExecEtherRaw(std::uint32_t kind, const plclink::RequestRecord& request);
  int ServeServerCheck(const plclink::RequestRecord& request);
  void ReleaseLostUnits();
  void RemoveEtherTask(int task);
  // The network board's side of the requests (board/board_requests.cpp).
  BoardLine* board_line() const;
  void LogBoardCode(int task, std::uint16_t flags, int code);
  int BoardSend(const BoardWrite& send, int task, bool binary);
  int BoardReceive(std::uint16_t operation, std::uint16_t station, std::size_t length, int task,
                   bool binary);
  int BoardReceiveCurrent(std::uint16_t operation, std::uint16_t station, std::size_t length,
                          int task, bool binary);
  int BoardTextExchange(std::string_view frame, std::uint16_t station, bool reply, int task);
  int ExecBoardText(const plclink::RequestRecord& request, bool raw);
  int ExecBoardRawFrame(std::uint32_t kind, const plclink::RequestRecord& request);
  int ExecRandom(const plclink::RequestRecord& request);
  int ExecBoardCommand(const plclink::RequestRecord& request);
  int ServeBoardTimer(const plclink::RequestRecord& request);
  int ExecBoardPcLink(const plclink::RequestRecord& request);
  int ReadBoardReceivedData(const plclink::RequestRecord& request);

  int manager_;
  ManagerSettings settings_;
  ManagerTiming timing_;
  const LineCatalog& lines_;
  ClientTable clients_;
  // The window each client was opened from. The task's window word in its
  // block may be cleared while the task is still here (a close the manager
  // could not take); this copy still says whether its program lives.
  std::map<int, std::uint32_t> client_windows_;
  // A task whose close came while its own request was being served (its
  // caller gave up waiting): closed as soon as that request ends.
  int close_after_request_ = 0;
  int current_task_ = 0;
  std::int16_t tool_code_ = 0;  // of the request being served, for the modem and USB lines
  plclink::OpenRecord port_{};  // the first client's open data
  std::unique_ptr<Line> line_;  // none for a port kind that sends nothing
  bool port_open_ = false;
  int last_station_ = -1;
  // Whose frames on a serial, modem or USB line or a board the stations
  // got, and the answers they still owe.
  LineLedger ledger_;
  // Whose the frames written now are: the caller's, or the manager's own.
  FrameSender::Role frame_role_ = FrameSender::Role::caller;
  bool modem_connected_ = false;  // a modem call is up: frames may go
  int modem_task_ = 0;            // the task that owns it
  bool modem_answered_ = false;   // set up by a status request
  // The task whose call the modem said had ended while no request of it
  // was on the line: its next request over the call answers the lost line.
  int lost_call_task_ = 0;
  bool line_gone_ = false;  // the line was let go of because its device went
  std::string modem_unread_;  // bytes after the modem's last answer read (a status, a CONNECT)
  std::int16_t destination_header_ = 0;  // HEADER of the current Ethernet destination
  std::uint32_t destination_timeout_s_ = 0;
  int destination_station_ = 0;  // PLC_STATION of the current Ethernet destination
  bool destination_server_ = false;  // the current destination is a unit accepted in server mode
  std::uint32_t connect_step_ms_ = 1000;
  ActivityEvents activity_;
  bool idle_ = false;
  std::uint32_t idle_since_ms_ = 0;
  CommLog log_;
  HolderWatch holder_watch_;
  LineTime time_ = real_line_time();
  bool modem_verbal_results_ = false;
  bool dispatching_ = false;
  std::function<bool()> event_pump_;
  const plcresources::CDlgFont* dialog_font_ = nullptr;
  std::unique_ptr<CPhoneConnectDlg> phone_dialog_ = std::make_unique<CPhoneConnectDlg>();
  std::unique_ptr<CEtherConnectDlg> connect_dialog_ = std::make_unique<CEtherConnectDlg>();
  std::unique_ptr<ConnectProgress> connect_progress_;
};

}  // namespace commmanager
