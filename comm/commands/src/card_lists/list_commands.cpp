// The list calls behind the exports: the task, the window, and the card
// and PC sides of the walks.
#include <array>
#include <filesystem>
#include <optional>
#include <system_error>

#include "card_image/card_image_writer.h"
#include "card_lists/list_copy.h"
#include "card_lists/list_progress.h"
#include "card_lists/pc_names.h"
#include "commands/command_template.h"
#include "memory_card/card_commands.h"
#include "memory_card/card_frames.h"
#include "plccmd/card_lists.h"
#include "plccmd/file_codes.h"
#include "plccmd/dialogs.h"
#include "plclink/codes.h"
#include "plclink/memory_card.h"

namespace plccmd {
namespace {

using plclink::OpenRecord;

constexpr unsigned char kCardFileExists = 1;  // QorIC06's mode of a file that is there
// Bytes a card-to-PC bar step counts.
constexpr long long kReadBytesPerStep = 53;
// Words of the first and of every later part of a file write.
constexpr long long kWriteFirstPartWords = 19;
constexpr long long kWriteLaterPartWords = 27;

// What both directions share: the window and the question.
class ListCallsBase : public ListCopyCalls {
 public:
  // Holds references only, so the record and the progress window must outlive the calls object, as
  // they do in list_copy_call where both are built first.
  ListCallsBase(OpenRecord& open, int station, ListProgress& progress)
      : open_(open), station_(station), progress_(progress) {}
  void start_entry(const std::string& text, int range) override { progress_.start(text, range); }
  int ask_overwrite(const std::string& question) override {
    // The question goes over the progress window, or over window 0 when progress is hidden; the
    // modal result is handed back unchanged for the walk to sort.
    return COverwriteDlg(progress_.window(), question.c_str()).DoModal();
  }

 protected:
  OpenRecord& open_;
  int station_;
  ListProgress& progress_;
};

class CardToPc final : public ListCallsBase {
 public:
  using ListCallsBase::ListCallsBase;
  int entry_range(long long total) const override {
    // Steps of the bar, rounded up: 106 bytes give (106 + 52) / 53 = 2 steps, 107 give 3, and an
    // entry with no data gives a range of 0.
    return static_cast<int>((total + kReadBytesPerStep - 1) / kReadBytesPerStep);
  }
  bool target_exists(const ListCopyFile& file) override {
    std::error_code error;
    // A failing check counts as absent, because the error is dropped; the name goes through the
    // letter-case search first.
    return std::filesystem::exists(resolve_pc_file(file.pc_name), error);
  }
  int delete_target(const ListCopyFile& file) override {
    std::error_code error;
    std::filesystem::remove(resolve_pc_file(file.pc_name), error);
    // An already missing file counts as deleted, so a file absent on the card side simply clears
    // the PC side.
    if (!error || error == std::errc::no_such_file_or_directory) return plclink::kOk;
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
      return kErrTargetAccessDenied;
    }
    return kErrFileWrite;
  }
  int copy(const ListCopyFile& file, int& position) override {
    // The read starts where the entry's previous file left the bar, and its end is handed back for
    // the next file.
    progress_.carry_from(position);
    const int result = card_read_file_for_list(open_, station_, file.card_name.c_str(), file.size,
                                               resolve_pc_file(file.pc_name).c_str(), progress_);
    position = progress_.position();
    return result;
  }
};

class PcToCard final : public ListCallsBase {
 public:
  using ListCallsBase::ListCallsBase;
  int entry_range(long long total) const override {
    const long long words = total / 2;
    // Parts of the write, in words: 100 bytes are 50 words, more than the first part's 19, so 1 +
    // (31 + 26) / 27 = 3 parts; up to 38 bytes, or none, take one part.
    if (words <= kWriteFirstPartWords) return 1;
    return static_cast<int>(1 + (words - kWriteFirstPartWords + kWriteLaterPartWords - 1) /
                                    kWriteLaterPartWords);
  }
  bool target_exists(const ListCopyFile& file) override {
    const auto name = card_name_bytes(file.card_name.c_str());
    // A name that cannot be put into the card's form has no card file to find.
    if (!name) return false;
    unsigned char mode = 0;
    std::int32_t frames = 0;
    std::array<unsigned char, plclink::kCardInfoBufferBytes> info{};
    // Any failing query counts as no file, so no overwrite question is asked for it.
    return QorIC06(&open_, static_cast<std::int16_t>(station_), name->data(), &mode, &frames,
                   info.data()) == plclink::kOk &&
           mode == kCardFileExists;
  }
  int delete_target(const ListCopyFile& file) override {
    const auto name = card_name_bytes(file.card_name.c_str());
    // The walk takes this code as a failed file of the entry.
    if (!name) return plclink::kErrBadArgument;
    const int removed = QorIC04(&open_, static_cast<std::int16_t>(station_), name->data());
    // Deleting a file the card does not hold counts as success, as it does on the PC side.
    return removed == kCardNoSuchFile ? plclink::kOk : removed;
  }
  int copy(const ListCopyFile& file, int& position) override {
    progress_.carry_from(position);
    // The write may set cancelled_on_time_out_, which the walk reads right after a cancelled copy
    // to decide whether to delete what it touched.
    const int result = card_write_file_for_list(open_, station_, file.card_name.c_str(),
                                                file.pc_name.c_str(), progress_,
                                                cancelled_on_time_out_);
    position = progress_.position();
    return result;
  }
  bool cancelled_on_time_out() const override { return cancelled_on_time_out_; }

 private:
  bool cancelled_on_time_out_ = false;
};

class ImageCalls final : public CardImageCalls {
 public:
  ImageCalls(plclink::TaskCommand& command, int station, CommandResources& resources)
      : command_(command), station_(station), resources_(resources) {}
  int begin() override {
    // The lock comes before the window, so a refused lock returns with progress_ still empty;
    // start_stage and write_block may only follow a begin that returned 0.
    if (const int locked = command_.lock_transaction(); locked != plclink::kOk) return locked;
    // Only Enter can stop the image once it is under way.
    progress_.emplace(command_.open(), resources_, kStrCardFormatting, false);
    return plclink::kOk;
  }
  void start_stage(const std::string& text, int range) override { progress_->start(text, range); }
  int write_block(int address, std::span<const std::uint16_t> words, int& position) override {
    progress_->carry_from(position);
    const int result = card_write_block_for_list(command_.open(), station_, address, words, *progress_);
    position = progress_->position();
    return result;
  }

 private:
  plclink::TaskCommand& command_;
  int station_;
  CommandResources& resources_;
  std::optional<ListProgress> progress_;
};

int list_copy_call(OpenRecord& open, int station, IcCopyList& list, ListCopyDirection direction) {
  plclink::TaskCommand command(open);
  // A command that cannot be set up ends the call before any window opens or any entry is touched.
  if (command.status() != plclink::kOk) return command.status();
  CommandResources resources;
  resources.load(open);
  // The walk's one window, with a Cancel button and the direction's message, which run_list_copy's
  // entry texts also use.
  ListProgress progress(open, resources,
                        direction == ListCopyDirection::kCardToPc ? kStrCardListReading
                                                                  : kStrCardListWriting,
                        true);
  if (direction == ListCopyDirection::kCardToPc) {
    CardToPc calls(open, station, progress);
    return run_list_copy(list, direction, calls);
  }
  PcToCard calls(open, station, progress);
  return run_list_copy(list, direction, calls);
}

int card_image_call(OpenRecord& open, int station, int card_kb, IcCopyList& list) {
  plclink::TaskCommand command(open);
  if (command.status() != plclink::kOk) return command.status();
  CommandResources resources;
  resources.load(open);
  // The calls take the command itself rather than a window, because the window opens only in
  // begin, after the transaction lock.
  ImageCalls calls(command, station, resources);
  return run_card_image(list, card_kb, calls);
}

}  // namespace
}  // namespace plccmd

using plccmd::ListCopyDirection;

PLCCMD_API std::int32_t QorIC01Files(OpenRecord* open, std::int16_t station, IcCopyList* list) {
  // A missing record or list is refused at once; otherwise the card's files are read into the
  // list's PC files.
  if (open == nullptr || list == nullptr) return plclink::kErrBadArgument;
  return plccmd::list_copy_call(*open, station, *list, ListCopyDirection::kCardToPc);
}

PLCCMD_API std::int32_t QorIC02Files(OpenRecord* open, std::int16_t station, IcCopyList* list) {
  // Same checks, the other way: the list's PC files are written onto the card.
  if (open == nullptr || list == nullptr) return plclink::kErrBadArgument;
  return plccmd::list_copy_call(*open, station, *list, ListCopyDirection::kPcToCard);
}

PLCCMD_API std::int32_t QorIC0DFiles(OpenRecord* open, std::int16_t station, std::int32_t card_kb,
                                     IcCopyList* list) {
  // Same checks; card_kb goes on to the image plan as given.
  if (open == nullptr || list == nullptr) return plclink::kErrBadArgument;
  return plccmd::card_image_call(*open, station, card_kb, *list);
}
