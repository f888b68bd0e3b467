/*
 * Runs the list-copy walk. Each entry splits into one file per extension, and at most one
 * overwrite question is asked for it. Every target is deleted and then copied, and a failure
 * deletes what the entry touched. Each entry's status goes back at once; a cancel, or a list that
 * refuses a status, marks the rest not copied and ends the walk.
 */
#include "card_lists/list_copy.h"

#include <cstdio>
#include <vector>

#include "card_lists/list_status.h"
#include "command_texts.h"
#include "plccmd/dialogs.h"
#include "plclink/codes.h"

namespace plccmd {
namespace {


struct EntryFile {
  ListCopyFile file;
  bool skipped = false;  // a size below -1: not handled at all
};

// One file per extension, in the entry's order: the card name is built on the entry's file name
// and the PC name on its temp name, so both sides share the extension.
std::vector<EntryFile> files_of(const CIcFileCopy& entry) {
  std::vector<EntryFile> files;
  const std::string base = entry.GetFileName();
  const std::string path = entry.GetTempName();
  for (int j = 0; j < entry.GetExtInfoSize(); ++j) {
    const CIcExtInfo info = entry.GetExtInfo(j);
    const std::string ext = info.GetExtName();
    EntryFile file;
    file.file.card_name = base + "." + ext;
    file.file.pc_name = path + "." + ext;
    file.file.size = info.GetFileSize();
    file.skipped = file.file.size < kIcFileAbsent;
    files.push_back(std::move(file));
  }
  return files;
}

}  // namespace

std::string list_entry_text(const std::string& display, int string_id, int number, int count) {
  const std::string text = display + command_string(string_id);
  char counter[32];
  // Display "PROG", entry 2 of 5, gives "PROG" plus the string plus " [2/5]"; 32 characters hold
  // any two ints.
  std::snprintf(counter, sizeof counter, " [%d/%d]", number, count);
  return text + counter;
}

std::string list_display_name(const CIcFileCopy& entry) {
  std::string name = entry.GetFileName();
  if (entry.GetStatus() == kIcStatusShowExtension && entry.GetExtInfoSize() > 0) {
    name += ".";
    name += entry.GetExtInfo(0).GetExtName();
  }
  return name;
}

int run_list_copy(IcCopyList& list, ListCopyDirection direction, ListCopyCalls& calls) {
  const int message_id =
      direction == ListCopyDirection::kCardToPc ? kStrCardListReading : kStrCardListWriting;
  const int count = list.GetSize();
  int result = plclink::kOk;
  bool overwrite_all = false;
  for (int i = 0; i < count; ++i) {
    CIcFileCopy entry = list.GetAt(i);
    const std::vector<EntryFile> files = files_of(entry);
    const std::string display = list_display_name(entry);

    long long total = 0;
    bool question = false;
    for (const EntryFile& f : files) {
      if (f.skipped) continue;
      // Sizes are made even for the range, so 5 bytes count 6; a size of -1 (absent on the source)
      // adds nothing.
      if (f.file.size >= 0) total += f.file.size + (f.file.size & 1);
      // One existing target is enough for the entry's single question; after an All answer no
      // later entry is asked again.
      if (!question && !overwrite_all && calls.target_exists(f.file)) question = true;
    }
    calls.start_entry(list_entry_text(display, message_id, i + 1, count), calls.entry_range(total));

    int code = plclink::kOk;
    bool go_on = true;
    bool answered_no = false;
    int position = 0;
    std::size_t j = 0;
    for (; j < files.size() && code == plclink::kOk && go_on; ++j) {
      // The question comes in the first pass of the loop, before any target is deleted, so No and
      // Cancel leave the entry's targets as they were.
      if (question) {
        question = false;
        const int answer = calls.ask_overwrite(display + command_string(kStrCardFileExists));
        if (answer == OverwriteDialog::kAll) overwrite_all = true;
        if (answer == OverwriteDialog::kNo) {
          answered_no = true;
          go_on = false;
          break;
        }
        if (answer == OverwriteDialog::kCancel) {
          code = plclink::kErrCancelled;
          go_on = false;
          break;
        }
      }
      const EntryFile& f = files[j];
      if (f.skipped) continue;
      code = calls.delete_target(f.file);
      // A file absent on the source side only has its target deleted, with no copy.
      if (code == plclink::kOk && f.file.size >= 0) code = calls.copy(f.file, position);
      if (code != plclink::kOk) break;
    }

    // What this entry touched goes again when it did not end whole.
    auto delete_touched = [&] {
      // A break leaves j on the failing file, so that file is included; after a full pass j equals
      // the file count, and the bound stops at the last file.
      for (std::size_t k = 0; k <= j && k < files.size(); ++k) {
        if (!files[k].skipped) calls.delete_target(files[k].file);
      }
    };
    bool end_walk = false;
    unsigned char status = kIcStatusDone;
    if (code == plclink::kOk) {
      status = answered_no ? kIcStatusNotCopied : kIcStatusDone;
    } else if (code == plclink::kErrCancelled) {
      // A Cancel in dialog 132 has touched nothing of this entry; a copy
      // cancelled on a silent line leaves its targets as they are.
      if (go_on && !calls.cancelled_on_time_out()) delete_touched();
      result = plclink::kErrCancelled;
      status = kIcStatusNotCopied;
      end_walk = true;
    } else if (code == kErrTargetAccessDenied) {
      delete_touched();
      status = kIcStatusAccessDenied;
    } else {
      delete_touched();
      status = kIcStatusFailed;
      result = code;
    }
    entry.SetStatus(status);
    // When the list cannot take the status, or after a cancel, the later entries are marked not
    // copied and the walk returns.
    if (!write_back_entry(list, i, entry) || end_walk) {
      mark_rest_not_copied(list, i, entry);
      return result;
    }
  }
  return result;
}

}  // namespace plccmd
