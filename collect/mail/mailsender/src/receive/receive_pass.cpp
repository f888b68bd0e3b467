#include "receive/receive_pass.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>

#include "mailfiles/address_files.h"
#include "receive/command_mail.h"
#include "receive/mime_decode.h"
#include "socket/mail_socket.h"

namespace mailsender {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTemporaryExtension = ".tmp";
constexpr const char* kDecodedExtension = ".$$$";
constexpr int kFreeNamesMax = 1000;

std::string system_reason(int error) { return std::strerror(error); }

// A new owner-only file holding `bytes`, synced unless it is scratch;
// never over another file or through a link.
platform::Status write_new_file(const fs::path& file, std::string_view bytes, int folder = AT_FDCWD,
                                bool sync = true) {
  const int fd = ::openat(folder, file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return platform::make_error(file.filename().string() + ": " + system_reason(errno), errno);
  std::size_t done = 0;
  int error = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (error == 0 && sync && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlinkat(folder, file.c_str(), 0);
    return platform::make_error(file.filename().string() + ": " + system_reason(error), error);
  }
  return {};
}

// Renames `from` to `to` unless `to` exists: true when done.
bool rename_without_replacing(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a link takes only a free name.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

bool present(const fs::path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string stamp_of(const platform::LocalTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

// The attachments folder of a mail that did not become a received-mail
// file; a link in its place goes, never what it points to.
void remove_tree(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
}

std::optional<mailfiles::PermittedSenders> permitted_senders(const fs::path& work_folder) {
  if (work_folder.empty()) return std::nullopt;
  mailfiles::PermittedSenders senders;
  if (mailfiles::ReadPermitAddrFile(work_folder, senders) != mailfiles::kAddressFileOk) return std::nullopt;
  return senders;
}

}  // namespace

int ReceivePass::fail(const std::string& text) {
  error_ = text;
  return -1;
}

std::string ReceivePass::free_base(const std::string& stamp, int number) const {
  for (int n = number; n < number + kFreeNamesMax; ++n) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", n);
    const std::string base = stamp + digits;
    bool taken = false;
    for (const char* extension : {kTemporaryExtension, kDecodedExtension, kReceivedMailExtension}) {
      taken = taken || present(receive_ / (base + extension)) || present(receive_log_ / (base + extension));
    }
    if (!taken && !present(receive_log_ / base)) return base;
  }
  return {};
}

void ReceivePass::remove_mail_files(const std::string& base) const {
  std::error_code ec;
  fs::remove(receive_ / (base + kTemporaryExtension), ec);
  fs::remove(receive_ / (base + kDecodedExtension), ec);
  remove_tree(receive_log_ / base);
}

// Completes what an earlier pass left: a recorded mail's .$$$ becomes its
// .mrv; the files of a mail that was never recorded go.
bool ReceivePass::prepare(Ledger& ledger) {
  std::set<std::string> pending;
  bool changed = false;
  for (const auto& [key, entry] : ledger.entries()) {
    if (entry.pending.empty()) continue;
    const fs::path decoded = receive_ / (entry.pending + kDecodedExtension);
    struct stat st;
    if (::lstat(decoded.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      bool done = st.st_nlink > 1;  // a rename by link that was cut off: the .mrv stands
      for (int n = 0; !done && n < kFreeNamesMax; ++n) {
        const std::string name = n == 0 ? entry.pending : entry.pending + "-" + std::to_string(n);
        done = !present(receive_log_ / (name + kReceivedMailExtension)) &&
               rename_without_replacing(decoded, receive_ / (name + kReceivedMailExtension));
      }
      if (st.st_nlink > 1) {
        std::error_code ec;
        fs::remove(decoded, ec);
      }
      if (!done) return false;
    }
    pending.insert(key);
  }
  for (const std::string& key : pending) {
    LedgerEntry entry = *ledger.find(key);
    entry.pending.clear();
    ledger.record(key, entry);
    changed = true;
  }
  if (changed) {
    if (auto saved = ledger.save(); !saved) {
      error_ = context_.texts.format(kTextFileFailed, "CreateReceiveMail() Ledger") + "\r\n\t" +
               saved.error().message + "\r\n";
      return false;
    }
  }
  std::error_code ec;
  for (fs::directory_iterator it(receive_, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path file = it->path();
    const std::string extension = file.extension().string();
    if (extension != kTemporaryExtension && extension != kDecodedExtension) continue;
    remove_mail_files(file.stem().string());
  }
  return true;
}

void ReceivePass::refuse(Ledger& ledger, const std::string& key, bool keep_key, const std::string& reason,
                         const std::string& sender) {
  context_.log.WriteErrorLog("RECEIVE-REFUSED [" + key + "] " + reason + "; sender " +
                             (sender.empty() ? std::string("unknown") : sender) + "\r\n");
  if (!keep_key) return;
  // Saved with the next accepted mail or at the end of the pass: a refusal
  // lost with a crash is only made once more.
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(context_.clock.now().time_since_epoch());
  ledger.record(key, LedgerEntry{false, now.count(), {}});
  ledger_unsaved_ = true;
}

bool ReceivePass::save_attachments(const std::string& base, const DecodedMail& mail) {
  if (mail.attachments.empty()) return true;
  const fs::path folder = receive_log_ / base;
  if (::mkdir(folder.c_str(), 0700) != 0) {
    error_ = "Creation of a directory went wrong.\r\n\t" + folder.string() + ": " + system_reason(errno) + "\r\n";
    return false;
  }
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) {
    error_ = "Creation of a directory went wrong.\r\n\t" + folder.string() + ": " + system_reason(errno) + "\r\n";
    return false;
  }
  bool ok = true;
  for (const ReceivedAttachment& attachment : mail.attachments) {
    platform::Status written = platform::make_error("no free name");
    for (int n = 1; n <= kFreeNamesMax; ++n) {
      const std::string name = n == 1 ? attachment.name : NumberedName(attachment.name, n);
      written = write_new_file(name, attachment.bytes, dir);
      if (written || written.error().code != EEXIST) break;
    }
    if (!written) {
      error_ = "File Access Error.\r\n\t" + written.error().message + "\r\n";
      ok = false;
      break;
    }
  }
  ::close(dir);
  return ok;
}

// A ledger with lines that cannot be read has lost what they recorded: a
// mail they named could be taken again. It is said, the file is kept as it
// was beside the ledger, and the pass writes the ledger anew from what
// could be read, so that the same damage is said once.
void ReceivePass::keep_damaged_ledger(const Ledger& ledger) {
  const std::string stamp = stamp_of(context_.clock.local(context_.clock.now()));
  fs::path copy;
  std::error_code ec;
  for (int n = 0; n < kFreeNamesMax && copy.empty(); ++n) {
    const fs::path candidate =
        receive_ / (std::string(kLedgerName) + ".damaged-" + stamp + (n == 0 ? "" : "-" + std::to_string(n)));
    if (!present(candidate)) copy = candidate;
  }
  std::string kept = "not kept: no free name";
  if (!copy.empty()) {
    fs::copy_file(ledger.file(), copy, ec);
    kept = ec ? "not kept: " + ec.message() : "kept as " + copy.filename().string();
  }
  context_.log.WriteErrorLog("LEDGER-ERROR [" + std::string(kLedgerName) + "]\r\n\t" +
                             std::to_string(ledger.damaged_lines()) +
                             " lines cannot be read, and the mails they named may be taken again; the file is " +
                             kept + "\r\n");
  ledger_unsaved_ = true;
}

int ReceivePass::CreateReceiveMail(Pop3Session& session) {
  error_.clear();
  ledger_unsaved_ = false;
  std::optional<Ledger> ledger;
  const int result = handle_mails(session, ledger);
  if (ledger && ledger_unsaved_) {
    if (auto saved = ledger->save(); !saved && result == 0) {
      return fail(context_.texts.format(kTextFileFailed, "CreateReceiveMail() Ledger") + "\r\n\t" +
                  saved.error().message + "\r\n");
    }
  }
  return result;
}

int ReceivePass::handle_mails(Pop3Session& session, std::optional<Ledger>& kept) {
  receive_ = context_.folders.GetReceiveFolder();
  receive_log_ = context_.folders.GetReceiveLogFolder();
  // A getter that cannot make its folder gives the base folder, where
  // the main program would never look.
  std::error_code ec;
  if (fs::equivalent(receive_, context_.folders.GetSendFolder(), ec) ||
      fs::equivalent(receive_log_, context_.folders.GetLogFolder(), ec)) {
    return fail("Creation of a directory went wrong.[Create Receive Folder]\r\n");
  }
  Ledger& ledger = kept.emplace(receive_ / kLedgerName);
  if (auto loaded = ledger.load(); !loaded) {
    kept.reset();
    return fail(context_.texts.format(kTextFileFailed, "CreateReceiveMail() Ledger") + "\r\n\t" +
                loaded.error().message + "\r\n");
  }
  if (ledger.damaged_lines() > 0) keep_damaged_ledger(ledger);
  if (!prepare(ledger)) return -1;

  int count = 0;
  if (session.Stat(count) != kSocketOk) return fail(session.error_text());
  std::map<int, std::string> ids;
  bool have_ids = false;
  if (count > 0) {
    const int uidl = session.Uidl(ids);
    if (uidl == kSocketFailed) return fail(session.error_text());
    have_ids = uidl == kSocketOk;
  }
  const TimePoint started = context_.clock.now();
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(started.time_since_epoch()).count();
  std::set<std::string> server_keys;
  for (const auto& [number, id] : ids) server_keys.insert(id);
  if (ledger.prune(have_ids || count == 0 ? &server_keys : nullptr, context_.settings.record_save, now)) {
    ledger_unsaved_ = true;
  }
  const std::string stamp = stamp_of(context_.clock.local(started));
  const std::optional<mailfiles::PermittedSenders> permitted = permitted_senders(context_.work_folder);
  const std::string notice = context_.texts.text(kTextAttachmentNotice);

  for (int number = 1; number <= count; ++number) {
    // A close request: the mails not begun stay on the server.
    if (context_.interruption.requested()) break;
    std::string key;
    if (have_ids) {
      const auto id = ids.find(number);
      if (id == ids.end() || !ValidLedgerKey(id->second)) continue;  // no key, no way to apply it once
      key = id->second;
    }
    auto handled = [&]() -> std::optional<int> {
      const LedgerEntry* known = ledger.find(key);
      if (known == nullptr) return std::nullopt;
      // Applied before: the server keeps it only because its deletion
      // never took effect.
      if (known->accepted && session.Dele(number) != kSocketOk) return fail(session.error_text());
      return 0;
    };
    if (have_ids) {
      if (auto done = handled()) {
        if (*done != 0) return *done;
        continue;
      }
    }
    const std::string too_large = "larger than " + std::to_string(kMailSizeCap >> 20) + " MiB";
    std::uint64_t size = 0;
    if (session.List(number, size) != kSocketOk) return fail(session.error_text());
    if (size > kMailSizeCap) {
      refuse(ledger, have_ids ? key : "message " + std::to_string(number), have_ids, too_large, "");
      continue;
    }
    std::string text;
    const int retrieved = session.Retr(number, kMailSizeCap, text);
    if (retrieved == kMailTooLarge) {
      refuse(ledger, have_ids ? key : "message " + std::to_string(number), have_ids, too_large, "");
      return fail(session.error_text());
    }
    if (retrieved != kSocketOk) return fail(session.error_text());
    // The listed size counts the message as sent; less came only when it
    // was cut off.
    if (text.size() < size) {
      return fail(context_.texts.format(kTextPartFailed, "CreateReceiveMail() RETR", "POP3") + "\r\n\t" +
                  std::to_string(text.size()) + " of " + std::to_string(size) + " bytes came\r\n");
    }
    if (!have_ids) {
      key = HashKey(text);
      if (auto done = handled()) {
        if (*done != 0) return *done;
        continue;
      }
    }

    const std::string base = free_base(stamp, number);
    if (base.empty()) return fail("File Access Error.\r\n\tno free name in " + receive_.string() + "\r\n");
    if (auto kept = write_new_file(receive_ / (base + kTemporaryExtension), text, AT_FDCWD, false); !kept) {
      return fail("File Access Error.\r\n\t" + kept.error().message + "\r\n");
    }
    const DecodedMail mail = DecodeMime(text, notice);
    std::error_code ec;
    fs::remove(receive_ / (base + kTemporaryExtension), ec);
    const CommandMailVerdict verdict = IsCommandMail(mail, permitted);
    if (!verdict.accepted) {
      refuse(ledger, key, true, verdict.reason, verdict.sender);
      continue;
    }
    const fs::path decoded = receive_ / (base + kDecodedExtension);
    if (!save_attachments(base, mail)) {
      remove_mail_files(base);
      return -1;
    }
    if (auto written = write_new_file(decoded, MrvText(mail)); !written) {
      remove_mail_files(base);
      return fail(context_.texts.format(kTextFileFailed, "CreateReceiveMail() MakeMrv") + "\r\n\t" +
                  written.error().message + "\r\n");
    }
    // The key first: from here on the mail counts as applied.
    ledger.record(key, LedgerEntry{true, now, base});
    if (auto saved = ledger.save(); saved) {
      ledger_unsaved_ = false;
    } else {
      ledger.erase(key);
      remove_mail_files(base);
      return fail(context_.texts.format(kTextFileFailed, "CreateReceiveMail() Ledger") + "\r\n\t" +
                  saved.error().message + "\r\n");
    }
    if (!rename_without_replacing(decoded, receive_ / (base + kReceivedMailExtension))) {
      // The next pass completes it under a free name.
      return fail(context_.texts.format(kTextFileFailed, "CreateReceiveMail() MrvRename") + "\r\n\t" +
                  system_reason(errno) + "\r\n");
    }
    // Saved later: a pending mark left behind only makes the next pass look.
    ledger.record(key, LedgerEntry{true, now, {}});
    ledger_unsaved_ = true;
    if (session.Dele(number) != kSocketOk) return fail(session.error_text());
  }
  return 0;
}

}  // namespace mailsender
