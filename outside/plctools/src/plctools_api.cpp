// The flat calls: check the pointers, hand over to the tools in use.
#include "plctools/plctools.h"

#include "plctools/codes.h"
#include "plctools/tools.h"

using plctools::kErrBadArgument;
using plctools::tools;

namespace {

// The only bank value the bit and word calls accept; any other gives kErrBadArgument, and the bank
// itself is not passed on.
constexpr std::int16_t kNoBank = -1;

// Narrows a code for the calls that return 16 bits; codes outside the int16 range do not keep
// their value.
std::int16_t code16(int code) { return static_cast<std::int16_t>(code); }

}  // namespace

PLCTOOLS_API std::int32_t PlcOpen(std::uint32_t window, PlcWorkBlock* work, OpenRecord* open) {
  // Only the pointers are checked; window and the record contents go to the tools as they are, and
  // the 32-bit code is returned unnarrowed.
  if (work == nullptr || open == nullptr) return kErrBadArgument;
  return tools().open(window, work, open);
}

PLCTOOLS_API std::int32_t PlcOpenEther(std::uint32_t window, PlcWorkBlock* work, OpenRecord* open,
                                       std::int16_t* station_enable) {
  if (work == nullptr || open == nullptr || station_enable == nullptr) return kErrBadArgument;
  return tools().open_ether(window, work, open, station_enable);
}

PLCTOOLS_API std::int32_t PlcStartLink(OpenRecord* open) {
  if (open == nullptr) return kErrBadArgument;
  return tools().start_link(open);
}

// Has nothing to check and returns the tools' code directly.
PLCTOOLS_API std::int32_t PlcEtherInit() { return tools().ether_init(); }

PLCTOOLS_API std::int32_t PlcClose(OpenRecord* open) {
  if (open == nullptr) return kErrBadArgument;
  return tools().close(open);
}

PLCTOOLS_API std::int32_t PlcCloseEther(OpenRecord* open, std::int16_t* station_enable) {
  if (open == nullptr || station_enable == nullptr) return kErrBadArgument;
  return tools().close_ether(open, station_enable);
}

PLCTOOLS_API std::int16_t PlcSetDataFile(const char* path) {
  // Only a null path is rejected here; the string itself is not looked at.
  if (path == nullptr) return code16(kErrBadArgument);
  return code16(tools().set_data_file(path));
}

PLCTOOLS_API std::int16_t PlcSetRelayTable(std::int16_t rows, const std::int16_t* table) {
  // No pointer check: a null table and any rows value reach the tools unchanged.
  return code16(tools().set_relay_table(rows, table));
}

PLCTOOLS_API std::int16_t PlcCheckStation(PlcWorkBlock* work, OpenRecord* open,
                                          std::int16_t station) {
  if (work == nullptr || open == nullptr) return code16(kErrBadArgument);
  return code16(tools().check_station(work, open, station));
}

PLCTOOLS_API std::int16_t PlcSelectStation(OpenRecord* open, std::int16_t station) {
  if (open == nullptr) return code16(kErrBadArgument);
  return code16(tools().select_station(open, station));
}

PLCTOOLS_API std::int16_t PlcServerAttach(OpenRecord* open) {
  if (open == nullptr) return code16(kErrBadArgument);
  return code16(tools().server_attach(open));
}

PLCTOOLS_API std::int16_t PlcReadBit(PlcWorkBlock* work, OpenRecord* open, std::int16_t station,
                                     std::int16_t kind, std::int16_t bank, std::int32_t number,
                                     std::int16_t* value) {
  // value is checked because the read writes through it; station, kind and number are not checked
  // here.
  if (work == nullptr || open == nullptr || value == nullptr || bank != kNoBank) {
    return code16(kErrBadArgument);
  }
  return code16(tools().read_bit(work, open, station, kind, number, value));
}

PLCTOOLS_API std::int16_t PlcWriteBit(PlcWorkBlock* work, OpenRecord* open, std::int16_t station,
                                      std::int16_t kind, std::int16_t bank, std::int32_t number,
                                      std::int16_t value) {
  // value is passed by value, so only work and open are checked besides the bank.
  if (work == nullptr || open == nullptr || bank != kNoBank) return code16(kErrBadArgument);
  return code16(tools().write_bit(work, open, station, kind, number, value));
}

PLCTOOLS_API std::int16_t PlcReadWords(PlcWorkBlock* work, OpenRecord* open, std::int16_t station,
                                       std::int16_t kind, std::int16_t number, std::int16_t bank,
                                       std::int16_t count, std::int16_t* words) {
  // Here number comes before bank in the parameters, unlike the bit calls; count is not checked
  // against the words buffer.
  if (work == nullptr || open == nullptr || words == nullptr || bank != kNoBank) {
    return code16(kErrBadArgument);
  }
  return code16(tools().read_words(work, open, station, kind, number, count, words));
}

PLCTOOLS_API std::int16_t PlcWriteWords(PlcWorkBlock* work, OpenRecord* open, std::int16_t station,
                                        std::int16_t kind, std::int16_t number, std::int16_t bank,
                                        std::int16_t count, std::int16_t* words) {
  if (work == nullptr || open == nullptr || words == nullptr || bank != kNoBank) {
    return code16(kErrBadArgument);
  }
  return code16(tools().write_words(work, open, station, kind, number, count, words));
}

PLCTOOLS_API std::int16_t PlcWriteBits(PlcWorkBlock* work, OpenRecord* open, std::int16_t count,
                                       std::int16_t station, std::int16_t* kinds,
                                       std::int32_t* numbers, std::int16_t* values,
                                       std::int16_t /*reserved*/) {
  // All three arrays must be non-null even when count is 0; the last, unnamed parameter is
  // ignored.
  if (work == nullptr || open == nullptr || kinds == nullptr || numbers == nullptr ||
      values == nullptr) {
    return code16(kErrBadArgument);
  }
  return code16(tools().write_bits(work, open, count, station, kinds, numbers, values));
}

PLCTOOLS_API std::int16_t PlcPulseBit(PlcWorkBlock* work, OpenRecord* open, std::int16_t station,
                                      std::int16_t kind, std::int32_t number, std::int16_t pulse) {
  // Only the two pointers are checked; pulse goes on as given.
  if (work == nullptr || open == nullptr) return code16(kErrBadArgument);
  return code16(tools().pulse_bit(work, open, station, kind, number, pulse));
}

PLCTOOLS_API std::int16_t PlcReadList(PlcWorkBlock* work, OpenRecord* open, std::int16_t station,
                                      DeviceReadList* bits, DeviceReadList* words,
                                      std::int16_t fewest_frames) {
  if (work == nullptr || open == nullptr) return code16(kErrBadArgument);
  // The two lists are not checked and may reach the tools as null; any nonzero fewest_frames means
  // true.
  return code16(tools().read_list(work, open, station, bits, words, fewest_frames != 0));
}

PLCTOOLS_API std::int16_t PlcReadBoardList(OpenRecord* open, PlcWorkBlock* work,
                                           std::int16_t station, DeviceReadList* list) {
  // This call takes open before work; list is required here, unlike in PlcReadList.
  if (work == nullptr || open == nullptr || list == nullptr) return code16(kErrBadArgument);
  return code16(tools().read_board_list(open, work, station, list));
}

PLCTOOLS_API std::int16_t PlcReadLinkArea(PlcWorkBlock* work, std::int16_t* link_table,
                                          OpenRecord* open, std::int16_t own_index) {
  // own_index is passed on unchecked, as in PlcSyncLinkArea.
  if (work == nullptr || link_table == nullptr || open == nullptr) return code16(kErrBadArgument);
  return code16(tools().read_link_area(work, link_table, open, own_index));
}

PLCTOOLS_API std::int16_t PlcSyncLinkArea(PlcWorkBlock* work, std::int16_t* link_table,
                                          OpenRecord* open, std::int16_t own_index) {
  if (work == nullptr || link_table == nullptr || open == nullptr) return code16(kErrBadArgument);
  return code16(tools().sync_link_area(work, link_table, open, own_index));
}

PLCTOOLS_API std::int16_t PlcAddLinkWord(std::int16_t* link_table, PlcLinkWordList* list,
                                         std::int16_t word) {
  // Needs neither work block nor open record; word is passed unchecked.
  if (link_table == nullptr || list == nullptr) return code16(kErrBadArgument);
  return code16(tools().add_link_word(link_table, list, word));
}

PLCTOOLS_API std::int16_t PlcReadLinkWords(PlcWorkBlock* work, OpenRecord* open,
                                           std::int16_t own_index, PlcLinkWordList* list) {
  // All three pointers are required; own_index is not checked.
  if (work == nullptr || open == nullptr || list == nullptr) return code16(kErrBadArgument);
  return code16(tools().read_link_words(work, open, own_index, list));
}
