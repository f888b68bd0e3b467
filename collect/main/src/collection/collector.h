// The collection of the sheet items: one engine for the step, the pass and
// the publication of every collection context. The worker (or, in the
// Ethernet-thread mode, the main loop) collects every station in turn and
// publishes once a pass over all of them is done; a polling thread collects
// its own station and publishes each cycle of it. Where the two differ the
// engine has a switch, not a second copy.
//
// A step reads what one station needs (its words; its contacts up to the
// port's limit), fills one display record per item, and, when the pass or
// the cycle is complete, hands the records whose values changed to sheetlink
// and marks link channel 1 for the link kick. Nothing is published while
// channel 1 still announces the last hand-over, since a hand-over replaces
// the one before; the changes then wait for a later publication.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "collection/display_values.h"
#include "plclink/records.h"
#include "plctools/records.h"
#include "readlists/read_lists.h"
#include "sheet/sheet_tables.h"

namespace tavro {

class CTavroApp;

struct CollectorMode {
  // The worker's steps gather from the current station on over the
  // stations until a read list holds entries or a limit is reached, and a
  // pass ends when every item has been read. A thread's steps serve one
  // station, walking the whole tables, and a cycle ends when that station's
  // items have been read.
  bool gather_stations = true;
  // Station on/off records show the spreadsheet's use flag (the worker) or
  // whether the station answers (the threads).
  bool use_flag_states = true;
  // Beside other publishers (polling threads, the alarm reception): a
  // station-section of the display table, and the stop reported as a
  // thread stop (link state 5) that waits, bounded, until it was taken.
  bool thread_context = false;
  // The alarm reception's collection of the stations it holds, which the
  // polling threads leave alone.
  bool alarm_context = false;
};

// The state of one collection context between its steps.
struct CollectionState {
  std::int16_t word_cursor = 0;
  std::int16_t bit_cursor = 0;
  std::int16_t display_cursor = 0;
  std::int16_t station = 0;
  std::int16_t other_cursor = 0;
  // The next publication sends every record (the all-new flag).
  std::atomic<std::int16_t> all_new{1};
  std::atomic<std::int16_t> restart{0};
  // A pass (or cycle) has ended since the flag was last cleared.
  std::atomic<std::int16_t> pass_complete{0};
  // A cycle's records were handed over since the flag was last cleared.
  std::atomic<std::int16_t> cycle_published{0};
  std::atomic<std::int16_t> stop_reported{0};
  // Records of the last complete pass, from the context's first record.
  std::atomic<std::int16_t> shown{0};

  void clear_cursors() {
    word_cursor = bit_cursor = display_cursor = station = other_cursor = 0;
  }
};

class Collector {
 public:
  // `target` names the work block, the open record and (for a thread) its
  // station; `caches` are the context's read-list caches.
  Collector(CTavroApp& app, CollectorMode mode, CollectionState& state, PlcTarget target, ReadListCaches& caches);

  // CollectPass / CollectionStep: one step. 1 when a pass (cycle) has been
  // completed, or there is nothing to do; else 0.
  int Step();
  // ReadSheetItems / CollectionPass: reads a share of the items and
  // publishes when the pass is complete; the records handed over.
  std::int16_t Pass();

  // The first display record of this context and the room it has.
  std::size_t first_record() const;
  std::size_t record_room() const;

 private:
  struct Taken {
    const SheetItem* item;
    std::size_t first_entry;  // in its read list
  };

  bool station_answers(std::int16_t station) const;
  bool station_enabled(std::int16_t station) const;
  std::int16_t bit_limit(std::int16_t station) const;
  bool has_items() const;
  int stop_step();

  void gather_stations(std::vector<DeviceReadItem>& words, std::vector<DeviceReadItem>& bits,
                       std::vector<Taken>& word_items, std::vector<Taken>& bit_items);
  int gather_words(std::int16_t station, std::vector<DeviceReadItem>& words, std::vector<Taken>& taken);
  int gather_bits(std::int16_t station, int limit, std::vector<DeviceReadItem>& bits, std::vector<Taken>& taken);
  void fill_state_records(std::int16_t only_station);
  std::optional<std::int16_t> read_lists(std::int16_t station, std::vector<DeviceReadItem>& words,
                                         std::vector<DeviceReadItem>& bits);
  void fill_list_records(const std::vector<DeviceReadItem>& words, const std::vector<DeviceReadItem>& bits,
                         const std::vector<Taken>& word_items, const std::vector<Taken>& bit_items);
  bool left_station(std::int16_t station) const;
  bool at_end() const;

  DisplayRecord* next_record(const SheetItem& item);
  void fill_word_record(const SheetItem& item, const std::int16_t* words);
  void fill_bit_record(const SheetItem& item, std::int16_t value);
  std::int16_t publish();

  CTavroApp& app_;
  CollectorMode mode_;
  CollectionState& s_;
  PlcTarget target_;
  ReadListCaches& caches_;
  bool announce_ = true;
};

}  // namespace tavro
