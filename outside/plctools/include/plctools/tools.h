// The C++ side of plctools: the calls as one interface, so that a program
// or a test can put another back end (plcsim's model in memory) or a call
// recorder in place of the real one, as plccmd's set_progress_ui does for
// its windows. The flat calls check their pointers and go to tools().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "plclink/records.h"
#include "plctools/export.h"
#include "plctools/records.h"

namespace plctools {

using plclink::OpenRecord;

// Waits `ms` milliseconds (the pulse width); tests put one in that records.
using Sleeper = std::function<void(std::uint32_t ms)>;

class PLCTOOLS_CXX_API Tools {
 public:
  virtual ~Tools();

  virtual int open(std::uint32_t window, PlcWorkBlock* work, OpenRecord* open) = 0;
  virtual int open_ether(std::uint32_t window, PlcWorkBlock* work, OpenRecord* open,
                         std::int16_t* station_enable) = 0;
  virtual int start_link(OpenRecord* open) = 0;
  virtual int ether_init() = 0;
  virtual int close(OpenRecord* open) = 0;
  virtual int close_ether(OpenRecord* open, std::int16_t* station_enable) = 0;
  virtual int set_data_file(const char* path) = 0;
  virtual int set_relay_table(int rows, const std::int16_t* table) = 0;
  virtual int check_station(PlcWorkBlock* work, OpenRecord* open, int station) = 0;
  virtual int select_station(OpenRecord* open, int station) = 0;
  virtual int server_attach(OpenRecord* open) = 0;
  virtual int read_bit(PlcWorkBlock* work, OpenRecord* open, int station, int kind,
                       std::int32_t number, std::int16_t* value) = 0;
  virtual int write_bit(PlcWorkBlock* work, OpenRecord* open, int station, int kind,
                        std::int32_t number, std::int16_t value) = 0;
  virtual int read_words(PlcWorkBlock* work, OpenRecord* open, int station, int kind, int number,
                         int count, std::int16_t* words) = 0;
  virtual int write_words(PlcWorkBlock* work, OpenRecord* open, int station, int kind,
                          int number, int count, const std::int16_t* words) = 0;
  virtual int write_bits(PlcWorkBlock* work, OpenRecord* open, int count, int station,
                         const std::int16_t* kinds, const std::int32_t* numbers,
                         const std::int16_t* values) = 0;
  virtual int pulse_bit(PlcWorkBlock* work, OpenRecord* open, int station, int kind,
                        std::int32_t number, int pulse) = 0;
  virtual int read_list(PlcWorkBlock* work, OpenRecord* open, int station, DeviceReadList* bits,
                        DeviceReadList* words, bool fewest_frames) = 0;
  virtual int read_board_list(OpenRecord* open, PlcWorkBlock* work, int station,
                              DeviceReadList* list) = 0;
  virtual int read_link_area(PlcWorkBlock* work, std::int16_t* link_table, OpenRecord* open,
                             int own_index) = 0;
  virtual int sync_link_area(PlcWorkBlock* work, std::int16_t* link_table, OpenRecord* open,
                             int own_index) = 0;
  virtual int add_link_word(std::int16_t* link_table, PlcLinkWordList* list, int word) = 0;
  virtual int read_link_words(PlcWorkBlock* work, OpenRecord* open, int own_index,
                              PlcLinkWordList* list) = 0;
};

// The tools in use: the one put in place, else the real back end over the
// core library and the manager.
PLCTOOLS_CXX_API Tools& tools();
// Puts `tools` in place for every later call (not owned; nullptr goes back
// to the real back end).
PLCTOOLS_CXX_API void set_tools(Tools* tools);

// A new real back end (the command library's word and contact commands
// through the manager), pulsing on `sleeper` (null: really waiting).
PLCTOOLS_CXX_API std::unique_ptr<Tools> make_core_tools(Sleeper sleeper = nullptr);

}  // namespace plctools
