// Received command mails: the mail manager leaves each accepted command
// mail as a .mrv file in SENDFOLDER/Receive; the main program applies its
// event command lines once and moves the file to LOGFOLDER/Receive. A file
// that cannot be read or moved is set aside as <name>.mrv.failed, so that
// it is neither applied again nor keeps the files after it waiting.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "mailfiles/event_command.h"

namespace tavro {

class CTavroApp;

struct MailCommandLine {
  std::string line;  // as it stands in the mail, without its line end
  mailfiles::EventCommand command;
  bool operator==(const MailCommandLine&) const = default;
};

// The event command lines of a received-mail file: the head, up to and
// including the first empty line, is skipped; every later line that is an
// event command line counts, in order.
std::vector<MailCommandLine> ParseReceivedMail(std::string_view bytes);

// True when `folder` is a folder of the user's own that others cannot write.
bool OwnPrivateFolder(const std::filesystem::path& folder);

class ReceivedMails {
 public:
  explicit ReceivedMails(CTavroApp& app) : app_(app) {}

  // One pickup: 0 done (also when there is nothing to do), -1 stopped early.
  int PickUpReceivedMails();

 private:
  // false ends the pass.
  bool Handle(const std::filesystem::path& file, const std::filesystem::path& log_folder);
  bool Move(const std::filesystem::path& file, const std::filesystem::path& log_folder);
  void SetAside(const std::filesystem::path& file);
  void Report(int number, const std::string& value);

  CTavroApp& app_;
  bool folders_reported_ = false;
  bool unsafe_reported_ = false;
  bool log_folder_reported_ = false;
  // Files applied but neither moved nor set aside: never applied again.
  std::set<std::string> handled_;
};

}  // namespace tavro
