// A private mail set-up for the mail manager's tests: a work folder named
// by the location INI, maillinkDat.Ini with a queue and a log folder, send-
// mail files made by the encoder, and the pieces a send pass works with
// (a fake clock, a dial-up double, boxes that record what they show).
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/mail_context.h"
#include "mailfiles/mail_settings.h"
#include "mailfiles/send_mail_file.h"
#include "send/send_pass.h"
#include "testsupport/mail_servers.h"
#include "testsupport/texts.h"

namespace mailsender_test {

namespace fs = std::filesystem;

class FakeClock final : public mailsender::MailClock {
 public:
  FakeClock() : now_(std::chrono::system_clock::now()) {}
  mailsender::TimePoint now() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  platform::LocalTime local(mailsender::TimePoint at) const override {
    return mailsender::system_mail_clock().local(at);
  }
  int utc_offset_minutes(mailsender::TimePoint at) const override {
    return mailsender::system_mail_clock().utc_offset_minutes(at);
  }
  void advance(std::chrono::seconds by) {
    std::lock_guard lock(mutex_);
    now_ += by;
  }

 private:
  mutable std::mutex mutex_;
  mailsender::TimePoint now_;
};

class RecordingBoxes final : public mailsender::MessageBoxes {
 public:
  void show(std::string_view text) override {
    std::lock_guard lock(mutex_);
    shown_.emplace_back(text);
  }
  std::vector<std::string> shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> shown_;
};

// A dial-up service that records what it is asked, and what the server had
// received at each moment.
class DialUpDouble final : public platform::DialUp {
 public:
  std::function<std::string()> observe;  // noted beside each event
  bool dial_fails = false;
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<std::string> entries() override { return {"Office", "Mobile"}; }
  platform::Status dial(std::string_view entry) override {
    note("dial " + std::string(entry));
    if (dial_fails) return platform::make_error("the line is busy");
    return {};
  }
  void hang_up() override { note("hang up"); }

 private:
  void note(std::string event) {
    if (observe) event += " (" + observe() + ")";
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

struct MailWorld {
  MailWorld();

  fs::path top;
  fs::path work;
  fs::path queue;
  fs::path log;
  mailfiles::MailSettings settings;

  // maillinkDat.Ini from `settings`.
  void save() const;
  fs::path settings_file() const { return work / mailfiles::kMailSettingsFileName; }
  // Points the settings at `server` (no POP before SMTP).
  void use(const testsupport::SmtpServer& server);
  // A server that holds its answer to the end of the first mail's data,
  // used by the settings (null when it could not start).
  std::unique_ptr<testsupport::SmtpServer> use_holding_server();

  // A send-mail file in `folder` (default: the queue) under the next name
  // "Send<stamp><nnn>.msd".
  fs::path queue_mail(const mailfiles::SendMail& mail, const fs::path& folder = {});
  fs::path queue_bytes(const std::string& bytes, const fs::path& folder = {});
  // A mail to one recipient with this subject.
  static mailfiles::SendMail simple_mail(const std::string& subject, const std::string& to = "to@example.com");

  static std::vector<std::string> files_in(const fs::path& folder);
  fs::path retry() const { return queue / "Retry"; }
  fs::path records() const { return log / "Send"; }
  std::string error_log() const;

 private:
  int serial_ = 0;
};

// The pieces a send pass works with, on a world's settings as saved.
struct PassRig {
  explicit PassRig(MailWorld& world, bool started_by_main = false);

  MailWorld& world;
  mailfiles::MailSettings settings;
  mailsender::MailTexts texts;
  RecordingBoxes boxes;
  FakeClock clock;
  DialUpDouble dial_up;
  mailsender::MailFolders folders;
  mailsender::ErrorLog log;
  mailsender::MailContext context;
  mailsender::SendPass pass;
};

// Short waits, for a test of a silent server; the others keep the mail
// manager's own, as a loaded machine may be slow to answer.
mailsender::Waits short_waits();

// The parts of a multipart body: each part's head and its body.
struct MimePart {
  std::string head;
  std::string body;
};
std::vector<MimePart> mime_parts(const testsupport::ReceivedMail& mail);
// The bytes of a base64 text.
using testsupport::from_base64;
// ISO-2022-JP text read back as UTF-8, the code page's own rows included.
std::string jis_to_utf8(std::string_view text);
// The subject (or any head value) with its encoded words decoded, as UTF-8.
std::string decoded_header(std::string_view value);

}  // namespace mailsender_test
