// A unit's configuration area read ("#CG100") and written ("#CG110") in
// one batch: station fields, the write's frames and the read's answer
// parts as pure functions, and the exchanges on the task.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plclink/records.h"

namespace plccmd {

// "%02d" for 1..99, "AA" for 170, "FF" for 255, "EE" for any other.
std::string config_station(int station);

// The write's frames: `command` ("%01#CG110") with as many words as fit
// (room = limit - text - 3, a word less when the room is a multiple of
// four and not all fit), then `head` ("%01") and the next words; "&"
// after each frame that leaves words behind.
std::vector<std::string> config_write_frames(std::string_view command, std::string_view head,
                                             std::span<const std::int16_t> words,
                                             std::size_t limit);

// The words of the read's answer parts, stored at most `capacity`.
class ConfigAreaDecoder {
 public:
  explicit ConfigAreaDecoder(std::span<std::int16_t> out) : out_(out) {}
  // One part as the reply area holds it (classified already as good): the
  // first part the total and the words after "$CG10", later parts words
  // only. 0 or -10099: a first part without "$CG10" and its total, data
  // that are not whole words, more words than the total, a last part
  // that ends before it.
  int take(std::string_view part);
  bool announced() const { return announced_; }
  int total() const { return total_; }
  std::size_t stored() const { return stored_; }
  bool full() const { return stored_ == out_.size(); }

 private:
  std::span<std::int16_t> out_;
  std::size_t stored_ = 0;
  std::size_t received_ = 0;  // stored or not
  int total_ = 0;
  bool first_ = true;
  bool announced_ = false;
};

int read_config_area(plclink::OpenRecord& open, int station, std::span<std::int16_t> words,
                     std::int16_t* count);
int write_config_area(plclink::OpenRecord& open, int station,
                      std::span<const std::int16_t> words);

}  // namespace plccmd
