/*
 * Builds a throwaway mail set-up in a fresh temporary folder, plus helpers that the mail manager's
 * tests use to read results back. MailWorld's constructor lays out the work, queue and log
 * folders, points the location INI at the work folder and saves the settings. Later changes to
 * `settings` reach the file only through save() or use(). PassRig reads the saved file back, so it
 * sees only what was saved before it was built. mime_parts splits a received multipart body, and
 * decoded_header turns ISO-2022-JP encoded words into UTF-8 through jis_to_utf8.
 */
#include "support/mail_world.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/folders.h"
#include "platform/text.h"
#include "testsupport/environment.h"

namespace mailsender_test {

MailWorld::MailWorld() {
  top = testsupport::make_temp_dir("mailworld");
  work = top / "work";
  queue = top / "queue";
  log = top / "log";
  fs::create_directories(work);
  fs::create_directories(queue);
  // The queue gets owner-only permissions, and replace (not add) means a test starts from known
  // bits whatever the umask gave.
  fs::permissions(queue, fs::perms::owner_all, fs::perm_options::replace);
  // The location INI in the common application data folder names the work folder, and
  // settings_file() lies inside that folder.
  testsupport::write_file(platform::common_appdata_dir() / "W_TAVRO.INI",
                          "[TAVRO English]\r\nWORKFILE=" + work.string() + "\r\n");
  // Folders carry a trailing slash, the same form the configurator's end_with_separator gives
  // them.
  settings.send_folder = queue.string() + "/";
  settings.log_folder = log.string() + "/";
  settings.smtp = "127.0.0.1";
  settings.my_name = "Line 1";
  settings.my_mail = "line1@plant.example";
  settings.comm_time = 0;
  save();
}

void MailWorld::save() const {
  const auto saved = mailfiles::WriteMailSettings(settings_file(), settings);
  // A failed write ends the set-up with the writer's message instead of leaving stale settings
  // behind.
  if (!saved) throw std::runtime_error(saved.error().message);
}

void MailWorld::use(const testsupport::SmtpServer& server) {
  settings.smtp = "127.0.0.1";
  // Only host and port change; the rest stays as the test set it, and everything is written at
  // once.
  settings.smtp_port = server.port();
  save();
}

std::unique_ptr<testsupport::SmtpServer> MailWorld::use_holding_server() {
  auto server = testsupport::SmtpServer::start(top / "smtp");
  // A server that could not start gives null, so the caller must check before use.
  if (!server) return nullptr;
  server->script({"hold 0"});
  use(*server);
  return server;
}

fs::path MailWorld::queue_bytes(const std::string& bytes, const fs::path& folder) {
  char name[64];
  // The serial is raised first, so the first file ends in 001; the stamp is fixed, so names sort
  // in queueing order while the serial stays within three digits.
  std::snprintf(name, sizeof name, "Send20260102030405%03d.msd", ++serial_);
  // An empty folder means the queue.
  const fs::path file = (folder.empty() ? queue : folder) / name;
  testsupport::write_file(file, bytes);
  return file;
}

fs::path MailWorld::queue_mail(const mailfiles::SendMail& mail, const fs::path& folder) {
  return queue_bytes(*mailfiles::encode_send_mail_file(mail), folder);
}

mailfiles::SendMail MailWorld::simple_mail(const std::string& subject, const std::string& to) {
  mailfiles::SendMail mail;
  mail.to = to;
  mail.subject = subject;
  // The body ends in CRLF; for example, subject "A" gives "Body of A\r\n".
  mail.body = "Body of " + subject + "\r\n";
  return mail;
}

std::vector<std::string> MailWorld::files_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code, a missing folder yields an empty list instead of throwing.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string MailWorld::error_log() const {
  std::error_code ec;
  const fs::path file = log / "maillinkErr.Log";
  // With no log file yet the result is an empty string, so a test can check that there were no
  // errors with empty().
  return fs::exists(file, ec) ? testsupport::read_file(file) : std::string();
}

mailsender::Waits short_waits() {
  mailsender::Waits waits;
  waits.connect = std::chrono::milliseconds(2000);
  waits.idle = std::chrono::milliseconds(1000);
  waits.end_of_data = std::chrono::milliseconds(1000);
  return waits;
}

namespace {

mailsender::MailTexts english_texts() {
  // Language 1 loads the English resource file; if it cannot be loaded, the set-up ends with an
  // exception.
  auto texts = mailsender::MailTexts::load(MAILSENDER_LANG, 1);
  if (!texts) throw std::runtime_error("no resource file in " MAILSENDER_LANG);
  return *texts;
}

}  // namespace

// Members are built in their declared order: the settings are read back from the saved file, the
// folders and log use them with the recording boxes, and the context joins everything before the
// pass is made from it.
PassRig::PassRig(MailWorld& w, bool started_by_main)
    : world(w),
      settings(mailfiles::ReadMailSettings(w.settings_file(), mailfiles::MailSettingsReader::mail_manager)),
      texts(english_texts()),
      folders(settings.send_folder, settings.log_folder, boxes),
      log(folders, clock),
      context{settings, started_by_main, folders, log, texts, clock, dial_up,
              mailsender::SocketSettings{mailsender::Waits{}, 465, 995, settings.ca_file, "plcsuite-test"},
              testsupport::test_root() / "temp", w.work},
      pass(context) {}

std::vector<MimePart> mime_parts(const testsupport::ReceivedMail& mail) {
  const auto type = mail.header("Content-Type").value_or("");
  // Only a quoted boundary parameter is recognised; a mail without one yields no parts.
  const std::size_t at = type.find("boundary=\"");
  if (at == std::string::npos) return {};
  // 10 is the length of boundary=" and the value runs to the next quote.
  const std::string boundary = type.substr(at + 10, type.find('"', at + 10) - at - 10);
  std::vector<MimePart> parts;
  const std::string body = mail.body();
  const std::string marker = "--" + boundary;
  std::size_t start = body.find(marker);
  while (start != std::string::npos) {
    start += marker.size();
    // A marker followed by -- is the closing one.
    if (body.compare(start, 2, "--") == 0) break;
    const std::size_t next = body.find("\r\n" + marker, start);
    // Skips the CRLF after the marker and stops before the CRLF preceding the next marker;
    // "--b\r\nH: v\r\n\r\nx\r\n--b--" gives head "H: v\r\n" and body "x".
    const std::string part = body.substr(start + 2, next == std::string::npos ? std::string::npos : next - start - 2);
    const std::size_t split = part.find("\r\n\r\n");
    parts.push_back({part.substr(0, split + 2), split == std::string::npos ? "" : part.substr(split + 4)});
    // Continues at the next marker, past its leading CRLF.
    start = next == std::string::npos ? next : next + 2;
  }
  return parts;
}

std::string jis_to_utf8(std::string_view text) {
  std::string sjis;
  bool two_byte = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape sequence takes three bytes: ESC $ switches to two-byte pairs, and any other escape
    // switches back to single bytes.
    if (text[i] == '\x1b' && i + 2 < text.size()) {
      two_byte = text[i + 1] == '$';
      i += 2;
      continue;
    }
    // Single-byte text, and a lone last byte in two-byte mode, is copied unchanged.
    if (!two_byte || i + 1 >= text.size()) {
      sjis += text[i];
      continue;
    }
    const auto j1 = static_cast<unsigned char>(text[i]);
    const auto j2 = static_cast<unsigned char>(text[i + 1]);
    // Each JIS pair is mapped arithmetically to its Shift_JIS pair, which the CP932 converter then
    // reads.
    sjis += static_cast<char>(((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0));
    sjis += static_cast<char>(j2 + ((j1 & 1) != 0 ? (j2 <= 0x5F ? 0x1F : 0x20) : 0x7E));
    ++i;
  }
  // Bytes the converter rejects give a visible marker instead of an empty string.
  return platform::cp932_to_utf8(sjis).value_or("<not CP932>");
}

std::string decoded_header(std::string_view value) {
  std::string out;
  std::size_t at = 0;
  bool last_was_word = false;
  while (at < value.size()) {
    // Only base64 words in ISO-2022-JP are decoded; 16 is the length of this prefix, and all other
    // text is copied.
    const std::size_t start = value.find("=?ISO-2022-JP?B?", at);
    if (start == std::string_view::npos) {
      out += value.substr(at);
      break;
    }
    std::string_view between = value.substr(at, start - at);
    // White space between two encoded words is not part of the text.
    if (!(last_was_word && between.find_first_not_of(" \t\r\n") == std::string_view::npos)) out += between;
    const std::size_t end = value.find("?=", start + 16);
    const std::string bytes = from_base64(value.substr(start + 16, end - start - 16));
    out += jis_to_utf8(bytes);
    // Resumes after the closing ?= and marks that a word was just read, so white space before an
    // adjacent word is dropped.
    at = end + 2;
    last_was_word = true;
  }
  return out;
}

}  // namespace mailsender_test
