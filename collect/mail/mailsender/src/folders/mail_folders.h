// The mail manager's folders: the queue folder SENDFOLDER with its Retry/
// and Receive/, and the log folder LOGFOLDER with its Send/ and Receive/.
// A getter that creates its folder (owner-only) shows a box when it cannot
// and gives the base folder instead, as the work can go on there.
#pragma once

#include <filesystem>
#include <string>

#include "core/services.h"

namespace mailsender {

inline constexpr const char* kRetryFolder = "Retry";
inline constexpr const char* kReceiveFolder = "Receive";
inline constexpr const char* kSendLogFolder = "Send";

class MailFolders {
 public:
  // `send` and `log` as the settings give them (neither may be empty).
  MailFolders(std::string send, std::string log, MessageBoxes& boxes);

  std::filesystem::path GetSendFolder() const;  // not created
  std::filesystem::path GetRetryFolder() const;
  std::filesystem::path GetReceiveFolder() const;
  std::filesystem::path GetLogFolder() const;
  std::filesystem::path GetSendLogFolder() const;
  std::filesystem::path GetReceiveLogFolder() const;

 private:
  std::filesystem::path created(const std::filesystem::path& base, const char* leaf,
                                const char* failure) const;
  std::filesystem::path send_;
  std::filesystem::path log_;
  MessageBoxes& boxes_;
};

}  // namespace mailsender
