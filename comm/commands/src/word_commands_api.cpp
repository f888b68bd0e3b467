// Exports of the word and contact commands.
#include "plccmd/word_commands.h"

#include "block_transfer.h"
#include "plclink/codes.h"
#include "single_contacts.h"
#include "word_frames.h"

using namespace plccmd;

namespace {

// The older entry points pass these values, so each behaves like its New form with show set and
// normal frames.
constexpr std::int16_t kShow = 1;
constexpr std::int16_t kNormalFrames = 0;
constexpr std::int16_t kLongFrames = 1;

// Packs the export arguments into a BlockRequest. Any non-zero show or long_frames becomes true.
BlockRequest block(std::int16_t station, std::int16_t area, std::int32_t first,
                   std::int16_t bank, std::int16_t count, std::int16_t* words, std::int16_t show,
                   std::int16_t long_frames) {
  BlockRequest request;
  request.station = station;
  request.area = area;
  request.first = first;
  request.bank = bank;
  request.count = count;
  request.words = words;
  request.show = show != 0;
  request.long_frames = long_frames != 0;
  return request;
}

// The range forms pass null areas and addresses. The list forms pass area and first as 0 and name
// each contact through the two arrays.
ContactList contacts(std::int16_t count, std::int16_t station, std::int16_t area,
                     std::int16_t first, const std::int16_t* areas,
                     const std::int16_t* addresses, std::int16_t* values, std::int16_t show) {
  ContactList list;
  list.count = count;
  list.station = station;
  list.area = area;
  list.first = first;
  list.areas = areas;
  list.addresses = addresses;
  list.values = values;
  list.show = show != 0;
  return list;
}

// The word commands keep their result in the record as well.
std::int32_t stored(OpenRecord& open, std::int32_t result) {
  // Only the word read and write exports store their result in the record; the contact-word and
  // single-contact exports return theirs without storing it.
  open.result = result;
  return result;
}

// Area codes from kFirstContactWordArea up go to the contact-word commands; lower codes go to the
// word commands.
bool is_contact_word_area(std::int16_t area) { return area >= kFirstContactWordArea; }

}  // namespace

PLCCMD_API std::int32_t QorWrdRead(OpenRecord* open, std::int16_t station, std::int16_t area,
                                   std::int16_t first, std::int16_t bank, std::int16_t count,
                                   std::int16_t* words) {
  // The 16-bit first address widens to the 32-bit parameter of the New form.
  return QorWrdReadNew(open, station, area, first, bank, count, words, kShow, kNormalFrames);
}

PLCCMD_API std::int32_t QorWrdReadNew(OpenRecord* open, std::int16_t station, std::int16_t area,
                                      std::int32_t first, std::int16_t bank, std::int16_t count,
                                      std::int16_t* words, std::int16_t show,
                                      std::int16_t long_frames) {
  if (open == nullptr) return plclink::kErrBadArgument;
  // The null check must come first because stored writes into the record.
  return stored(*open,
                read_words(*open, block(station, area, first, bank, count, words, show, long_frames)));
}

PLCCMD_API std::int32_t QorWrdWrite(OpenRecord* open, std::int16_t station, std::int16_t area,
                                    std::int16_t first, std::int16_t bank, std::int16_t count,
                                    std::int16_t* words) {
  return QorWrdWriteNew(open, station, area, first, bank, count, words, kShow, kNormalFrames);
}

PLCCMD_API std::int32_t QorWrdWriteNew(OpenRecord* open, std::int16_t station, std::int16_t area,
                                       std::int16_t first, std::int16_t bank, std::int16_t count,
                                       std::int16_t* words, std::int16_t show,
                                       std::int16_t long_frames) {
  if (open == nullptr) return plclink::kErrBadArgument;
  return stored(*open, write_words(*open, block(station, area, first, bank, count, words, show,
                                                long_frames)));
}

PLCCMD_API std::int32_t QorRCCw(OpenRecord* open, std::int16_t station, std::int16_t area,
                                std::int16_t first, std::int16_t count, std::int16_t* words) {
  return QorRCCwNew(open, station, area, first, count, words, kShow, kNormalFrames);
}

PLCCMD_API std::int32_t QorRCCwNew(OpenRecord* open, std::int16_t station, std::int16_t area,
                                   std::int16_t first, std::int16_t count, std::int16_t* words,
                                   std::int16_t show, std::int16_t long_frames) {
  if (open == nullptr) return plclink::kErrBadArgument;
  // Contact words take no bank, so kNoBank is passed whatever the caller's data are.
  return read_contact_words(
      *open, block(station, area, first, kNoBank, count, words, show, long_frames));
}

PLCCMD_API std::int32_t QorWCC(OpenRecord* open, std::int16_t station, std::int16_t area,
                               std::int16_t first, std::int16_t count, std::int16_t* words) {
  return QorWCCNew(open, station, area, first, count, words, kShow, kNormalFrames);
}

PLCCMD_API std::int32_t QorWCCNew(OpenRecord* open, std::int16_t station, std::int16_t area,
                                  std::int16_t first, std::int16_t count, std::int16_t* words,
                                  std::int16_t show, std::int16_t long_frames) {
  if (open == nullptr) return plclink::kErrBadArgument;
  return write_contact_words(
      *open, block(station, area, first, kNoBank, count, words, show, long_frames));
}

PLCCMD_API std::int32_t QorRCP(OpenRecord* open, std::int16_t station, std::int16_t area,
                               std::int16_t first, std::int16_t count, std::int16_t* values,
                               std::int16_t show) {
  if (open == nullptr) return plclink::kErrBadArgument;
  // The range form names no list, so areas and addresses are null.
  return read_single_contacts(
      *open, contacts(count, station, area, first, nullptr, nullptr, values, show));
}

PLCCMD_API std::int32_t QorRCP_02(OpenRecord* open, std::int16_t count, std::int16_t station,
                                  std::int16_t* areas, std::int16_t* addresses,
                                  std::int16_t* values, std::int16_t show) {
  // The list form reads through both arrays, so both must be given; values is passed on unchecked.
  if (open == nullptr || areas == nullptr || addresses == nullptr) return plclink::kErrBadArgument;
  return read_single_contacts(*open,
                              contacts(count, station, 0, 0, areas, addresses, values, show));
}

PLCCMD_API std::int32_t QorWCP(OpenRecord* open, std::int16_t station, std::int16_t area,
                               std::int16_t first, std::int16_t count, std::int16_t* values,
                               std::int16_t show) {
  if (open == nullptr) return plclink::kErrBadArgument;
  return write_single_contacts(
      *open, contacts(count, station, area, first, nullptr, nullptr, values, show));
}

PLCCMD_API std::int32_t QorWCP_02(OpenRecord* open, std::int16_t count, std::int16_t station,
                                  std::int16_t* areas, std::int16_t* addresses,
                                  std::int16_t* values, std::int16_t show) {
  if (open == nullptr || areas == nullptr || addresses == nullptr) return plclink::kErrBadArgument;
  return write_single_contacts(*open,
                               contacts(count, station, 0, 0, areas, addresses, values, show));
}

PLCCMD_API std::int32_t QorRead(OpenRecord* open, std::int16_t station, std::int16_t area,
                                std::int16_t first, std::int16_t bank, std::int16_t count,
                                std::int16_t* buffer) {
  // Dispatches on the area code through the old short forms, which means show set and normal
  // frames.
  if (is_contact_word_area(area)) return QorRCCw(open, station, area, first, count, buffer);
  return QorWrdRead(open, station, area, first, bank, count, buffer);
}

PLCCMD_API std::int32_t QorReadNew(OpenRecord* open, std::int16_t station, std::int16_t area,
                                   std::int32_t first, std::int16_t bank, std::int16_t count,
                                   std::int16_t* buffer, std::int16_t show) {
  // This path calls read_contact_words directly instead of going through QorRCCwNew, so it has to
  // check the record itself.
  if (is_contact_word_area(area)) {
    // The whole first address goes on: cut to 16 bits it would name
    // another word.
    if (open == nullptr) return plclink::kErrBadArgument;
    return read_contact_words(
        *open, block(station, area, first, kNoBank, count, buffer, show, kNormalFrames));
  }
  // The word path keeps its 32-bit first address, because QorWrdReadNew takes one.
  return QorWrdReadNew(open, station, area, first, bank, count, buffer, show, kNormalFrames);
}

// Same dispatch as QorReadNew, but with long frames, and first is only 16 bits here.
PLCCMD_API std::int32_t QorRead2048(OpenRecord* open, std::int16_t station, std::int16_t area,
                                    std::int16_t first, std::int16_t bank, std::int16_t count,
                                    std::int16_t* buffer, std::int16_t show) {
  if (is_contact_word_area(area)) {
    return QorRCCwNew(open, station, area, first, count, buffer, show, kLongFrames);
  }
  return QorWrdReadNew(open, station, area, first, bank, count, buffer, show, kLongFrames);
}

PLCCMD_API std::int32_t QorWrite(OpenRecord* open, std::int16_t station, std::int16_t area,
                                 std::int16_t first, std::int16_t bank, std::int16_t count,
                                 std::int16_t* buffer) {
  if (is_contact_word_area(area)) return QorWCC(open, station, area, first, count, buffer);
  return QorWrdWrite(open, station, area, first, bank, count, buffer);
}

// Unlike QorReadNew, first here is 16 bits, and both paths go through the checked New exports.
PLCCMD_API std::int32_t QorWriteNew(OpenRecord* open, std::int16_t station, std::int16_t area,
                                    std::int16_t first, std::int16_t bank, std::int16_t count,
                                    std::int16_t* buffer, std::int16_t show) {
  if (is_contact_word_area(area)) {
    return QorWCCNew(open, station, area, first, count, buffer, show, kNormalFrames);
  }
  return QorWrdWriteNew(open, station, area, first, bank, count, buffer, show, kNormalFrames);
}

// The write counterpart of QorRead2048: long frames on both paths.
PLCCMD_API std::int32_t QorWrite2048(OpenRecord* open, std::int16_t station, std::int16_t area,
                                     std::int16_t first, std::int16_t bank, std::int16_t count,
                                     std::int16_t* buffer, std::int16_t show) {
  if (is_contact_word_area(area)) {
    return QorWCCNew(open, station, area, first, count, buffer, show, kLongFrames);
  }
  return QorWrdWriteNew(open, station, area, first, bank, count, buffer, show, kLongFrames);
}
