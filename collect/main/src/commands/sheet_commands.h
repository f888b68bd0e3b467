// The spreadsheet side's commands: start operation with a sheet (1), read
// the sheet again (2), publish everything (3), read it again while
// collecting with a stop hand-over (4), reload every setting (10), close the
// program (11) and stop operation (99). A command decides the operating
// flag, on which every job for the spreadsheet side depends.
#pragma once

#include <cstdint>
#include <string>

#include "sheetlink/records.h"

namespace tavro {

class CTavroApp;

// LsExcelSendCommand's answers besides 0 and -1.
inline constexpr std::int16_t kCloseRefused = 1;

class SheetCommands {
 public:
  explicit SheetCommands(CTavroApp& app) : app_(app) {}

  // The answer for SheetAck: 0 done, -1 failed (or not carried out), 1 the
  // close was refused by the user.
  std::int16_t LsExcelSendCommand(const sheetlink::SheetCommandRecord& record);
  std::int16_t ReloadOperation(int type, bool events_unchanged, const std::string& name);
  std::int16_t ReReadSheet(const std::string& name);
  void ClearLinkState();
  std::int16_t CloseFromSheet();
  // True when the last command answered the spreadsheet side itself (a close,
  // or a stop hand-over that must be answered before it is taken) or leaves
  // its answer to a later pass: a second answer could close an exchange
  // opened meanwhile.
  bool answered() const { return answered_; }

  // The Ethernet-thread mode's stop hand-over of command 4 goes on over the
  // passes of the main loop, which meanwhile serves what the threads need
  // (link channel 1, the advise of the stop report): one look per pass.
  void StopHandOverStep();
  bool stop_hand_over_pending() const { return hand_over_ != HandOver::kNone; }
  // Until the hand-over has answered its command (with the stop report),
  // the main loop serves no other exchange: sheetlink takes an answer for
  // the exchange taken up last, and the hand-over took up none of its own.
  bool answer_held() const { return hand_over_ == HandOver::kFirstCycles || hand_over_ == HandOver::kPausing; }

 private:
  // Command 10: refused while connections are in use, held back while
  // requests are pending, else every setting is read again.
  std::int16_t ReloadAll(const sheetlink::SheetCommandRecord& record, const std::string& name);
  static constexpr int kNothingPending = 0;
  static constexpr int kFilesPending = 1;
  static constexpr int kMacrosPending = 2;
  int PendingRequests() const;
  std::int16_t ReReadWhileCollecting(const std::string& name);
  void RestartThreadsWithStop();
  // The stage given up after its time limit is logged, and the hand-over
  // goes on as if it had ended.
  bool HandOverStageOver(bool done);
  // The stop report taken (or given up): the threads run again.
  void FinishStopHandOver();
  void StoreNames(const sheetlink::SheetCommandRecord& record);
  // The sheet's file requests handed over and announced on channel 2.
  void HandOverSheetFiles();
  bool thread_mode() const;
  void HoldCollection();
  void ResumeCollection();
  // The main loop's pass flags start afresh.
  void ResetPassFlags();
  void ArmStopReport();

  CTavroApp& app_;
  bool answered_ = false;
  // The stages of the stop hand-over: the threads' first cycles with every
  // record, the threads paused, the stop report taken by the spreadsheet
  // side.
  enum class HandOver { kNone, kFirstCycles, kPausing, kStopTaken };
  HandOver hand_over_ = HandOver::kNone;
  std::uint32_t stage_since_ = 0;
};

}  // namespace tavro
