#include "commands/sheet_commands.h"

#include <algorithm>
#include <cstring>

#include "app/tavro_app.h"
#include "app/texts.h"
#include "events/event_messages.h"
#include "events/informing.h"
#include "mail/mail_manager.h"
#include "mail/mail_messages.h"
#include "modem/modem_messages.h"
#include "bitconvert/bitconvert.h"
#include "formularun/formularun.h"
#include "messagerun/messagerun.h"
#include "platform/endpoint.h"
#include "plclink/codes.h"
#include "sheet/sheet_definitions.h"
#include "sheetlink/sheetlink.h"
#include "threads/tavro_thread.h"

namespace tavro {

namespace {

using sheetlink::SheetCommandRecord;

constexpr std::int16_t kFailed = -1;

// A converter library without its settings file is simply not used, as at
// the start; any other result is a failure.
bool library_ready(std::int16_t code, std::int16_t not_installed) { return code == 0 || code == not_installed; }

}  // namespace

bool SheetCommands::thread_mode() const { return app_.settings.ether_thread_mode != 0; }

void SheetCommands::StoreNames(const SheetCommandRecord& record) {
  app_.book_name = field_text(record.book);
  app_.sheet_name = field_text(record.sheet);
}

std::int16_t SheetCommands::LsExcelSendCommand(const SheetCommandRecord& record) {
  const std::string name = definitions_name(field_text(record.book), field_text(record.sheet));
  answered_ = false;
  // A stop hand-over still waiting for the spreadsheet side to take its
  // report ends before another command changes what the threads do.
  if (hand_over_ != HandOver::kNone && record.type != sheetlink::kCommandPublishAll) FinishStopHandOver();
  switch (record.type) {
    case sheetlink::kCommandStart: {
      app_.operating = 0;
      StoreNames(record);
      // A start finds the main task gone with its manager and opens it again.
      app_.ReopenWhenManagerGone();
      const std::int16_t result = ReloadOperation(sheetlink::kCommandStart, true, name);
      // The old mail manager has to be gone before a new one starts, or the
      // new one finds its mutex and ends at once: the main loop waits for
      // that over its passes.
      app_.mail_manager.Close(app_.mail_enabled != 0);
      app_.cMail.ChangeStates(mail_state::kTriggered, mail_state::kIdle);
      return result;
    }
    case sheetlink::kCommandReread: {
      app_.HoldWorker();
      ClearLinkState();
      StoreNames(record);
      const std::int16_t result = ReReadSheet(name);
      app_.ReleaseWorker();
      app_.read_caches.clear();
      return result;
    }
    case sheetlink::kCommandPublishAll:
      app_.collection.all_new = 1;
      for (auto& thread : app_.EtherThreadList) thread->SetFullPublication(1);
      app_.alarm.full_publication = 1;
      return 0;
    case sheetlink::kCommandRereadCollecting:
      StoreNames(record);
      return ReReadWhileCollecting(name);
    case sheetlink::kCommandReload:
      return ReloadAll(record, name);
    case sheetlink::kCommandClose:
      return CloseFromSheet();
    case sheetlink::kCommandStop:
      app_.operating = 0;
      app_.SetSheetBusy(1);
      for (LinkChannel& channel : app_.channels) channel.state = link_state::kIdle;
      app_.mail_manager.Close(false);
      app_.read_caches.clear();
      return 0;
    default:
      return 0;
  }
}

int SheetCommands::PendingRequests() const {
  const bool sheet_files = std::ranges::any_of(app_.sheet.file_definitions(), [](const SheetFileDefinition& d) {
    return d.pending != sheet_file_pending::kNone;
  });
  if (!app_.channels[kFileChannel].idle() || app_.cFile.ProcessPending() || sheet_files) return kFilesPending;
  if (std::ranges::any_of(app_.cMacro.states, [](std::int16_t s) { return s == informing::kRequested; })) {
    return kMacrosPending;
  }
  return kNothingPending;
}

std::int16_t SheetCommands::ReloadAll(const SheetCommandRecord& record, const std::string& name) {
  // Connections in use would lose their settings under them.
  if (app_.connected_site != -1 || app_.connected_count.load() != 0 || app_.accepted_count.load() != 0) {
    const int number = app_.MainTask.port_kind == plclink::kPortModem ? msg::kReloadModemConnected
                                                                      : msg::kReloadUnitsConnected;
    app_.environment().error_box(app_.Message(number), kProgramName);
    return 0;
  }
  if (const int pending = PendingRequests(); pending != kNothingPending) {
    const bool files = pending == kFilesPending;
    const int number = files ? msg::kFileRequestsPending : msg::kMacroRequestsPending;
    const std::string text = app_.Message(number);
    app_.environment().error_box(text, kProgramName);
    app_.WriteMessageLog(place_text("App LsExcelSendCommand", number, text),
                         files ? logcode::kFilesPending : logcode::kMacrosPending);
    return 0;
  }
  StoreNames(record);
  return ReloadOperation(sheetlink::kCommandReload, false, name);
}

void SheetCommands::HandOverSheetFiles() {
  if (app_.sheet.counts.files == 0) return;
  if (app_.HandOverFileDefinitions() > 0) app_.channels[kFileChannel].announce();
}

std::int16_t SheetCommands::ReloadOperation(int type, bool events_unchanged, const std::string& name) {
  static_cast<void>(events_unchanged);
  bool failed = false;
  // 1.
  for (LinkChannel& channel : app_.channels) channel.clear();
  // 2.
  if (!app_.cMacro.ReadMacros()) {
    SheetShowError(sheetlink::kShowTextOnly, app_.Message(msg::kMacrosFailed).c_str());
    failed = true;
  }
  // 3.
  const bool reload = type == sheetlink::kCommandReload;
  if (reload && !app_.cTimer.ReadTimers()) {
    SheetShowError(sheetlink::kShowTextOnly, app_.Message(msg::kTimersFailed).c_str());
    failed = true;
  }
  // 4.
  app_.collection.clear_cursors();
  app_.SetSheetBusy(1);
  // 5.
  if (app_.LsExcelSheetRead(name) == kSheetUnreadable) {
    app_.operating = 0;
  } else {
    // 6. A failure before this step keeps operation stopped.
    const std::int16_t block = app_.settings.modem65 != 0
                                   ? std::int16_t{0}
                                   : static_cast<std::int16_t>(std::max<int>(app_.connected_site, 1));
    const bool stations = app_.ReadPcUnit(block) == 0;
    app_.operating = !failed && stations ? 1 : 0;
    // 7. For a reload.
    if (reload) {
      if (!app_.cFile.ReloadFileEvents()) app_.operating = 0;
      if (!app_.cAppStart.ReadAppStart()) app_.operating = 0;
      const int kind = app_.MainTask.port_kind;
      bool later = true;
      if (kind == plclink::kPortSerial || kind == plclink::kPortEthernet || kind == plclink::kPortUsb) {
        later = app_.ReadRelaySettings(std::max<int>(app_.connected_site, 0)) == 0;
      }
      if (later && app_.cModem.ReloadModemSites() != 0) later = false;
      if (later && app_.cTrigger.ReadTriggers() != 0) later = false;
      if (!later) app_.operating = 0;
    }
    // 8. The converters, every time.
    if (!library_ready(FormulaInit(), FORMULA_NOT_INSTALLED)) {
      app_.environment().error_box(app_.Message(msg::kFormulasFailed), kErrorCaption);
      app_.operating = 0;
    } else if (!library_ready(BitTextInit(), BITTEXT_NOT_INSTALLED)) {
      SheetShowError(sheetlink::kShowTextOnly, app_.Message(msg::kBitTextsFailed).c_str());
      app_.operating = 0;
    } else if (!library_ready(WordMsgInit(), WORDMSG_NOT_INSTALLED)) {
      app_.environment().error_box(app_.Message(msg::kWordMessagesFailed), kErrorCaption);
      app_.operating = 0;
    } else {
      if (app_.cSound.ReadSounds() != 0) app_.operating = 0;
    }
    // 9.
    HandOverSheetFiles();
  }
  // 10.
  const bool operating = app_.operating.load() != 0;
  app_.collection.all_new = operating ? 1 : 0;
  for (auto& thread : app_.EtherThreadList) thread->SetFullPublication(operating ? 1 : 0);
  app_.alarm.full_publication = operating ? 1 : 0;
  return operating ? 0 : kFailed;
}

// The collection waits while the sheet is read: the polling threads pause
// in the Ethernet-thread mode, else the worker is held.
void SheetCommands::HoldCollection() {
  if (thread_mode()) {
    app_.PauseThreads();
  } else {
    app_.HoldWorker();
  }
}

void SheetCommands::ResumeCollection() {
  if (thread_mode()) {
    app_.RunThreads(true);
    app_.alarm.full_publication = 1;
  } else {
    app_.ReleaseWorker();
  }
}

void SheetCommands::ResetPassFlags() {
  app_.collectHeld = 0;
  app_.collection.pass_complete = 0;
  app_.collectDone = 0;
}

// The next pass ends with a stop report.
void SheetCommands::ArmStopReport() {
  app_.collection.stop_reported = 0;
  ResetPassFlags();
  app_.SetStopPending();
}

std::int16_t SheetCommands::ReReadSheet(const std::string& name) {
  HoldCollection();
  app_.SetSheetBusy(0);
  ResetPassFlags();
  std::int16_t result = kFailed;
  if (app_.LsExcelSheetRead(name) != kSheetUnreadable) {
    HandOverSheetFiles();
    app_.collection.all_new = 1;
    result = 0;
  }
  ResumeCollection();
  return result;
}

void SheetCommands::ClearLinkState() {
  for (LinkChannel& channel : app_.channels) channel.clear();
  app_.collection.clear_cursors();
  std::int16_t state = 0;
  SheetGetLinkState(&state);
  if (state == sheetlink::kLinkDisplay || state == sheetlink::kLinkFiles) SheetClearLinkState(&state);
}

std::int16_t SheetCommands::ReReadWhileCollecting(const std::string& name) {
  HoldCollection();
  app_.read_caches.clear();
  app_.collection.clear_cursors();
  ArmStopReport();
  app_.SetSheetBusy(0);
  if (app_.LsExcelSheetRead(name) == kSheetUnreadable) {
    SheetSetLinkState(sheetlink::kLinkCollectionStopped);
    app_.AnnounceStop();
    ResumeCollection();
    return kFailed;
  }
  const SheetCounts& counts = app_.sheet.counts;
  if (counts.records == counts.files) {
    app_.collection.pass_complete = 1;
  } else {
    app_.collection.pass_complete = 0;
    app_.collection.all_new = 1;
  }
  if (!thread_mode()) {
    app_.ReleaseWorker();
    return 0;
  }
  RestartThreadsWithStop();
  return 0;
}

// In the Ethernet-thread mode each thread publishes one cycle of its
// station with every record, then the stop is reported and, once the
// spreadsheet side has taken it, the threads run again. Each stage is
// looked at once a pass (StopHandOverStep): a thread's cycle needs link
// channel 1, and the report its advise, which the main loop serves.
void SheetCommands::RestartThreadsWithStop() {
  app_.threads_paused = 0;
  // The spreadsheet side cannot answer a hand-over while this command is
  // open: the one still announced gives way to the cycles with every record.
  app_.channels[kDisplayChannel].clear();
  for (auto& thread : app_.EtherThreadList) {
    thread->SetFullPublication(1);
    // The cycle starts now, not at the thread's next collection tick.
    const auto index = static_cast<std::size_t>(thread->connection_index());
    if (index < app_.CollectRequestFlags.size()) app_.CollectRequestFlags[index] = 1;
    thread->RequestRun();
  }
  ArmStopReport();
  hand_over_ = HandOver::kFirstCycles;
  stage_since_ = app_.environment().tick();
  // The answer goes with the stop report.
  answered_ = true;
}

bool SheetCommands::HandOverStageOver(bool done) {
  if (done) return true;
  if (app_.environment().tick() - stage_since_ <= kThreadWaitMs) return false;
  app_.LogTimeOut("SheetCommands::ReReadWhileCollecting");
  return true;
}

void SheetCommands::StopHandOverStep() {
  switch (hand_over_) {
    case HandOver::kNone:
      return;
    case HandOver::kFirstCycles: {
      app_.channels[kDisplayChannel].clear();
      // A thread whose station has no cell on the sheet publishes nothing.
      const auto& base = app_.sheet.sections.base;
      const bool published = std::ranges::all_of(app_.EtherThreadList, [&](const auto& thread) {
        const auto station = static_cast<std::size_t>(thread->station());
        const bool cells = station < base.size() && base[station] >= 0;
        return thread->WaitRunning(0, cells);
      });
      if (!HandOverStageOver(published)) return;
      ArmStopReport();
      app_.threads_paused = 1;
      for (auto& thread : app_.EtherThreadList) thread->RequestPause();
      hand_over_ = HandOver::kPausing;
      stage_since_ = app_.environment().tick();
      return;
    }
    case HandOver::kPausing: {
      const bool paused = std::ranges::all_of(app_.EtherThreadList,
                                              [](const auto& thread) { return thread->WaitPaused(0); });
      if (!HandOverStageOver(paused)) return;
      SheetSetLinkState(sheetlink::kLinkCollectionStopped);
      app_.AnnounceStop();
      // Answered now, so that the spreadsheet side can look.
      SheetAck(0);
      hand_over_ = HandOver::kStopTaken;
      stage_since_ = app_.environment().tick();
      return;
    }
    case HandOver::kStopTaken: {
      std::int16_t state = 0;
      SheetGetLinkState(&state);
      if (!HandOverStageOver(state == sheetlink::kLinkTaken)) return;
      FinishStopHandOver();
      return;
    }
  }
}

void SheetCommands::FinishStopHandOver() {
  if (hand_over_ == HandOver::kNone) return;
  if (hand_over_ != HandOver::kStopTaken) {
    // Cut short before the report went out: it goes now.
    SheetSetLinkState(sheetlink::kLinkCollectionStopped);
    app_.AnnounceStop();
    SheetAck(0);
  }
  hand_over_ = HandOver::kNone;
  app_.collection.stop_reported = 1;
  app_.ClearStopPending();
  app_.threads_paused = 0;
  for (auto& thread : app_.EtherThreadList) {
    thread->SetFullPublication(1);
    thread->RequestRun();
  }
  app_.alarm.full_publication = 1;
}

std::int16_t SheetCommands::CloseFromSheet() {
  if (app_.operating.load() != 0) {
    if (!app_.environment().question_box(app_.Message(msg::kCloseWhileOperating), kProgramName)) {
      app_.CloseRefused();
      return kCloseRefused;
    }
    app_.operating = 0;
  }
  if (!thread_mode()) app_.StopWorker();
  if (app_.MainTask.port_kind == plclink::kPortModem && app_.connected_site >= 0) {
    if (app_.settings.modem65 == 0) {
      SheetShowMessage(sheetlink::kShowTextOnly, app_.Message(msg::kClosingModemLine).c_str());
    }
    app_.cModem.HangUpModem(0);
    app_.cModem.connected_once = false;
    app_.connected_site = -1;
  }
  // The close is answered while the frame is still registered, so that the
  // spreadsheet side learns that it was carried out.
  SheetAck(0);
  answered_ = true;
  SheetSetMainWindow(0);
  // The frame closes on the next turn of the loop.
  if (!platform::post_message(app_.frame_id(), platform::kMsgClose, 0, 0)) app_.RequestClose();
  app_.stop_loop = 1;
  return 0;
}

}  // namespace tavro
