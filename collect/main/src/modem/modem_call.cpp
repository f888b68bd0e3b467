/*
 * Runs the modem and fixed-line connections of the main task and the answering of incoming calls,
 * one step per main-loop pass. ModemCallStep runs AlarmCallStep for the answering task and
 * supervises a connected line through SuperviseLine. When no line is connected, it picks a site
 * whose event is on, keeps the gap since the last call, dials through DialSite and drives the
 * retry wait. CheckConnectedSite makes a dialled or answered line a connection, and SuperviseLine,
 * LineLost or an incoming hang-up end it through HangUpModem. The fields phase, pending, current,
 * type, retries, retrying, incoming_state and the app's connected_site carry the state between
 * passes.
 */
#include "modem/modem_call.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/tavro_app.h"
#include "app/texts.h"
#include "commonlib/device_address.h"
#include "events/informing.h"
#include "modem/modem_messages.h"
#include "plclink/codes.h"
#include "plctools/plctools.h"
#include "settings/station_files.h"
#include "settingsfiles/file_names.h"
#include "sheetlink/sheetlink.h"

namespace tavro {

namespace {

constexpr std::int16_t kDeviceDT = 9;
constexpr int kLastConnection = 65;
constexpr int kRequestWordMax = 4095;
constexpr int kLastEvent = 1599;
constexpr int kModemRing = 2;
constexpr int kModemConnect = 10;
constexpr int kRequestRetryMs = 500;

// What the modem said as its result code: digits, or the words of a modem
// that answers in words.
int modem_result(const char* said) {
  // Leading CR, LF and spaces are skipped: "\r\n2" gives 2, "\r\nCONNECT 9600" gives kModemConnect
  // (10), and any other text that starts neither with a digit nor with a known word gives -1.
  std::string_view text(said);
  while (!text.empty() && (text.front() == '\r' || text.front() == '\n' || text.front() == ' ')) text.remove_prefix(1);
  if (!text.empty() && text.front() >= '0' && text.front() <= '9') return std::atoi(std::string(text).c_str());
  if (text.starts_with("RING")) return kModemRing;
  if (text.starts_with("CONNECT")) return kModemConnect;
  return -1;
}


}  // namespace

CModemCall::CModemCall(CTavroApp& app) : app_(app) {}

bool CModemCall::modem_main() const { return app_.MainTask.port_kind == plclink::kPortModem; }

// Index 1 names the alarm task; any other index names the main task.
plclink::OpenRecord& CModemCall::task(int index) { return index == 1 ? app_.AlarmTask : app_.MainTask; }

// -1 means no task answers calls; otherwise the value is used as a task index for task().
int CModemCall::receiving_task() const { return app_.settings.alarm_mode; }

std::uint32_t CModemCall::Seconds(std::uint32_t since) const {
  // The unsigned subtraction keeps the elapsed time right across a wrap of the tick. The result is
  // truncated: 2999 ms gives 2.
  return (app_.environment().tick() - since) / 1000;
}

std::string CModemCall::SiteText(int site, int message) const {
  // A site index in range is shown by its connection number; any other value is shown as it
  // stands.
  const int number = site >= 0 && site < static_cast<int>(sites_.sites.size()) ? sites_.sites[static_cast<std::size_t>(site)].connection : site;
  char middle[32];
  std::snprintf(middle, sizeof middle, "%d : ", number);
  return app_.Message(msg::kConnectionNumber) + middle + app_.Message(message);
}

void CModemCall::ShowModem(std::int16_t code, const std::string& text) {
  SheetShowModemMessage(code, code == sheetlink::kShowClose ? nullptr : text.c_str());
}

void CModemCall::ReadCancel() { cancel = SheetGetModemCancel() != 0 ? 1 : 0; }

// ------------------------------------------------------------------ sites

int CModemCall::InitModemCall() {
  // The connection state is reset in every case. The sites file is read only when some task deals
  // with the modem, and a failed read makes the start fail with -1.
  app_.connected_site = -1;
  connected_network = -1;
  phase = call_phase::kIdle;
  incoming_state = incoming::kIdle;
  line = line_state::kJustConnected;
  app_.work.own_station = 1;
  retrying = -1;
  pending = -1;
  retry_start_ = 0;
  last_call_end_.reset();
  if (receiving_task() != -1 || modem_main()) {
    if (ReadModemSites() != 0) return -1;
    connected_once = false;
  }
  return 0;
}

int CModemCall::ReloadModemSites() {
  if (receiving_task() == -1 && !modem_main()) return 0;
  return ReadModemSites();
}

int CModemCall::ReadModemSites() {
  const ModemSitesFile read = parse_modem_sites(read_whole_file(WorkFile(app_, settingsfiles::names::kModemSites)));
  // On failure sites_ is left as it was. A version mismatch shows the file's version; any other
  // failure shows the unreadable message.
  if (read.code == kModemSitesRead) {
    sites_ = read.settings;
    return 0;
  }
  app_.CloseMessageWindows();
  if (read.code == kModemSitesVersion) {
    char text[256];
    std::snprintf(text, sizeof text, kVersionErrorFormat, kVersionText, read.file_version.c_str());
    app_.environment().error_box(text, app_.Message(msg::kModemSitesCaption));
    return kModemSitesVersion;
  }
  app_.environment().error_box(app_.Message(msg::kModemSitesUnreadable), kErrorCaption);
  return kModemSitesUnreadable;
}

// ------------------------------------------------------------------ step

void CModemCall::ModemCallStep() {
  if (receiving_task() == -1 && !modem_main()) return;
  if (app_.MainTask.port_kind == plclink::kPortEthernet17) return;
  // -2 in connected_site marks a line that has been lost.
  if (app_.connected_site == -2) LineLost();
  AlarmCallStep();
  if (modem_main() && receiving_task() == 1 && app_.settings.reception_mode == 1) {
    // The main task answers calls too.
    if (connected_once && app_.connected_site == -1) incoming_state = incoming::kAnswered;
    // alarm_mode is 0 only for this second call, so receiving_task() names the main task, and is
    // then set back to 1; each task thus gets one AlarmCallStep in this pass.
    app_.settings.alarm_mode = 0;
    AlarmCallStep();
    app_.settings.alarm_mode = 1;
  }
  if (app_.connected_site >= 0) {
    // A return of 1 means the call ended in this pass, and its end tick starts the gap before the
    // next call.
    if (SuperviseLine() == 1) last_call_end_ = app_.environment().tick();
    return;
  }
  // Outgoing calls are made only on a main modem task, and only while no incoming call is in
  // progress.
  if (!modem_main() || incoming_state != incoming::kIdle) return;

  const sheetlink::EventTable events = ReadEventTable();
  // end_wanted_ abandons a retry or a wait for the gap. An interrupt event on skips the rest of
  // the step.
  end_wanted_ = EventOn(events, sites_.end);
  if (EventOn(events, sites_.interrupt)) return;
  // connect_all turns on the once event of every site, unless an end is wanted, and is then reset,
  // so it acts only once.
  if (EventOn(events, sites_.connect_all)) {
    if (!end_wanted_) {
      for (const ModemSite& site : sites_.sites) {
        if (site.once_event >= 0) SheetSetEvent(site.once_event, 1);
      }
    }
    SheetSetEvent(sites_.connect_all, 0);
  }
  ReadCancel();

  // On a fixed line nothing is dialled; ConnectModem65 runs when the core reports the main task as
  // the modem's owner.
  if (app_.settings.modem65 != 0) {
    if (app_.core().modem_owner(&app_.MainTask) != 0) ConnectModem65();
    return;
  }

  const int count = sites_.retry_count;
  // In a retry, the end event or cancel abandons the call and resets its trigger. Once the wait is
  // over, each dial counts a retry. With retry_count 3, the first dial and three retries make four
  // dials; then the call is given up.
  if (phase == call_phase::kRetrying) {
    if (end_wanted_) {
      ResetTrigger(current, type);
      phase = call_phase::kIdle;
    } else if (cancel != 0) {
      phase = call_phase::kIdle;
      cancel = 0;
      ResetTrigger(current, type);
    } else if (RetryWaitOver(current)) {
      ++retries;
      if (DialSite(current) == 0) {
        phase = call_phase::kIdle;
      } else if (retries < count && retrying != -2) {
        StartRetryWait(current);
      } else {
        ResetTrigger(current, type);
        phase = call_phase::kIdle;
        // Giving up also starts the gap before the next call.
        last_call_end_ = app_.environment().tick();
        cancel = 0;
        ShowModem(sheetlink::kShowClose, {});
      }
    }
    return;
  }
  // The call waits out the gap since the last call before dialling the pending site.
  if (phase == call_phase::kWaitingToDial) {
    if (cancel != 0) {
      phase = call_phase::kIdle;
    } else if (end_wanted_) {
      ResetTrigger(pending, type);
      pending = -1;
      phase = call_phase::kIdle;
      // Clearing the end tick lets the next call dial without a gap.
      last_call_end_.reset();
    } else if (NextCallWaitOver(pending)) {
      current = pending;
      pending = -1;
      const int result = DialSite(current);
      if (result == 0) {
        phase = call_phase::kIdle;
      } else if (count > 0 && retrying == -1 && result != kDialNoRetry) {
        last_call_end_.reset();
        retrying = current;
        phase = call_phase::kRetrying;
        StartRetryWait(current);
      } else {
        ResetTrigger(current, type);
        phase = call_phase::kIdle;
      }
    }
    return;
  }
  // A pending site left by a wait that cancel ended has its trigger reset here, one pass later.
  if (pending != -1) {
    ResetTrigger(pending, type);
    pending = -1;
    return;
  }
  int chosen = -1;
  // The once events of all sites are looked at first, and held events only when no once event is
  // on. Within a pass the lowest site index wins, and type records which kind of event chose the
  // site.
  for (int pass = 0; pass < 2 && chosen == -1; ++pass) {
    for (std::size_t i = 0; i < sites_.sites.size(); ++i) {
      const ModemSite& site = sites_.sites[i];
      if (EventOn(events, pass == 0 ? site.once_event : site.always_event)) {
        chosen = static_cast<int>(i);
        type = pass == 0 ? call_type::kOnce : call_type::kHeld;
        break;
      }
    }
  }
  if (chosen == -1) return;
  // A cancel still showing from an earlier wait resets the new trigger instead of dialling.
  if (cancel != 0) {
    ResetTrigger(chosen, type);
    return;
  }
  current = chosen;
  retries = 0;
  retrying = -1;
  if (!NextCallWaitOver(chosen)) {
    pending = chosen;
    phase = call_phase::kWaitingToDial;
    return;
  }
  const int result = DialSite(chosen);
  if (result == 0) return;
  // No retry is started after a dial that refused to retry, after a cancelled dial (retrying -2),
  // or when retry_count is 0.
  if (result == kDialNoRetry || retrying == -2 || count == 0) {
    ResetTrigger(chosen, type);
    return;
  }
  retrying = chosen;
  phase = call_phase::kRetrying;
  StartRetryWait(chosen);
}

void CModemCall::ResetTrigger(int site, int call) {
  // An index out of range is ignored, and a negative event number means the site has no such
  // event.
  if (site < 0 || site >= static_cast<int>(sites_.sites.size())) return;
  const ModemSite& s = sites_.sites[static_cast<std::size_t>(site)];
  const std::int16_t event = call == call_type::kOnce ? s.once_event : s.always_event;
  if (event >= 0) SheetSetEvent(event, 0);
}

void CModemCall::ResetCallTrigger() {
  // Once calls and answered incoming calls reset the once event. A fixed line resets the reception
  // event, and a held call resets its held event.
  if (type == call_type::kOnce || incoming_state == incoming::kConnected) {
    ResetTrigger(current, call_type::kOnce);
  } else if (app_.settings.modem65 != 0) {
    SheetSetEvent(static_cast<std::int16_t>(app_.settings.reception_event), 0);
  } else {
    ResetTrigger(current, call_type::kHeld);
  }
}

// ------------------------------------------------------------------ waits

void CModemCall::StartRetryWait(int site) {
  // With no resend wait, no wait is started, and RetryWaitOver returns true at once.
  if (sites_.resend_wait <= 0) return;
  retry_start_ = app_.environment().tick();
  ShowModem(sheetlink::kShowWithCancel, SiteText(site, msg::kWaiting) + std::to_string(sites_.resend_wait) +
                                            app_.Message(msg::kUntilRetry));
  ReadCancel();
}

bool CModemCall::RetryWaitOver(int site) {
  const std::uint32_t passed = Seconds(retry_start_);
  // With resend_wait 30 and 12 seconds passed, 18 is shown as the time left.
  if (sites_.resend_wait > 0 && passed < static_cast<std::uint32_t>(sites_.resend_wait)) {
    ShowModem(sheetlink::kShowWithCancel, SiteText(site, msg::kWaiting) +
                                              std::to_string(sites_.resend_wait - passed) +
                                              app_.Message(msg::kUntilRetry));
    ReadCancel();
    return false;
  }
  ShowModem(sheetlink::kShowClose, {});
  return true;
}

bool CModemCall::NextCallWaitOver(int site) {
  // Without an earlier call end the dial goes at once. With call_gap 60 and 45 seconds passed, 15
  // is shown.
  const std::uint32_t passed = last_call_end_ ? Seconds(*last_call_end_) : 0;
  if (!last_call_end_ || passed >= static_cast<std::uint32_t>(sites_.call_gap)) {
    // The phase is set to idle here when the gap is over, so the caller only changes it when the
    // dial needs a retry.
    phase = call_phase::kIdle;
    return true;
  }
  ShowModem(sheetlink::kShowWithCancel, SiteText(site, msg::kWaiting) +
                                            std::to_string(sites_.call_gap - passed) +
                                            app_.Message(msg::kUntilNextCall));
  ReadCancel();
  return false;
}

// ------------------------------------------------------------------ dialling

int CModemCall::DialSite(int site) {
  // The site index is not range-checked here; callers pass the index of an existing site.
  const ModemSite& s = sites_.sites[static_cast<std::size_t>(site)];
  // The dialling text appears only until the first connection has been made.
  if (!connected_once) {
    ShowModem(sheetlink::kShowTextOnly,
              SiteText(site, msg::kDialling) + "( " + std::to_string(retries + 1) + app_.Message(msg::kAttempt));
  }
  // A number is dialled only when it holds nothing but dial characters.
  if (!dialable_number(s.phone)) {
    const std::string text = app_.Message(msg::kDialFailed);
    SheetShowError(sheetlink::kShowTextOnly, text.c_str());
    app_.WriteMessageLog(place_text("CModemCall DialSite", msg::kDialFailed,
                                    text + " (" + std::to_string(s.connection) + ")"),
                         logcode::kDialRefused);
    ShowModem(sheetlink::kShowClose, {});
    return kDialNoRetry;
  }
  std::string dial;
  // Mode 1 dials with the tone command ATDT, mode 2 with the task's own prefix up to its NUL or
  // the end of the buffer, and any other mode with the pulse command ATDP.
  switch (app_.MainTask.dial_mode) {
    case 1: dial = "ATDT" + s.phone; break;
    case 2:
      dial = std::string(app_.MainTask.dial_prefix, strnlen(app_.MainTask.dial_prefix, sizeof app_.MainTask.dial_prefix)) +
             s.phone;
      break;
    default: dial = "ATDP" + s.phone; break;
  }
  const int result = app_.core().dial(&app_.MainTask, dial.c_str());
  ShowModem(sheetlink::kShowClose, {});
  // When the line is up, the stations are checked after a pause. If they fail, the modem is hung
  // up, and a cancel given meanwhile stops any further retries.
  if (result == 0 || result == kDialLineUp) {
    app_.environment().sleep(kAfterDialMs);
    if (CheckConnectedSite(site, true) == 0) {
      connect_time_ = app_.environment().tick();
      connected_once = true;
      SheetShowMessage(sheetlink::kShowClose, nullptr);
      return 0;
    }
    SheetShowMessage(sheetlink::kShowClose, nullptr);
    HangUpModem(0);
    if (cancel != 0) retrying = -2;
    return -1;
  }
  // A cancelled dial sets retrying to -2, so neither the retry phase nor a new retry follows.
  if (result == kDialCancelled) {
    retrying = -2;
    ShowModem(sheetlink::kShowWithOk, SiteText(site, msg::kCallAbandoned));
    HangUpModem(0);
    return result;
  }
  SheetShowError(sheetlink::kShowTextOnly, app_.Message(msg::kDialFailed).c_str());
  // The retry text appears only while retries remain.
  if (retries < sites_.retry_count) {
    ShowModem(sheetlink::kShowWithCancel, SiteText(site, msg::kDialRetry));
    ReadCancel();
  }
  return result;
}

bool CModemCall::WriteNotify(int station, std::int16_t kind, std::int32_t number, std::int16_t value) {
  const int code = PlcWriteBit(&app_.work, &app_.MainTask, static_cast<std::int16_t>(station), kind, -1, number, value);
  if (code == 0) return true;
  ReportEventWriteError(app_, code);
  return false;
}

bool CModemCall::PulseFixedNotify() {
  // A negative relay number means there is no relay to pulse. The relay is switched off, then on
  // again after pulse_width × 100 ms, so pulse_width 5 gives 500 ms; a failed off-write skips the
  // on-write.
  if (app_.settings.notify_relay_number < 0) return true;
  const int station = app_.settings.root == 1 ? 0 : 1;
  const std::int16_t kind = app_.settings.notify_relay_kind;
  const std::int32_t number = app_.settings.notify_relay_number;
  if (!WriteNotify(station, kind, number, 0)) return false;
  app_.environment().sleep(static_cast<std::uint32_t>(app_.settings.pulse_width) * 100);
  return WriteNotify(station, kind, number, 1);
}

void CModemCall::ClearStations() { std::ranges::fill(app_.work.station_state, plctools::kStationSilent); }

void CModemCall::ReadOwnLinkBlock() {
  // The own link words are zeroed first, so a failed read leaves zeros, and the failure has the
  // stations checked again.
  std::ranges::fill(OwnLinkWords(app_), std::int16_t{0});
  if (PlcReadLinkArea(&app_.work, app_.link_table.data(), &app_.MainTask,
                      static_cast<std::int16_t>(app_.work.own_station - 1)) != 0) {
    app_.CheckStations(0);
  }
}

void CModemCall::FollowUpJobs() {
  app_.cTrigger.CheckTriggers();
  app_.cTrigger.CheckTriggers();
  app_.HandOverFileRequests();
  app_.HandOverMacroRequests();
  app_.cSound.CheckSounds();
}

int CModemCall::CheckConnectedSite(int site, bool announce) {
  const ModemSite& s = sites_.sites[static_cast<std::size_t>(site)];
  // Each failure returns its own kSite code; 0 means the site is connected.
  if (app_.ReadPcUnit(s.connection) != 0) return kSiteNoSelection;
  std::vector<int> stations;
  for (int st = 0; st < kModemStationFlags; ++st) {
    if (app_.StationEnable[static_cast<std::size_t>(st)] != 0) stations.push_back(st);
  }
  if (stations.empty()) {
    SheetShowError(sheetlink::kShowTextOnly, SiteText(site, msg::kNoStationInUse).c_str());
    return kSiteNoStations;
  }
  const int kind = app_.MainTask.port_kind;
  const bool line_port = kind == plclink::kPortSerial || kind == plclink::kPortUsb || kind == plclink::kPortModem;
  // When root is 1 on a line-type port, a route is chosen only once: through the first answering
  // station whose link type is not kLinkTypeUnsigned.
  bool route_pending = app_.settings.root == 1 && line_port;
  const std::uint32_t wait_ms = app_.MainTask.connect_time * 1000;
  auto answers = [&](int st) { return app_.work.station_state[static_cast<std::size_t>(st)] == plctools::kStationAnswers; };
  int silent = -1;
  // Probing repeats while a station is silent, for at most the task's
  // connection wait time (counted in the pauses between the rounds).
  for (std::uint32_t waited = 0;; waited += kProbePauseMs) {
    silent = -1;
    for (int st : stations) {
      if (answers(st)) continue;
      app_.ProbeStation(static_cast<std::int16_t>(st));
      if (!answers(st)) {
        if (silent == -1) silent = st;
        SheetShowMessage(sheetlink::kShowTextOnly, with_number(app_.Message(msg::kModemStationSilent), st).c_str());
        continue;
      }
      if (route_pending && app_.work.link_type[static_cast<std::size_t>(st)] != plctools::kLinkTypeUnsigned) {
        route_pending = false;
        app_.core().select_route(&app_.MainTask, st, 1);
      }
    }
    if (silent == -1 || waited >= wait_ms) break;
    app_.environment().sleep(kProbePauseMs);
  }
  const bool any = std::ranges::any_of(stations, answers);
  // No answering station means the line is lost. If only some are silent, the first silent one is
  // shown in an OK box and the connection goes on.
  if (!any) {
    SheetShowError(sheetlink::kShowTextOnly,
                   app_.Message(app_.settings.modem65 != 0 ? msg::kFixedLineLost : msg::kLineLost).c_str());
    return kSiteSilent;
  }
  if (silent != -1) {
    SheetShowError(sheetlink::kShowWithOk, with_number(app_.Message(msg::kStationSilent), silent).c_str());
  }
  if (app_.ReadRelaySettings(s.network) != 0) return kSiteNoRelays;
  // Only dialled connections set the notify event; an answered alarm call passes false.
  if (announce) {
    const int event = app_.settings.modem65 != 0 ? app_.settings.notify_event : s.notify_event;
    if (event >= 0) SheetSetEvent(static_cast<std::int16_t>(event), 1);
  }
  if (s.notify_kind >= 0) {
    // Each flagged station that answers is written 0. After one pause, only the stations whose
    // 0-write succeeded are written 1. If no station answers after that, the site counts as
    // silent.
    std::vector<int> written;
    for (int st : stations) {
      if (s.notify_stations[static_cast<std::size_t>(st)] == 1 && answers(st) &&
          WriteNotify(st, s.notify_kind, s.notify_number, 0)) {
        written.push_back(st);
      }
    }
    if (!written.empty()) app_.environment().sleep(static_cast<std::uint32_t>(app_.settings.pulse_width) * 100);
    for (int st : written) WriteNotify(st, s.notify_kind, s.notify_number, 1);
    if (!std::ranges::any_of(stations, answers)) return kSiteSilent;
  }
  // A connection change while operating, as when a unit connects: a
  // last-cycle hand-shake waits one check for it.
  if (app_.operating.load() != 0) app_.single_change_pending = 1;
  ReadOwnLinkBlock();
  // connected_site takes the site's connection number, not its index, and is set only after every
  // check has passed.
  app_.connected_site = s.connection;
  connected_network = s.network;
  current = site;
  FollowUpJobs();
  return 0;
}

// ------------------------------------------------------------------ line

void CModemCall::NotifyContactsOff() {
  // On a fixed line only the fixed relay is switched off. Otherwise the notify contact of each
  // flagged station of the current site that still answers is switched off.
  if (app_.settings.modem65 != 0) {
    if (app_.settings.notify_relay_number >= 0) {
      WriteNotify(app_.settings.root == 1 ? 0 : 1, app_.settings.notify_relay_kind, app_.settings.notify_relay_number, 0);
    }
    return;
  }
  if (current < 0 || current >= static_cast<int>(sites_.sites.size())) return;
  const ModemSite& s = sites_.sites[static_cast<std::size_t>(current)];
  if (s.notify_kind < 0) return;
  for (int st = 0; st < kModemStationFlags; ++st) {
    if (s.notify_stations[static_cast<std::size_t>(st)] == 1 &&
        app_.work.station_state[static_cast<std::size_t>(st)] == plctools::kStationAnswers) {
      WriteNotify(st, s.notify_kind, s.notify_number, 0);
    }
  }
}

void CModemCall::StartCallPass(bool start) { app_.callPassActive = start ? 1 : 0; }

int CModemCall::SuperviseLine() {
  // A drop forced by the core sets the call pass and the holds, so the branch below lets the line
  // go in this same pass.
  if (app_.core().drop_forced(&app_.MainTask) == 1) {
    line = line_state::kPassRunning;
    app_.callPassActive = 1;
    app_.collectHeld = 1;
    app_.fileHeld = 1;
    app_.macroHeld = 1;
  } else if (line == line_state::kJustConnected) {
    line = line_state::kPassRunning;
    return 0;
  }
  if (line == line_state::kPassRunning) {
    bool may_start = true;
    const ModemSite* site =
        current >= 0 && current < static_cast<int>(sites_.sites.size()) ? &sites_.sites[static_cast<std::size_t>(current)] : nullptr;
    // A held or fixed-line call may start its pass once its event is off (on a fixed line, once
    // the core reports line_wanted as 1), or once time_limit minutes have passed: time_limit 5
    // gives 300 seconds.
    if (incoming_state != incoming::kConnected && (type == call_type::kHeld || type == call_type::kFixedLine)) {
      const bool off = app_.settings.modem65 != 0 ? app_.core().line_wanted(&app_.MainTask) == 1
                                                   : site == nullptr || !EventOn(ReadEventTable(), site->always_event);
      const bool limit = site != nullptr && site->time_limit > 0 &&
                         Seconds(connect_time_) >= static_cast<std::uint32_t>(site->time_limit) * 60;
      may_start = off || limit;
    } else if (incoming_state != incoming::kConnected && type == call_type::kReception) {
      const bool on = EventOn(ReadEventTable(), app_.settings.reception_event);
      // reception_seen_ stays set once the event has been seen on, and the pass may start when the
      // event is off again after that, or when reception_wait seconds have passed and the event is
      // off.
      reception_seen_ = reception_seen_ || on;
      const bool passed = app_.settings.reception_wait > 0 &&
                          Seconds(ring_time_) >= static_cast<std::uint32_t>(app_.settings.reception_wait);
      may_start = (reception_seen_ || passed) && !on;
    }
    // While a call pass is active and collectHeld is set, the holds are cleared, the notify
    // contacts are switched off and the line is let go; this marks the pass done.
    if (app_.callPassActive != 0 && app_.collectHeld.load() != 0) {
      StartCallPass(false);
      app_.collectHeld = 0;
      app_.fileHeld = 0;
      app_.macroHeld = 0;
      NotifyContactsOff();
      app_.core().let_line_go(&app_.MainTask);
      if (app_.settings.modem65 != 0) {
        // The other tasks of the line are given a bounded time to let it go.
        std::uint32_t waited = 0;
        // On a fixed line the other tasks get up to kReleaseWaitMs, in kReleaseStepMs steps. After
        // that the loss is shown and logged, and the call still ends.
        while (app_.core().line_still_held(&app_.MainTask) == 1 && waited < kReleaseWaitMs) {
          app_.environment().sleep(kReleaseStepMs);
          waited += kReleaseStepMs;
        }
        if (waited >= kReleaseWaitMs) {
          const std::string text = app_.Message(msg::kFixedLineLost);
          SheetShowError(sheetlink::kShowTextOnly, text.c_str());
          app_.WriteMessageLog(place_text("CModemCall SuperviseLine", msg::kFixedLineLost, text), logcode::kLineNotFreed);
        }
      }
      line = line_state::kPassDone;
    } else if (app_.callPassActive == 0 && may_start) {
      if (type == call_type::kHeld) ResetTrigger(current, call_type::kHeld);
      if (type == call_type::kReception) SheetSetEvent(static_cast<std::int16_t>(app_.settings.reception_event), 0);
      StartCallPass(true);
    }
  }
  if (line != line_state::kPassDone) return 0;
  const std::string head = app_.settings.modem65 != 0
                               ? app_.Message(msg::kFixedLine)
                               : app_.Message(msg::kConnectionNumber) + std::to_string(app_.connected_site) + " : ";
  ShowModem(sheetlink::kShowTextOnly, head + app_.Message(msg::kCallEnded));
  // The stations and the connection fields are cleared between HoldWorker and ReleaseWorker.
  app_.HoldWorker();
  ClearStations();
  app_.connected_site = -1;
  connected_network = -1;
  app_.work.own_station = 1;
  line = line_state::kJustConnected;
  app_.ReleaseWorker();
  if (type == call_type::kOnce) ResetTrigger(current, call_type::kOnce);
  reception_seen_ = false;
  // After an incoming call the answering task is hung up, with -1 read as the main task; after an
  // outgoing call the main task is hung up.
  HangUpModem(incoming_state != incoming::kIdle ? std::max(receiving_task(), 0) : 0);
  return 1;
}

void CModemCall::LineLost() {
  SheetShowError(sheetlink::kShowTextOnly,
                 app_.Message(app_.settings.modem65 != 0 ? msg::kFixedLineLost : msg::kLineLost).c_str());
  if (app_.core().line_wanted(&app_.MainTask) == 1) app_.core().let_line_go(&app_.MainTask);
  ResetCallTrigger();
  app_.HoldWorker();
  std::ranges::fill(OwnLinkWords(app_), std::int16_t{0});
  ClearStations();
  app_.connected_site = -1;
  connected_network = -1;
  app_.work.own_station = 1;
  line = line_state::kJustConnected;
  StartCallPass(false);
  app_.collectHeld = 0;
  app_.fileHeld = 0;
  app_.macroHeld = 0;
  app_.ReleaseWorker();
  HangUpModem(0);
  // Recording the end tick makes the next outgoing call wait the gap after a lost line.
  last_call_end_ = app_.environment().tick();
}

int CModemCall::HangUpModem(int index) {
  plclink::OpenRecord& t = task(index);
  std::int16_t& open_flag = index == 1 ? app_.alarm_open : app_.main_open;
  const bool fixed = app_.settings.modem65 != 0;
  if (fixed) PlcEtherInit();
  // The hanging-up text is not shown for held or fixed-line calls on a fixed line.
  if (!(fixed && (type == call_type::kHeld || type == call_type::kFixedLine))) {
    ShowModem(sheetlink::kShowTextOnly, app_.Message(msg::kHangingUp));
  }
  const std::string text(t.dial_prefix, strnlen(t.dial_prefix, sizeof t.dial_prefix));
  const int closed = app_.core().hang_up(&t, text.c_str());
  // The flag is cleared without reopening the task, since the program is closing.
  if (app_.closing()) {
    // The program closes: the task goes without waiting to be opened again.
    PlcClose(&t);
    open_flag = 0;
    ShowModem(sheetlink::kShowClose, {});
    return closed;
  }
  app_.environment().sleep(kAfterCloseMs);
  PlcClose(&t);
  auto reopen = [&] {
    open_flag = 0;
    app_.environment().sleep(kBeforeReopenMs);
    t.unit_kind = 0;
    const int code = PlcOpen(app_.frame_id(), &app_.work, &t);
    if (fixed && receiving_task() == -1) app_.core().watch_modem_line(&app_.MainTask);
    if (code == 0 || code == kCloseNotOurs) open_flag = 1;
    return code;
  };
  // A normal hang-up is followed by one reopen and, once the main link is ready, a station check.
  // If the hang-up or that reopen returned kCloseNotOurs, the task is reopened once more;
  // kCloseNotOurs from PlcOpen still marks the task as open.
  int code = closed;
  if (closed != kCloseNotOurs) {
    code = reopen();
    if (app_.IsMainLinkReady() == 1) app_.CheckStations(0);
  }
  if (closed == kCloseNotOurs || code == kCloseNotOurs) code = reopen();
  // After an outgoing call that reopened cleanly, connected_once is cleared, so the next dial
  // shows its dialling text again.
  if (code == 0 && incoming_state == incoming::kIdle) connected_once = false;
  incoming_state = incoming::kIdle;
  if (code != 0) {
    app_.CloseMessageWindows();
    app_.environment().error_box(app_.Message(msg::kModemReopenFailed), kProgramName);
  }
  ShowModem(sheetlink::kShowClose, {});
  return code;
}

// ------------------------------------------------------------------ incoming calls

bool CModemCall::ReadRequest(int index, std::int16_t (&words)[3]) {
  // Three words are read from the request register, which is the alarm register on a fixed line.
  // There are at least two tries, 500 ms apart, and tries go on until connect_time seconds of
  // pauses have passed: connect_time 2 gives five tries.
  const std::int16_t station = app_.settings.root == 1 ? 0 : 1;
  const bool fixed = app_.settings.modem65 != 0;
  const std::int16_t kind = fixed ? kDeviceDT : sites_.request_kind;
  const std::int16_t number = fixed ? app_.settings.alarm_register : sites_.request_number;
  const std::uint32_t wait_ms = task(index).connect_time * 1000;
  std::uint32_t waited = 0;
  for (int tries = 1;; ++tries) {
    if (PlcReadWords(&app_.work, &task(index), station, kind, number, -1, 3, words) == 0) return true;
    if (tries >= 2 && waited >= wait_ms) break;
    app_.environment().sleep(kRequestRetryMs);
    waited += kRequestRetryMs;
  }
  // A request that cannot be read marks the station silent.
  app_.work.station_state[static_cast<std::size_t>(station)] = plctools::kStationSilent;
  SheetShowError(sheetlink::kShowTextOnly, app_.Message(msg::kRequestUnreadable).c_str());
  return false;
}

void CModemCall::ApplyRequestEvent(std::int16_t word) {
  // The word is a relay number in hexadecimal digits: its word part and
  // its bit.
  std::int32_t event = -1;
  // Only 0 to 4095 are taken, at most three hexadecimal digits: 291 becomes the text "123" for
  // commonlib_K_get_num16. A result outside 0 to 1599 is refused and logged.
  if (word >= 0 && word <= kRequestWordMax) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(word));
    event = commonlib_K_get_num16(hex);
  }
  char text[96];
  if (event < 0 || event > kLastEvent) {
    std::snprintf(text, sizeof text, "CModemCall AlarmCallStep: request %d refused", word);
    app_.WriteMessageLog(text, logcode::kAlarmCallEvent);
    return;
  }
  SheetSetEvent(static_cast<std::int16_t>(event), 1);
  std::snprintf(text, sizeof text, "CModemCall AlarmCallStep: event V%X set by a call", static_cast<unsigned>(event));
  app_.WriteMessageLog(text, logcode::kAlarmCallEvent);
}

void CModemCall::AlarmCallStep() {
  const int receiver = receiving_task();
  if (receiver < 0) return;
  // While a site is connected, only the alarm task (receiver 1) answers calls.
  if (app_.connected_site >= 0 && receiver != 1) return;
  plclink::OpenRecord& t = task(receiver);
  char said[16] = {};
  if (incoming_state == incoming::kIdle) {
    // In the idle state only a RING starts a call, and its tick starts the answer wait.
    if (app_.core().modem_said(&t, 10, said, 0) > 0 && modem_result(said) == kModemRing) {
      ring_time_ = app_.environment().tick();
      incoming_state = incoming::kRinging;
    }
    return;
  }
  if (incoming_state == incoming::kRinging) {
    // CONNECT answers the call, and any code other than RING hangs up. Silence for connect_time
    // seconds also hangs up.
    if (app_.core().modem_said(&t, 10, said, 1) > 0) {
      const int code = modem_result(said);
      if (code == kModemConnect) {
        incoming_state = incoming::kAnswered;
      } else if (code != kModemRing) {
        incoming_state = incoming::kHangUp;
        if (receiver == 1) SheetShowError(sheetlink::kShowTextOnly, app_.Message(msg::kCallNotAnswered).c_str());
      }
    } else if (Seconds(ring_time_) >= t.connect_time) {
      incoming_state = incoming::kHangUp;
    }
    if (incoming_state == incoming::kRinging) return;
  }
  bool reception = false;
  if (incoming_state == incoming::kAnswered) {
    std::int16_t words[3] = {};
    const bool fixed = app_.settings.modem65 != 0;
    // Without a fixed line, a request register kind of 0 means there is no request register, so
    // the call is hung up.
    if (!fixed && sites_.request_kind == 0) {
      SheetShowError(sheetlink::kShowTextOnly, app_.Message(msg::kNoRequestRegister).c_str());
      incoming_state = incoming::kHangUp;
    } else {
      app_.environment().sleep(kBeforeRequestMs);
      if (!ReadRequest(receiver, words)) incoming_state = incoming::kHangUp;
    }
    if (incoming_state == incoming::kAnswered) {
      const bool alarm_on = app_.settings.alarm_flag != 0;
      const bool rec = app_.settings.reception_mode != 0;
      const bool same_port = app_.MainTask.port_number == app_.AlarmTask.port_number;
      // The alarm task always takes a site call. The main task takes one when reception is off and
      // the alarm flag is on, or when both are on, words[2] is 0 and both tasks share a port. With
      // reception on, the alarm flag on and words[2] 1, the call is a reception call; any other
      // call is hung up.
      const bool site_call = receiver == 1 || (!rec && alarm_on) || (rec && alarm_on && words[2] == 0 && same_port);
      reception = !site_call && rec && (!alarm_on || words[2] == 1);
      if (site_call) {
        ShowModem(sheetlink::kShowWithOk, app_.Message(msg::kAlarmCall));
        const int number = words[0];
        // words[0] names the connection, from 1 to 65.
        if (number < 1 || number > kLastConnection) {
          SheetShowError(sheetlink::kShowTextOnly, app_.Message(msg::kNoSuchConnection).c_str());
          incoming_state = incoming::kHangUp;
        } else if (receiver == 0) {
          if (fixed) {
            if (ConnectModem65() != 0) incoming_state = incoming::kHangUp;
          } else {
            const auto found = std::ranges::find(sites_.sites, number, &ModemSite::connection);
            if (found == sites_.sites.end()) {
              incoming_state = incoming::kHangUp;
            } else {
              const int site = static_cast<int>(found - sites_.sites.begin());
              ShowModem(sheetlink::kShowTextOnly, SiteText(site, msg::kAlarmCallConnected));
              ClearStations();
              type = call_type::kOnce;
              if (CheckConnectedSite(site, false) != 0) incoming_state = incoming::kHangUp;
            }
          }
        }
      } else if (reception) {
        type = call_type::kReception;
        if (!connected_once) ShowModem(sheetlink::kShowTextOnly, app_.Message(msg::kReceptionCall));
      } else {
        incoming_state = incoming::kHangUp;
      }
    }
    if (incoming_state == incoming::kAnswered) {
      // Every call still answered sets the event named by words[1].
      ApplyRequestEvent(words[1]);
      if (receiver == 1) app_.CheckStations(0);
    }
  }
  // A site call on the main task that did not connect a site is hung up.
  if (incoming_state == incoming::kAnswered && !reception && app_.connected_site < 0 && receiver == 0) {
    incoming_state = incoming::kHangUp;
  }
  if (incoming_state == incoming::kAnswered) {
    ShowModem(sheetlink::kShowClose, {});
    if (reception) {
      // The line is kept for the reception time, or until the event set
      // for it has been seen on and is off again.
      if (app_.settings.reception_wait <= 0) SheetSetEvent(static_cast<std::int16_t>(app_.settings.reception_event), 1);
      reception_seen_ = false;
      app_.ProbeStation(app_.settings.root == 1 ? std::int16_t{0} : std::int16_t{1});
      // 0 marks the line as in use when a reception call has no site.
      if (app_.connected_site < 0) {
        app_.connected_site = 0;
        connected_network = 0;
      }
      incoming_state = incoming::kIdle;
    } else {
      incoming_state = incoming::kConnected;
    }
    app_.collection.all_new = 1;
    return;
  }
  if (incoming_state == incoming::kHangUp) {
    ShowModem(sheetlink::kShowClose, {});
    const std::int16_t station = app_.settings.root == 1 ? 0 : 1;
    // The own station is marked silent before the task is hung up.
    app_.work.station_state[static_cast<std::size_t>(station)] = plctools::kStationSilent;
    HangUpModem(receiver);
    incoming_state = incoming::kIdle;
  }
}

int CModemCall::ConnectModem65() {
  // The fixed line uses the relay settings of network 0. The relay is pulsed whether or not the
  // station answered the probe.
  if (app_.ReadRelaySettings(0) != 0) return -1;
  const std::int16_t station = app_.settings.root == 1 ? 0 : 1;
  app_.ProbeStation(station);
  PulseFixedNotify();
  if (app_.work.station_state[static_cast<std::size_t>(station)] != plctools::kStationAnswers) {
    SheetShowError(sheetlink::kShowTextOnly, app_.Message(msg::kFixedLineLost).c_str());
    return kSiteSilent;
  }
  app_.work.own_station = 1;
  ReadOwnLinkBlock();
  app_.connected_site = 0;
  connected_network = 0;
  FollowUpJobs();
  if (app_.settings.notify_event >= 0) SheetSetEvent(static_cast<std::int16_t>(app_.settings.notify_event), 1);
  connected_once = true;
  // Inside an incoming call the call type is left as AlarmCallStep set it, and the retry and
  // connection-time fields are left as they are.
  if (incoming_state == incoming::kIdle) {
    type = call_type::kFixedLine;
    retries = 0;
    retrying = -1;
    connect_time_ = app_.environment().tick();
  }
  return 0;
}

}  // namespace tavro
