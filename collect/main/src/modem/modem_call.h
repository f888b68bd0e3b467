// CModemCall: the calls of a modem main task. An event asks for a site of
// W_ZEROR.PLC; the site is dialled (again after the resend wait while
// retries remain, the next one only after the wait between two calls), its
// stations are probed, the main loop's call pass collects and hands over
// what the sheet needs, and the line is hung up when the pass is done, the
// trigger is gone or the time limit passed. Incoming alarm calls of a PLC
// are answered on the main or the alarm task, and the fixed line of the
// [MODEM65] mode is connected in place of a list of sites.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "modem/modem_sites.h"
#include "plclink/records.h"

namespace tavro {

class CTavroApp;

namespace call_type {
inline constexpr int kOnce = 0;
inline constexpr int kHeld = 1;
inline constexpr int kReception = 2;
inline constexpr int kFixedLine = 3;
}  // namespace call_type

namespace call_phase {
inline constexpr int kIdle = 0;
inline constexpr int kRetrying = 1;
inline constexpr int kWaitingToDial = 2;
}  // namespace call_phase

namespace incoming {
inline constexpr int kIdle = 0;
inline constexpr int kRinging = 1;
inline constexpr int kAnswered = 2;
inline constexpr int kHangUp = 3;
inline constexpr int kConnected = 4;
}  // namespace incoming

namespace line_state {
inline constexpr int kJustConnected = 0;
inline constexpr int kPassRunning = 1;
inline constexpr int kPassDone = 2;
}  // namespace line_state

// Results of a dial besides 0 (connected) and the manager's codes.
inline constexpr int kDialNoRetry = 0x9999;     // refused before dialling
inline constexpr int kDialCancelled = -10054;   // the user abandoned it
inline constexpr int kDialLineUp = -10063;      // a call is up already
inline constexpr int kCloseNotOurs = -10064;
// Results of CheckConnectedSite.
inline constexpr int kSiteSilent = -100;
inline constexpr int kSiteNoSelection = -101;
inline constexpr int kSiteNoRelays = -102;
inline constexpr int kSiteNoStations = -105;

// Pauses of a call (ms), and how often the fixed line's release is asked.
inline constexpr std::uint32_t kAfterDialMs = 1000;
inline constexpr std::uint32_t kAfterCloseMs = 1000;
inline constexpr std::uint32_t kBeforeReopenMs = 2000;
inline constexpr std::uint32_t kBeforeRequestMs = 2000;
inline constexpr std::uint32_t kProbePauseMs = 1000;
inline constexpr std::uint32_t kReleaseStepMs = 100;
inline constexpr std::uint32_t kReleaseWaitMs = 30000;

class CModemCall {
 public:
  explicit CModemCall(CTavroApp& app);

  int InitModemCall();
  int ReadModemSites();
  // A reload: the sites are read again where modem calls are made.
  int ReloadModemSites();
  void ModemCallStep();
  int DialSite(int site);
  int CheckConnectedSite(int site, bool announce);
  // 1 when the call ended and the line was hung up.
  int SuperviseLine();
  int HangUpModem(int task);
  void AlarmCallStep();
  int ConnectModem65();

  const ModemSettings& settings() const { return sites_; }

  // State of the calls (the main loop and the tests read them).
  std::int16_t connected_network = -1;
  int phase = call_phase::kIdle;
  int incoming_state = incoming::kIdle;
  int line = line_state::kJustConnected;
  int cancel = 0;
  int current = -1;  // index of the site called
  int type = call_type::kOnce;
  int retries = 0;
  int retrying = -1;  // -1 none, -2 abandoned
  int pending = -1;
  bool connected_once = false;

 private:
  bool modem_main() const;
  plclink::OpenRecord& task(int index);
  int receiving_task() const;
  std::string SiteText(int site, int message) const;
  void ShowModem(std::int16_t code, const std::string& text);
  void ReadCancel();
  void StartRetryWait(int site);
  bool RetryWaitOver(int site);
  bool NextCallWaitOver(int site);
  void ResetTrigger(int site, int call);
  void ResetCallTrigger();
  void ClearStations();
  bool WriteNotify(int station, std::int16_t kind, std::int32_t number, std::int16_t value);
  bool PulseFixedNotify();
  void NotifyContactsOff();
  void FollowUpJobs();
  void ReadOwnLinkBlock();
  void StartCallPass(bool start);
  void LineLost();
  bool ReadRequest(int task_index, std::int16_t (&words)[3]);
  void ApplyRequestEvent(std::int16_t word);
  std::uint32_t Seconds(std::uint32_t since) const;

  CTavroApp& app_;
  ModemSettings sites_;
  std::uint32_t ring_time_ = 0;
  std::uint32_t retry_start_ = 0;
  std::optional<std::uint32_t> last_call_end_;
  std::uint32_t connect_time_ = 0;
  bool end_wanted_ = false;
  bool reception_seen_ = false;
};

}  // namespace tavro
