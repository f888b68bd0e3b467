/*
 * Turns a card copy list into a formatted card image and sends it. plan_card_image collects every
 * listed file that has a size, checks each against its PC copy and builds the image. For a refused
 * plan, mark_refused_plan sets the list's statuses. Otherwise write_card_image sends the system
 * area and then each entry's files through the caller's CardImageCalls, one progress stage each,
 * and sets each entry's status as it goes. run_card_image chains these steps and calls begin only
 * for a plan that passed.
 */
#include "card_image/card_image_writer.h"

#include <fstream>
#include <new>

#include "card_lists/list_copy.h"
#include "card_lists/list_status.h"
#include "command_texts.h"
#include "card_lists/pc_names.h"
#include "plclink/codes.h"
#include "platform/file_stamp.h"

namespace plccmd {
namespace {

// Words of a byte buffer: each pair of bytes, the first the low one.
std::vector<std::uint16_t> words_of(const std::vector<std::uint8_t>& bytes) {
  // An odd last byte would be dropped, but every buffer here has even length: whole sectors or
  // padded sizes.
  std::vector<std::uint16_t> words(bytes.size() / 2);
  for (std::size_t i = 0; i < words.size(); ++i) {
    words[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return words;
}

// The file's data: its first `size` bytes in a zeroed buffer of
// `padded_size`.
int read_file_data(const std::string& pc_name, int size, int padded_size,
                   std::vector<std::uint8_t>& data) {
  try {
    // The zeros past `size` are the padding byte sent after an odd-sized file.
    data.assign(static_cast<std::size_t>(padded_size), 0);
  } catch (const std::bad_alloc&) {
    return kErrPcStagingMemory;
  }
  std::ifstream in(resolve_pc_file(pc_name), std::ios::binary);
  if (!in) return kErrPcOpen;
  // A file shorter than `size` fails the read; an empty file is opened but not read.
  if (size > 0 && !in.read(reinterpret_cast<char*>(data.data()), size)) return kErrPcRead;
  return plclink::kOk;
}

int refusal_of(CardImageFault fault) {
  // Every build fault becomes one argument code; the file that failed is carried in failed_entry
  // instead.
  return fault == CardImageFault::kNone ? plclink::kOk : plclink::kErrBadArgument;
}

}  // namespace

int run_card_image(IcCopyList& list, int card_kb, CardImageCalls& calls) {
  const CardImagePlan plan = plan_card_image(list, card_kb);
  // A refused plan marks the list and never calls begin. A failing begin returns with the statuses
  // untouched.
  if (plan.code != plclink::kOk) {
    mark_refused_plan(list, plan);
    return plan.code;
  }
  const int code = calls.begin();
  if (code != plclink::kOk) return code;
  return write_card_image(list, plan, calls);
}

int image_block_parts(long long words) {
  if (words <= kImageFirstPartWords) return 1;
  // One part covers up to kImageFirstPartWords words, and each started block of
  // kImageLaterPartWords adds one more; 0 words still give 1 part.
  return 1 + static_cast<int>((words - kImageFirstPartWords + kImageLaterPartWords - 1) /
                              kImageLaterPartWords);
}

CardImagePlan plan_card_image(const IcCopyList& list, int card_kb) {
  CardImagePlan plan;
  std::vector<CardImageFile> files;
  const int count = list.GetSize();
  for (int i = 0; i < count && plan.code == plclink::kOk; ++i) {
    const CIcFileCopy entry = list.GetAt(i);
    for (int j = 0; j < entry.GetExtInfoSize(); ++j) {
      const CIcExtInfo info = entry.GetExtInfo(j);
      const int size = info.GetFileSize();
      // Sizes below kIcFileAbsent are skipped. kIcFileAbsent itself marks a listed file that is
      // missing, and it fails with the open code below.
      if (size < kIcFileAbsent) continue;
      ImageListFile file;
      file.entry = i;
      file.pc_name = std::string(entry.GetTempName()) + "." + info.GetExtName();
      file.file.base = entry.GetFileName();
      file.file.ext = info.GetExtName();
      file.file.size = size;
      const auto path = resolve_pc_file(file.pc_name);
      const auto stamp = platform::file_stamp(path);
      int code = plclink::kOk;
      // Fails when no stamp can be taken or the file does not open. A file smaller than its listed
      // size fails with the read code. A larger one passes, and only its first `size` bytes are
      // used.
      if (size == kIcFileAbsent || !stamp || !std::ifstream(path, std::ios::binary)) {
        code = kErrPcOpen;
      } else if (stamp->size < size) {
        code = kErrPcRead;
      }
      if (code != plclink::kOk) {
        plan.code = code;
        plan.failed_entry = i;
        // The break leaves this entry's extensions, and the outer loop's condition stops the
        // remaining entries.
        break;
      }
      file.file.modified = stamp->modified;
      file.file.attribute =
          static_cast<std::uint8_t>(kDirAttrArchive | (stamp->owner_may_write ? 0 : kDirAttrReadOnly));
      files.push_back(file.file);
      plan.files.push_back(std::move(file));
    }
  }
  if (plan.code != plclink::kOk) return plan;
  CardImageBuild build = build_card_image(card_kb, files);
  plan.code = refusal_of(build.fault);
  if (build.fault == CardImageFault::kName || build.fault == CardImageFault::kDuplicateName ||
      build.fault == CardImageFault::kSize) {
    // build.file indexes `files`, which was filled in step with plan.files, so the list entry is
    // looked up there. Faults of the card as a whole name no entry.
    plan.failed_entry = plan.files[build.file].entry;
  }
  plan.image = std::move(build.image);
  return plan;
}

void mark_refused_plan(IcCopyList& list, const CardImagePlan& plan) {
  mark_all(list, 0, kIcStatusNotCopied);
  if (plan.failed_entry < 0) return;
  CIcFileCopy entry = list.GetAt(plan.failed_entry);
  entry.SetStatus(kIcStatusFailed);
  write_back_entry(list, plan.failed_entry, entry);
}

int write_card_image(IcCopyList& list, const CardImagePlan& plan, CardImageCalls& calls) {
  const CardImage& image = plan.image;
  const CardGeometry& geometry = image.geometry;

  // The system area: boot sector, FAT and root directory, one bar.
  const long long system_words = (kCardSectorBytes + geometry.fat_bytes() + geometry.root_bytes()) / 2;
  // A 700 KB card's system area is (512 + 3072 + 6144) / 2 = 4864 words, sent as one stage.
  calls.start_stage(command_string(kStrCardFormatting), image_block_parts(system_words));
  int position = 0;
  const struct {
    int address;
    const std::vector<std::uint8_t>* bytes;
  } blocks[] = {{0, &image.boot}, {geometry.fat_address(), &image.fat},
                {geometry.root_address(), &image.root}};
  for (const auto& block : blocks) {
    const int code = calls.write_block(block.address, words_of(*block.bytes), position);
    if (code != plclink::kOk) {
      // No entry has been written when the system area fails, so all entries are marked not
      // copied.
      mark_all(list, 0, kIcStatusNotCopied);
      return code;
    }
  }

  const int count = list.GetSize();
  std::size_t next_file = 0;
  for (int i = 0; i < count; ++i) {
    CIcFileCopy entry = list.GetAt(i);
    const std::size_t first_file = next_file;
    long long total = 0;
    // plan.files holds each entry's files together and in list order, so next_file only moves
    // forward. An entry with no files still gets a stage of 0 words.
    while (next_file < plan.files.size() && plan.files[next_file].entry == i) {
      total += image.places[next_file].padded_size;
      ++next_file;
    }
    calls.start_stage(
        list_entry_text(list_display_name(entry), kStrCardListWriting, i + 1, count),
        image_block_parts(total / 2));
    position = 0;
    int code = plclink::kOk;
    for (std::size_t f = first_file; f < next_file && code == plclink::kOk; ++f) {
      const CardFilePlace& place = image.places[f];
      if (place.padded_size == 0) continue;  // no cluster, nothing to send
      std::vector<std::uint8_t> data;
      // The file is read again here, so the data on disk now, not at planning time, is what goes
      // to the card.
      code = read_file_data(plan.files[f].pc_name, plan.files[f].file.size, place.padded_size, data);
      if (code == plclink::kOk) code = calls.write_block(place.address, words_of(data), position);
    }
    if (code != plclink::kOk) {
      // A file that changed since it was examined fails its entry as a
      // block write does: the caller must not read its old status as done.
      entry.SetStatus(code == plclink::kErrCancelled ? kIcStatusNotCopied : kIcStatusFailed);
      mark_rest_not_copied(list, i, entry);
      return code;
    }
    entry.SetStatus(kIcStatusDone);
    // When the status cannot be stored, the entry is marked not copied together with the entries
    // after it, and writing stops.
    if (!write_back_entry(list, i, entry)) {
      CIcFileCopy failed = entry;
      failed.SetStatus(kIcStatusNotCopied);
      mark_rest_not_copied(list, i, failed);
      return code;
    }
  }
  return plclink::kOk;
}

}  // namespace plccmd
