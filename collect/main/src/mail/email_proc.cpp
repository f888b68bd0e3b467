/*
 * Handles mail definitions from reading to informing the PLC. It reads them from the settings file
 * and sees when each one's trigger, an event or a PLC relay, comes on. It then composes the mail,
 * hands it to the mail queue library, and informs the PLC by event or relay until the trigger goes
 * off. Each definition's progress is kept in states_, and relay_set_ remembers which informing
 * relays were set. PollMail sends what is pending before it looks for new triggers, and
 * PublishMailStatus hands each triggered definition's sheet details to sheetlink.
 */
#include "mail/email_proc.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "app/tavro_app.h"
#include "app/texts.h"
#include "events/event_messages.h"
#include "commonlib/messages.h"
#include "events/informing.h"
#include "mail/mail_messages.h"
#include "maillink/maillink.h"
#include "platform/atomic_file.h"
#include "plctools/plctools.h"
#include "settings/station_files.h"
#include "sheetlink/sheetlink.h"

namespace tavro {

namespace fs = std::filesystem;

namespace {

template <std::size_t N>
void copy_text(char (&field)[N], const std::string& text) {
  // At most N-1 bytes are copied and the field is always terminated, so a longer text is cut to
  // fit.
  const std::size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

template <std::size_t N>
std::string buffer_text(const char (&field)[N]) {
  // strnlen stops at N, so a field filled without a terminator still gives at most N characters.
  return std::string(field, ::strnlen(field, N));
}

// Any trigger kind other than an event counts as a relay trigger.
bool relay_trigger(const CMailData& definition) { return definition.GetTriggerKind() != kMailTriggerEvent; }

// Why the queue library refused a mail, as Message.log says it.
std::string queue_refusal(int result) {
  switch (result) {
    case kMailMissingArgument: return "To, Subject or Body missing";
    case kMailNoFolder: return "no work folder, SENDFOLDER or LOGFOLDER";
    case kMailFolderFailed: return "the queue or log folder cannot be made";
    case kMailNoFreeName: return "every name of the second is taken";
    case kMailWriteFailed: return "the file cannot be written";
    case kMailBadHeadText: return "To, Cc, Bcc or Subject holds a line break or a control character";
    case kMailTooLarge: return "the mail is larger than the mail manager takes";
    default: return "unknown result";
  }
}

}  // namespace

// Only the cell data has its tabs turned into commas. For example, text "Alarm" with cell data
// "1\t2" gives "Alarm\r\n1,2", and an empty text gives just "1,2".
std::string MailBody(std::string_view message_text, std::string_view cell_data) {
  std::string body(message_text);
  if (!body.empty()) body += "\r\n";
  const std::size_t start = body.size();
  body += cell_data;
  std::replace(body.begin() + static_cast<std::ptrdiff_t>(start), body.end(), '\t', ',');
  return body;
}

// When only the book is attached, the list ends in ';'.
std::string MailAttachments(const CMailData& definition, std::string_view book_path) {
  std::string list;
  if (definition.GetAttachBook(0)) {
    list += book_path;
    list += ';';
  }
  if (definition.GetAttachFile()) list += definition.GetAttachFileName();
  return list;
}

sheetlink::MailStatusRecord MailStatusFor(const CMailData& definition) {
  sheetlink::MailStatusRecord record;
  // Zeroed first, so unused bytes of the text fields reach sheetlink as 0.
  std::memset(&record, 0, sizeof record);
  record.cell_data = definition.GetCellData() ? 1 : 0;
  record.all_sheets = definition.GetAttachBook(1) ? 1 : 0;
  record.attach_book = definition.GetAttachBook(0) ? 1 : 0;
  copy_text(record.sheet, definition.GetSheetName());
  copy_text(record.start_cell, definition.GetCell(0));
  copy_text(record.end_cell, definition.GetCell(1));
  return record;
}

// ------------------------------------------------------------------ read

bool CEMailProc::MailDataRead() {
  CMailDataArray array;
  bool execute = false;
  std::string version;
  std::string folder = app_.settings.work_folder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  const int code = ReadMailDataFile(folder, execute, array, version);
  // Everything is reset before the result is checked, so a failed read leaves no definitions and
  // mail switched off.
  definitions_.clear();
  states_.fill(mail_state::kIdle);
  relay_set_.fill(false);
  app_.mail_enabled = 0;
  if (code == kReadMailDataOk) {
    for (int i = 0; i < array.GetSize() && i < kMailDefinitionCount; ++i) definitions_.push_back(array.GetAt(i));
    // Padded to kMailDefinitionCount, so the loops over that count can index definitions_ after a
    // good read. After a failed read, definitions_ is empty and those loops return early.
    definitions_.resize(kMailDefinitionCount);
    app_.mail_enabled = execute ? 1 : 0;
    return true;
  }
  std::string text;
  int number = 0;
  // A version mismatch shows its own box and logs message number 0, while a missing file and an
  // unreadable one get their own message numbers.
  if (code == kReadMailDataVersionText) {
    ShowVersionBox(app_, version, kVersionErrorCaption);
    text = "Version Error";
  } else {
    number = code == kReadMailDataCannotOpen ? msg::kMailDataMissing : msg::kMailDataUnreadable;
    text = app_.Message(number);
    ShowReadError(app_, text, " ERROR MESSAGE");
  }
  app_.WriteMessageLog(place_text("CEMailProc MailDataRead", number, text), logcode::kEventRead);
  return false;
}

// ------------------------------------------------------------ exchange

fs::path CEMailProc::CellDataFolder() const { return fs::path(app_.settings.work_folder) / kMailCellDataFolder; }

bool CEMailProc::PrepareCellDataFolder() {
  const fs::path folder = CellDataFolder();
  std::error_code ec;
  // Errors from creating the folder are ignored, and lstat decides instead. The path must be a
  // directory itself, not a link, owned by this user, and it is then made private with mode 0700.
  fs::create_directory(folder, ec);
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return false;
  return ::chmod(folder.c_str(), 0700) == 0;
}

int CEMailProc::TakeCellData(const std::string& path, std::string& data) {
  data.clear();
  if (path.empty()) return kComposeOk;
  // The spreadsheet side names the file, and it is deleted once read: only
  // a file of the user's own in the exchange folder is taken.
  std::error_code ec;
  // Both folders are resolved before they are compared, so another spelling of the same folder
  // still matches.
  const fs::path folder = fs::weakly_canonical(CellDataFolder(), ec);
  if (ec) return kComposeCellDataRefused;
  const fs::path named(path);
  const fs::path parent = fs::weakly_canonical(named.parent_path(), ec);
  // Only a plain file name directly inside the exchange folder passes; ".", ".." and a path ending
  // in a separator are refused.
  if (ec || parent != folder || named.filename().empty() || named.filename() == "." ||
      named.filename() == "..") {
    return kComposeCellDataRefused;
  }
  // The file is rebuilt from the resolved folder and the bare name, so the folder that was checked
  // is the one used.
  const fs::path file = folder / named.filename();
  struct stat info {};
  // lstat does not follow links, so a link in the folder is not taken for a regular file.
  if (::lstat(file.c_str(), &info) != 0) {
    // No cell data was written: the mail goes without.
    return errno == ENOENT ? kComposeOk : kComposeReadFailed;
  }
  if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return kComposeCellDataRefused;
  std::optional<std::string> bytes = read_whole_file(file);
  if (!bytes) return kComposeReadFailed;
  data = std::move(*bytes);
  // An error while removing the file is ignored, since the data has already been read.
  fs::remove(file, ec);
  return kComposeOk;
}

// ------------------------------------------------------------- compose

int CEMailProc::ComposeMail(const CMailData& definition, const std::string& book_path,
                            const std::string& cell_data_path) {
  // Only bad_alloc is turned into a result code, and any other exception leaves ComposeMail.
  try {
    std::string cell_data;
    // Refused or unreadable cell data stops the mail before anything is queued.
    if (const int code = TakeCellData(cell_data_path, cell_data); code != kComposeOk) return code;
    const std::string body = MailBody(definition.GetMessageText(), cell_data);
    const std::string attachments = MailAttachments(definition, book_path);
    const std::string to = definition.GetAddress(0);
    const std::string cc = definition.GetAddress(1);
    const std::string bcc = definition.GetAddress(2);
    const std::string subject = definition.GetSubject();
    // queue_result_ keeps the library's answer so that ReportNotQueued can log it.
    queue_result_ = CreateSendMailFile(to.c_str(), subject.c_str(), body.c_str(), cc.c_str(), bcc.c_str(),
                                       attachments.c_str(), definition.GetCompress() ? 1 : 0);
    return queue_result_ == kMailQueued ? kComposeOk : kComposeNotQueued;
  } catch (const std::bad_alloc&) {
    return kComposeNoMemory;
  }
}

void CEMailProc::ReportNotQueued(int index, int code) {
  // Refused cell data has its own message, and every other failure says the mail was not queued.
  // The definition is named by its 1-based number.
  const int number = code == kComposeCellDataRefused ? msg::kCellDataRefused : msg::kMailNotQueued;
  const std::string text = with_number(app_.Message(number), index + 1);
  SheetShowMessage(sheetlink::kShowTextOnly, text.c_str());
  std::string detail = std::to_string(code);
  // The queue's own result and its reason are added only when the library refused the mail.
  if (code == kComposeNotQueued) {
    detail += "; queue " + std::to_string(queue_result_) + ": " + queue_refusal(queue_result_);
  }
  app_.WriteMessageLog(place_text("CEMailProc ComposeMail", number, text + " (" + detail + ")"),
                       logcode::kMailNotQueued);
}

// ---------------------------------------------------------------- send

bool CEMailProc::WriteRelay(const CMailData& definition, std::int16_t value) {
  const CMailData::RelayDevice relay = definition.GetRelayDevice();
  // On the Ethernet unit ports only the station's own unit is written; one
  // that is not connected is a failed write, said and tried again.
  const StationLine line(app_, relay.node, &app_.MainTask, "CEMailProc SendPendingMails");
  if (line.record() == nullptr) {
    line.ShowMissing(app_, relay.node);
    return false;
  }
  plctools::PlcWorkBlock& work = *line.work();
  // A result of 0 is success, and any other code is turned into a network error text.
  const int code = PlcWriteBit(&work, line.record(), relay.node, relay.kind, -1, relay.number, value);
  if (code == 0) return true;
  char text[COMMONLIB_NETERR_TEXT_SIZE] = {};
  // Only when commonlib_K_neterr returns nonzero is the text shown and the station marked silent.
  if (commonlib_K_neterr(work.node, work.command, static_cast<std::int16_t>(code), app_.settings.language, text) !=
      0) {
    SheetShowError(sheetlink::kShowTextOnly, text);
    // The station is taken as not answering until it is probed again, so
    // that its relay-triggered definitions wait for it (in the block the
    // write went through, and in the one they are checked against).
    const std::int16_t node = work.node;
    // The node is checked against the station range before it indexes either state array.
    if (node >= 0 && node < plctools::kStations) {
      work.station_state[node] = plctools::kStationSilent;
      app_.work.station_state[node] = plctools::kStationSilent;
    }
  }
  return false;
}

std::int16_t CEMailProc::Inform(int index, const CMailData& definition) {
  static_cast<void>(index);
  // The event is set even when the relay write then fails. The retry in SendPendingMails writes
  // only the relay, not the event again.
  if (definition.GetInformEvent()) SheetSetEvent(definition.GetEventNo(), 1);
  if (!definition.GetInformRelay()) return mail_state::kSent;
  return WriteRelay(definition, 1) ? mail_state::kSent : mail_state::kInformRetry;
}

void CEMailProc::SendPendingMails() {
  if (definitions_.empty()) return;
  bool relay_on = false;
  for (int i = 0; i < kMailDefinitionCount; ++i) {
    const CMailData& definition = definitions_[static_cast<std::size_t>(i)];
    std::int16_t& state = states_[static_cast<std::size_t>(i)];
    if (state == mail_state::kInformRetry) {
      // The mail went already; only the relay is written again.
      if (WriteRelay(definition, 1)) {
        state = mail_state::kSent;
        relay_set_[static_cast<std::size_t>(i)] = true;
        relay_on = true;
      }
      continue;
    }
    if (state != mail_state::kToSend) continue;
    // The trigger event is cleared before composing, because DetectMailTriggers marks an event
    // definition triggered whenever its event is on, whatever its state.
    if (!relay_trigger(definition)) SheetSetEvent(definition.GetTriggerNo(), 0);
    sheetlink::MailDataBuffer buffer;
    std::memset(&buffer, 0, sizeof buffer);
    // The zeroed buffer is passed for definition i and its book_path and cell_data_path are read
    // afterwards. An empty cell data path means the mail goes without cell data.
    SheetPutMailData(static_cast<std::int16_t>(i), &buffer);
    const int code = ComposeMail(definition, buffer_text(buffer.book_path), buffer_text(buffer.cell_data_path));
    if (code != kComposeOk) {
      // Nothing went out, so the PLC is not told it did; the definition
      // waits for its trigger to go off like a sent one.
      ReportNotQueued(i, code);
      state = mail_state::kSent;
      continue;
    }
    state = Inform(i, definition);
    if (state == mail_state::kSent && definition.GetInformRelay()) {
      relay_set_[static_cast<std::size_t>(i)] = true;
      relay_on = true;
    }
  }
  // The PLC sees the informing relays on for at least the pulse width.
  if (relay_on) app_.environment().sleep(static_cast<std::uint32_t>(app_.settings.pulse_width) * 100U);
  const std::span<std::int16_t> words = OwnLinkWords(app_);
  for (int i = 0; i < kMailDefinitionCount; ++i) {
    const CMailData& definition = definitions_[static_cast<std::size_t>(i)];
    std::int16_t& state = states_[static_cast<std::size_t>(i)];
    // Both newly sent definitions and those whose relay reset failed earlier are checked for their
    // trigger going off.
    if (state != mail_state::kSent && state != mail_state::kResetRetry) continue;
    if (relay_trigger(definition)) {
      const int number = definition.GetTriggerNo();
      // A relay trigger's number selects word number/16 and bit number%16; number 35 is bit 3 of
      // word 2. While that relay is on, the definition stays where it is.
      if (RelayOn(words, static_cast<std::int16_t>(number / 16), static_cast<std::uint16_t>(1U << (number % 16)))) {
        continue;
      }
    }
    bool& relay = relay_set_[static_cast<std::size_t>(i)];
    // A definition with no informing relay set goes straight back to idle. Otherwise the relay is
    // written off, and a failed write leaves the definition in reset retry for the next poll.
    if (!relay) {
      state = mail_state::kIdle;
    } else if (WriteRelay(definition, 0)) {
      relay = false;
      state = mail_state::kIdle;
    } else {
      state = mail_state::kResetRetry;
    }
  }
}

int CEMailProc::DetectMailTriggers() {
  if (definitions_.empty()) return 0;
  const sheetlink::EventTable events = ReadEventTable();
  const std::span<std::int16_t> words = OwnLinkWords(app_);
  const bool ready = app_.IsMainLinkReady() == 1;
  int result = 0;
  for (int i = 0; i < kMailDefinitionCount; ++i) {
    const CMailData& definition = definitions_[static_cast<std::size_t>(i)];
    std::int16_t& state = states_[static_cast<std::size_t>(i)];
    if (!definition.GetExecute()) continue;
    const int number = definition.GetTriggerNo();
    // Event triggers mark a definition triggered whenever the event is on. Relay triggers do so
    // only from idle, and only while the main link is ready.
    if (!relay_trigger(definition)) {
      if (EventOn(events, number)) {
        state = mail_state::kTriggered;
        result = 1;
      }
      continue;
    }
    if (state != mail_state::kIdle || !ready) continue;
    if (!RelayOn(words, static_cast<std::int16_t>(number / 16), static_cast<std::uint16_t>(1U << (number % 16)))) {
      continue;
    }
    const int station = definition.GetRelayDevice().node;
    // A definition whose relay station is marked silent waits until that station is probed again.
    if (station >= 0 && station < plctools::kStations &&
        app_.work.station_state[station] == plctools::kStationSilent) {
      continue;
    }
    state = mail_state::kTriggered;
    result = 1;
  }
  return result;
}

int CEMailProc::PollMail() {
  // Sending first lets a definition that has just gone back to idle be detected in the same call.
  // The result is 1 when any definition was marked triggered.
  SendPendingMails();
  return DetectMailTriggers();
}

void CEMailProc::ChangeStates(std::int16_t from, std::int16_t to) {
  for (std::int16_t& state : states_) {
    if (state == from) state = to;
  }
}

bool CEMailProc::AnyInState(std::int16_t state) const {
  return std::ranges::find(states_, state) != states_.end();
}

void CEMailProc::PublishMailStatus() {
  // This loop is also bounded by definitions_.size(), since there are none after a failed read.
  for (int i = 0; i < kMailDefinitionCount && static_cast<std::size_t>(i) < definitions_.size(); ++i) {
    if (states_[static_cast<std::size_t>(i)] != mail_state::kTriggered) continue;
    const sheetlink::MailStatusRecord record = MailStatusFor(definitions_[static_cast<std::size_t>(i)]);
    SheetPutMailStatus(static_cast<std::int16_t>(i), &record);
  }
}

}  // namespace tavro
