// A mail made ready to go: its head, its text, and its attachments, packed
// into one archive when asked (in a private folder that goes with it).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compose/message_stream.h"
#include "compose/message_text.h"
#include "platform/result.h"

namespace mailsender {

inline constexpr const char* kPackedName = "TAVROEML.lzh";

// Why a mail cannot go at all, found before any server is asked: a control
// byte in a head value or an address, or no recipient. nullopt: fine.
std::optional<std::string> MailProblem(const MailJob& job);

// The recipients of the envelope: To, then Cc, then Bcc.
std::vector<std::string> Recipients(const MailJob& job);

struct ComposeOptions {
  std::string x_mailer;
  std::string date;
  std::string host;  // for the Message-ID
  std::string message_id;  // empty: a fresh one
  bool pack = false;
  std::filesystem::path temp_root;  // the private folder of a packed mail goes here
  std::function<std::string(std::string_view path)> notice;  // the transcript's line for an attachment
};

// A folder of our own that is removed with this object.
class PrivateFolder {
 public:
  PrivateFolder() = default;
  explicit PrivateFolder(std::filesystem::path path) : path_(std::move(path)) {}
  PrivateFolder(PrivateFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  PrivateFolder& operator=(PrivateFolder&& other) noexcept;
  ~PrivateFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct ComposedMail {
  std::string head;
  std::string body;  // CR LF lines
  bool body_base64 = false;
  std::string boundary;
  std::vector<StreamAttachment> attachments;
  std::vector<std::string> recipients;
  PrivateFolder private_folder;  // of a packed mail
};

// The error says why the attachments cannot go (a file missing, the
// archive not made).
platform::Result<ComposedMail> ComposeMail(const MailJob& job, const ComposeOptions& options);

}  // namespace mailsender
