// A Tools that passes every call on to another one (the real back end or
// the in-memory one) and keeps a list of the calls: their arguments, the
// lists and words they carried, and their results. Tests of the main
// program count and compare exchanges with it.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "plctools/codes.h"
#include "plctools/export.h"
#include "plctools/tools.h"

namespace plctools {

struct RecordedItem {
  int kind;
  int number;
  int value;
  friend bool operator==(const RecordedItem&, const RecordedItem&) = default;
};

// What a call carried. `args` holds the scalar arguments in the order of
// the flat call, without pointers: the window of the opens; the station
// (and kind, number, count, value, pulse, fewest-frames flag) of the
// device calls; the rows of PlcSetRelayTable; the own index of the link
// calls; the word of PlcAddLinkWord. `data` holds the words written, the
// words or bit read (on success), the relay table, or the link words
// listed for PlcReadLinkWords. `bits` and `words` are the read lists as
// the call left them (PlcReadBoardList's list is `words`; PlcWriteBits'
// contacts are `bits`). `text` is the path of PlcSetDataFile.
struct PLCTOOLS_CXX_API RecordedCall {
  CallKind kind{};
  std::vector<long long> args;
  std::vector<std::int16_t> data;
  std::vector<RecordedItem> bits;
  std::vector<RecordedItem> words;
  std::string text;
  int result = 0;

  // "PlcReadWords(1,9,100,3)=0"
  std::string summary() const;
};

class PLCTOOLS_CXX_API CallRecorder : public Tools {
 public:
  explicit CallRecorder(Tools& inner) : inner_(inner) {}

  std::vector<RecordedCall> calls() const;
  int count(CallKind kind) const;
  // The summaries of the calls of `kind` (all calls when none is given).
  std::vector<std::string> summaries() const;
  std::vector<std::string> summaries(CallKind kind) const;
  void clear();

  int open(std::uint32_t window, PlcWorkBlock* work, OpenRecord* open) override;
  int open_ether(std::uint32_t window, PlcWorkBlock* work, OpenRecord* open,
                 std::int16_t* station_enable) override;
  int start_link(OpenRecord* open) override;
  int ether_init() override;
  int close(OpenRecord* open) override;
  int close_ether(OpenRecord* open, std::int16_t* station_enable) override;
  int set_data_file(const char* path) override;
  int set_relay_table(int rows, const std::int16_t* table) override;
  int check_station(PlcWorkBlock* work, OpenRecord* open, int station) override;
  int select_station(OpenRecord* open, int station) override;
  int server_attach(OpenRecord* open) override;
  int read_bit(PlcWorkBlock* work, OpenRecord* open, int station, int kind, std::int32_t number,
               std::int16_t* value) override;
  int write_bit(PlcWorkBlock* work, OpenRecord* open, int station, int kind, std::int32_t number,
                std::int16_t value) override;
  int read_words(PlcWorkBlock* work, OpenRecord* open, int station, int kind, int number,
                 int count, std::int16_t* words) override;
  int write_words(PlcWorkBlock* work, OpenRecord* open, int station, int kind, int number,
                  int count, const std::int16_t* words) override;
  int write_bits(PlcWorkBlock* work, OpenRecord* open, int count, int station,
                 const std::int16_t* kinds, const std::int32_t* numbers,
                 const std::int16_t* values) override;
  int pulse_bit(PlcWorkBlock* work, OpenRecord* open, int station, int kind, std::int32_t number,
                int pulse) override;
  int read_list(PlcWorkBlock* work, OpenRecord* open, int station, DeviceReadList* bits,
                DeviceReadList* words, bool fewest_frames) override;
  int read_board_list(OpenRecord* open, PlcWorkBlock* work, int station,
                      DeviceReadList* list) override;
  int read_link_area(PlcWorkBlock* work, std::int16_t* link_table, OpenRecord* open,
                     int own_index) override;
  int sync_link_area(PlcWorkBlock* work, std::int16_t* link_table, OpenRecord* open,
                     int own_index) override;
  int add_link_word(std::int16_t* link_table, PlcLinkWordList* list, int word) override;
  int read_link_words(PlcWorkBlock* work, OpenRecord* open, int own_index,
                      PlcLinkWordList* list) override;

 private:
  PLCTOOLS_HIDDEN int keep(RecordedCall call);

  Tools& inner_;
  mutable std::mutex mutex_;
  std::vector<RecordedCall> calls_;
};

}  // namespace plctools
