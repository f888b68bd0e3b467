/*
 * Runs convtool once over a data folder through FolderRun, which go() drives in a fixed order. It
 * checks the folder, writes any missing default files, reads the heads of the detection list to
 * find the folder's version class, runs that class's conversion steps, stamps the stamping list,
 * and rebuilds the FTP download name table of the work folder. Every failure goes through fail(),
 * which says the message and sets incomplete_, so one failure does not stop the later files.
 * folder_class_ and newer_version_ carry what detection found to the chain and to the question.
 * File changes go through atomic_file::update, and the callbacks here return an empty optional
 * whenever the file is to stay as it is.
 */
#include "run/converter.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>

#include "commonlib/ftp_names.h"
#include "commonlib/location_ini.h"
#include "csvexport/mail_data.h"
#include "layouts/conversions.h"
#include "layouts/default_files.h"
#include "layouts/versions.h"
#include "mailfiles/address_files.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "settingsfiles/default_files.h"
#include "settingsfiles/file_names.h"
#include "settingsfiles/plc_file_header.h"

namespace convtool {
namespace {

namespace fs = std::filesystem;
namespace atomic_file = platform::atomic_file;

constexpr std::size_t kHeadSize = 10;

std::string read_failed(const std::string& name) { return "Failed to read file [" + name + "]."; }
std::string write_failed(const std::string& name) { return "Failed to write file [" + name + "]."; }
std::string newer_question(const std::string& version) {
  return "A newer version of file [" + version + "] exists. \nDo you want to overwrite it?";
}
std::string left_behind(const std::string& name) {
  return "File [" + name + "] is still in an older layout and was not marked as converted.";
}
std::string no_folder(const std::string& folder) {
  return "The data folder [" + folder + "] does not exist or is not a folder; nothing in it was converted.";
}
std::string not_marked() {
  return "The settings files were not marked as version 2.8, since a conversion failed: "
         "run convtool again once the failure is mended.";
}
// Drops the message's final "." before adding the rest. For example, "Failed to read file
// [W_USRFFL.PLC]." becomes "Failed to read file [W_USRFFL.PLC] of the work folder [...]; the FTP
// download name table was left as it was."
std::string in_work_folder(const std::string& message, const fs::path& work_folder) {
  return message.substr(0, message.size() - 1) + " of the work folder [" + work_folder.string() +
         "]; the FTP download name table was left as it was.";
}

// False when there is no match, and also when the file cannot be opened for reading.
bool readable(const std::optional<fs::path>& file) {
  if (!file) return false;
  std::ifstream in(*file, std::ios::binary);
  return static_cast<bool>(in);
}

class FolderRun {
 public:
  // An empty folder text means the current folder. Messages show the text without its last
  // character.
  FolderRun(const std::string& folder_text, const Console& console)
      : folder_(folder_text.empty() ? fs::path(".") : fs::path(folder_text)),
        shown_folder_(folder_text.empty() ? "." : folder_text.substr(0, folder_text.size() - 1)),
        console_(console) {}

  // Returns the exit code. A detection result other than kExitDone wins; otherwise the result is
  // kExitIncomplete if anything failed.
  int go() {
    std::error_code ec;
    if (!fs::is_directory(folder_, ec)) {
      // Said once, instead of a failed write for each default file.
      fail(no_folder(shown_folder_));
      // The name table lives in the work folder, not in the data folder, so it is rebuilt even
      // when the data folder is missing.
      rebuild_ftp_names();
      return kExitIncomplete;
    }
    // The defaults are made before detection, so they exist even when the user later refuses the
    // newer-files question.
    make_default_files();
    const int detected = detect();
    if (detected == kExitDone) {
      bool chain_done = true;
      // run_step stands first in the &&, so every step of the chain runs even after an earlier one
      // fails.
      for (Step step : chain_for_class(folder_class_)) chain_done = run_step(step) && chain_done;
      // The files of the detection list decide the folder's version: marked
      // after a failed step, they would hide the old files that are left
      // from every later run. Unmarked, the next run takes the same chain,
      // whose steps pass over the files they already converted.
      const std::vector<std::string>& deciding = detection_list();
      for (const std::string& name : stamping_list()) {
        // Files outside the detection list, such as the defaults, are still stamped after a
        // failure.
        if (!chain_done && std::find(deciding.begin(), deciding.end(), name) != deciding.end()) continue;
        stamp(name);
      }
      if (!chain_done) console_.say(not_marked());
    }
    rebuild_ftp_names();
    // A short, unreadable or refused detection skips the chain and the stamping, but not the
    // rebuild above.
    if (detected != kExitDone) return detected;
    return incomplete_ ? kExitIncomplete : kExitDone;
  }

 private:
  void fail(const std::string& message) {
    console_.say(message);
    incomplete_ = true;
  }

  // Looks the name up without regard to case. A match that is not a regular file, such as a
  // folder, counts as absent.
  std::optional<fs::path> existing(std::string_view name) const {
    auto path = platform::find_file_ci(folder_, name);
    std::error_code ec;
    if (path && !fs::is_regular_file(*path, ec)) return std::nullopt;
    return path;
  }

  // ------------------------------------------------------------ default files

  // Writes the file when no file of that name (in any case) exists; false
  // when it could not be written.
  bool create(std::string_view name, const std::string& bytes) {
    // A file that is present, in any case, is kept as it is and counts as made.
    if (existing(name)) return true;
    const fs::path path = platform::resolve_file_ci(folder_, name);
    const platform::Status written = atomic_file::update(
        path, [&](const std::optional<std::string>& old) -> platform::Result<std::optional<std::string>> {
          // A file that appeared in the meantime is left alone rather than overwritten.
          if (old) return std::optional<std::string>();
          return std::optional<std::string>(bytes);
        });
    if (!written) {
      // The message names only the file, without a folder part.
      fail(write_failed(fs::path(name).filename().string()));
      return false;
    }
    return true;
  }

  void make_default_files() {
    create(settingsfiles::names::kAppStarts, settingsfiles::default_win_exec_file());
    create(settingsfiles::names::kEtherStations, settingsfiles::default_ether_file());
    // The address book and the permitted senders are only made together with a mail file written
    // in this run, so an existing mail file keeps them away.
    if (!existing(kMailDataFileName)) {
      CMailDataArray definitions;
      for (int n = 1; n <= kMailDefinitionCount; ++n) {
        CMailData definition;
        definition.SetNumber(static_cast<std::int16_t>(n));
        definitions.Add(definition);
      }
      if (WriteMailDataFile(folder_.string(), false, definitions) != kWriteMailDataOk) {
        fail(write_failed(kMailDataFileName));
      } else {
        create(mailfiles::kAddrBookFileName, default_address_book());
        create(mailfiles::kPermitAddrFileName, default_permitted_senders());
      }
    }
    create(kDataLoggersName, default_datalogger_file());
    create(kFtpDownloadsName, default_ftp_download_file());
  }

  // ------------------------------------------------------------ version detection

  // The result of one file: 0, 1 (cannot be opened), 2 (short head) or 3
  // (newer than this converter).
  int detect_file(const std::string& name) {
    const auto path = existing(name);
    // An absent file neither fails nor changes the class.
    if (!path) return kExitDone;
    std::ifstream in(*path, std::ios::binary);
    if (!in) {
      fail(read_failed(name));
      return kExitSoundUnreadable;
    }
    // Zeroed; exactly kHeadSize bytes must come back, and fewer means a short head.
    std::array<char, kHeadSize> head{};
    in.read(head.data(), head.size());
    if (static_cast<std::size_t>(in.gcount()) < kHeadSize) {
      fail(read_failed(name));
      return kExitSoundShort;
    }
    const std::string_view bytes(head.data(), head.size());
    const std::optional<int> found = version_class(bytes);
    if (!found) {
      // Only the last newer head that was read is kept for the question.
      newer_version_ = settingsfiles::head_text(head);
      return kExitRefused;
    }
    // Each readable, known file overwrites the class, so the last such file in the detection list
    // decides. W_SOUND.PLC is listed last.
    folder_class_ = *found;
    return kExitDone;
  }

  int detect() {
    int last = kExitDone;
    bool newer = false;
    // Every file is read, even after a failure. A failing earlier file only sets incomplete_
    // through fail.
    for (const std::string& name : detection_list()) {
      last = detect_file(name);
      newer = newer || last == kExitRefused;
    }
    // There is one question for all newer files. On Yes, the run goes on with the class the other
    // files gave.
    if (newer) return console_.ask(newer_question(newer_version_)) ? kExitDone : kExitRefused;
    // The result of the last file in the list, W_SOUND.PLC, so only its short or unreadable head
    // stops the run.
    return last;
  }

  // ------------------------------------------------------------ conversion chain

  // False when the step failed.
  bool run_step(Step step) {
    const StepInfo& info = step_info(step);
    const auto path = existing(info.file);
    // A missing file needs no step.
    if (!path) return true;
    // Stays already_done if the callback never sees the file.
    StepOutcome::Kind kind = StepOutcome::Kind::already_done;
    const platform::Status written = atomic_file::update(
        *path, [&](const std::optional<std::string>& old) -> platform::Result<std::optional<std::string>> {
          if (!old) return std::optional<std::string>();
          StepOutcome outcome = apply_step(step, *old);
          kind = outcome.kind;
          // A file already done, or one of unknown layout, is left as it is.
          if (kind != StepOutcome::Kind::converted) return std::optional<std::string>();
          return std::optional<std::string>(std::move(outcome.bytes));
        });
    // An unknown layout fails the step even though nothing was written. The step's info picks the
    // read message or the write message.
    if (!written || kind == StepOutcome::Kind::unknown_layout) {
      fail(info.failure == FailureMessage::read ? read_failed(info.file) : write_failed(info.file));
      return false;
    }
    return true;
  }

  // ------------------------------------------------------------ stamping

  void stamp(const std::string& name) {
    const auto path = existing(name);
    if (!path) return;
    // Starts true, so that a file that is gone before the callback runs is not reported as left
    // behind.
    bool current = true;
    const platform::Status written = atomic_file::update(
        *path, [&](const std::optional<std::string>& old) -> platform::Result<std::optional<std::string>> {
          if (!old) return std::optional<std::string>();
          // A file in an old layout is not stamped, so the next run still sees it; it is named
          // below.
          current = in_current_layout(name, *old);
          if (!current) return std::optional<std::string>();
          std::string next = stamped(name, *old);
          // Unchanged bytes are not rewritten, so a second run over a current folder writes
          // nothing.
          if (next == *old) return std::optional<std::string>();
          return std::optional<std::string>(std::move(next));
        });
    if (!written) {
      fail(write_failed(name));
    } else if (!current) {
      fail(left_behind(name));
    }
  }

  // ------------------------------------------------------------ FTP names

  void rebuild_ftp_names() {
    // A negative result means the rebuild failed. The checks below only choose the message.
    if (commonlib_FTPConvert() >= 0) return;
    // Which file stopped it: the old table, the file-master definitions its
    // names are looked up in, or else the writing of the new table.
    const fs::path work = commonlib::work_folder_setting();
    if (!readable(platform::find_file_ci(work, commonlib::kFtpNameTableName))) {
      fail(in_work_folder(read_failed(commonlib::kFtpNameTableName), work));
    } else if (!readable(platform::find_file_ci(work, commonlib::kFileMasterName))) {
      fail(in_work_folder(read_failed(commonlib::kFileMasterName), work));
    } else {
      fail(in_work_folder(write_failed(commonlib::kFtpNameTableName), work));
    }
  }

  fs::path folder_;
  std::string shown_folder_;
  const Console& console_;
  // Stays kClassCurrent when no detection file gives a class, so the chain of kClassCurrent runs.
  int folder_class_ = kClassCurrent;
  std::string newer_version_;
  // Set by fail(); it turns a finished run into kExitIncomplete.
  bool incomplete_ = false;
};

}  // namespace

// The order matters: W_SOUND.PLC comes last, so its head gives both the folder's class and the
// detection result.
const std::vector<std::string>& detection_list() {
  static const std::vector<std::string> list{
      "W_BITCHR.PLC", "W_WRDMSG.PLC", "W_WRDCAL.PLC", "W_RELAY.PLC",  "W_USRFFL.PLC",
      "W_FLTRIG.PLC", "W_FSRKFL.PLC", "W_MACRO.PLC",  "W_TIMSET.PLC", "W_CYCSET.PLC",
      "W_ZEROR.PLC",  "W_PCUNIT.PLC", "VELMO.PLC",    "W_SOUND.PLC"};
  return list;
}

const std::vector<std::string>& stamping_list() {
  // Built once, on first use: the detection list followed by the five files made as defaults, so
  // these are stamped as well.
  static const std::vector<std::string> list = [] {
    std::vector<std::string> names = detection_list();
    for (const char* name : {"W_WINEXE.PLC", "W_ETHER.PLC", "W_MAILDATA.PLC", "W_DLUDATA.PLC", "W_FTPDL.PLC"}) {
      names.emplace_back(name);
    }
    return names;
  }();
  return list;
}

// Each call makes a fresh FolderRun, so no state is kept between runs.
int run(const std::string& folder_text, const Console& console) {
  return FolderRun(folder_text, console).go();
}

}  // namespace convtool
