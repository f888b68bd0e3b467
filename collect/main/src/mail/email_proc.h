// CEMailProc: the e-mail events. A definition whose trigger fires is
// announced to the spreadsheet side (send state 1), which prepares its cell
// data and answers with a mail reset (state 2); the mail is then composed
// and queued once for the mail manager, the PLC is told through the
// informing event and relay (state 3), and the definition waits for its
// trigger to go off before it can fire again.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "csvexport/mail_data.h"
#include "sheetlink/records.h"

namespace tavro {

class CTavroApp;

// Send states of a definition.
namespace mail_state {
inline constexpr std::int16_t kIdle = 0;
inline constexpr std::int16_t kTriggered = 1;  // announced to the spreadsheet side
inline constexpr std::int16_t kToSend = 2;     // the spreadsheet side has its cell data ready
inline constexpr std::int16_t kSent = 3;       // queued (or given up); waits for the trigger to go off
inline constexpr std::int16_t kResetRetry = 4;  // switching the informing relay off is tried again
// Queued, and switching the informing relay on is tried again: the mail
// itself is not sent a second time.
inline constexpr std::int16_t kInformRetry = 5;
}  // namespace mail_state

// Results of ComposeMail.
inline constexpr int kComposeOk = 0;
inline constexpr int kComposeReadFailed = -2;     // the cell-data file could not be read
inline constexpr int kComposeNoMemory = -3;
inline constexpr int kComposeCellDataRefused = -4;  // not a file of the user in the exchange folder
inline constexpr int kComposeNotQueued = -5;        // the queue library refused the mail

// The body of a mail: the message text, a line end after a text that is
// not empty, then the cell data with every tab turned into a comma.
std::string MailBody(std::string_view message_text, std::string_view cell_data);
// The attachment list: the book and ";" when it is attached, then the
// definition's own files when they are.
std::string MailAttachments(const CMailData& definition, std::string_view book_path);
// The mail status the spreadsheet side gets for a definition.
sheetlink::MailStatusRecord MailStatusFor(const CMailData& definition);

class CEMailProc {
 public:
  explicit CEMailProc(CTavroApp& app) : app_(app) {}
  virtual ~CEMailProc() = default;

  // Reads W_MAILDATA.PLC; false (after its box and log line) stops the start.
  bool MailDataRead();
  // The e-mail step: mails to send, then triggers; 1 when a definition was
  // newly triggered.
  int PollMail();
  void SendPendingMails();
  int DetectMailTriggers();
  int ComposeMail(const CMailData& definition, const std::string& book_path,
                  const std::string& cell_data_path);

  // Every definition in state `from` goes to `to` (the mail reset, the
  // start command).
  void ChangeStates(std::int16_t from, std::int16_t to);
  bool AnyInState(std::int16_t state) const;
  std::int16_t state(int index) const { return states_.at(static_cast<std::size_t>(index)); }
  void set_state(int index, std::int16_t state) { states_.at(static_cast<std::size_t>(index)) = state; }
  const std::vector<CMailData>& definitions() const { return definitions_; }
  // The exchange folder of the cell-data files.
  std::filesystem::path CellDataFolder() const;
  // Makes the exchange folder, owner-only; false when it cannot be made so.
  bool PrepareCellDataFolder();

  // The mail status of every definition announced (state 1).
  void PublishMailStatus();

 private:
  // The informing event and relay of a queued mail; the state it leaves.
  std::int16_t Inform(int index, const CMailData& definition);
  bool WriteRelay(const CMailData& definition, std::int16_t value);
  void ReportNotQueued(int index, int code);
  // The cell data named by the spreadsheet side: read and deleted. Empty
  // when there is none; the code is kComposeOk or a failure.
  int TakeCellData(const std::string& path, std::string& data);

  CTavroApp& app_;
  // The queue library's result for the mail composed last: Message.log
  // says why a mail was not queued.
  int queue_result_ = 0;
  std::vector<CMailData> definitions_;
  std::array<std::int16_t, kMailDefinitionCount> states_{};
  // The informing relays switched on and not yet off again.
  std::array<bool, kMailDefinitionCount> relay_set_{};
};

}  // namespace tavro
