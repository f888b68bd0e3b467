// The calls of plctools over a small device access: what a back end must
// do (open, close, a status read, word blocks, contact lists) and what the
// calls add on top, once for every back end: argument checks, the work
// block's node, command and station words, read lists cut into frames,
// pulses, the relay table and the link area.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "plctools/codes.h"
#include "plctools/export.h"
#include "plctools/tools.h"

namespace plctools {

// One contact of a contact list: its DeviceKind and number.
struct ContactRef {
  std::int16_t kind;
  std::int16_t number;
};

class PLCTOOLS_CXX_API DeviceAccess {
 public:
  virtual ~DeviceAccess();
  virtual int open(std::uint32_t window, OpenRecord& open) = 0;
  virtual int close(OpenRecord& open) = 0;
  // The status read; `model_code` receives the PLC's model code.
  virtual int read_status(OpenRecord& open, int station, std::uint8_t& model_code) = 0;
  // A block of words of a word kind, or of relays as words (kinds 30-33).
  virtual int read_words(OpenRecord& open, int station, int kind, int first, int count,
                         std::int16_t* words) = 0;
  virtual int write_words(OpenRecord& open, int station, int kind, int first, int count,
                          const std::int16_t* words) = 0;
  // Single contacts of any contact kinds; values 0 or 1.
  virtual int read_contacts(OpenRecord& open, int station, std::span<const ContactRef> contacts,
                            std::int16_t* values) = 0;
  virtual int write_contacts(OpenRecord& open, int station, std::span<const ContactRef> contacts,
                             const std::int16_t* values) = 0;
  // A code that takes the place of a call's exchanges (scripted failures of
  // a test back end); none by default.
  virtual std::optional<int> scripted_result(CallKind) { return std::nullopt; }
};

// What TAVRO.DAT tells plctools.
struct DataFileSettings {
  int link_registers = 0;  // m0 .. m(n-1), from the own station's LD0 ..
  std::vector<std::pair<int, int>> link_types;  // model code, link type
};

class PLCTOOLS_CXX_API ToolsEngine : public Tools {
 public:
  ToolsEngine(std::unique_ptr<DeviceAccess> access, Sleeper sleeper);
  ~ToolsEngine() override;

  DeviceAccess& access() { return *access_; }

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

  // The settings the calls above keep (for tests and the fixture checks).
  DataFileSettings data_file() const;
  std::vector<std::int16_t> relay_table() const;

 private:
  PLCTOOLS_HIDDEN int read_lists(PlcWorkBlock& work, OpenRecord& open, int station,
                 std::span<DeviceReadItem> bit_items, std::span<DeviceReadItem> word_items,
                 bool fewest_frames, CallKind call);
  PLCTOOLS_HIDDEN int refresh_link_area(PlcWorkBlock& work, std::int16_t* link_table, OpenRecord& open,
                        int own_index, CallKind call);

  std::unique_ptr<DeviceAccess> access_;
  Sleeper sleeper_;
  mutable std::mutex mutex_;
  DataFileSettings data_file_;
  std::vector<std::int16_t> relay_table_;  // rows x 5 words
};

}  // namespace plctools
