// The read-list builder: many scattered devices of one station read in as
// few exchanges as plctools allows. Words are cut into runs of consecutive
// numbers (a run of at least SUCCESSION words is one block read), the rest
// go out in list exchanges of at most 16; bits whose whole relay word is
// wanted are read as that word. Functions over plctools' calls and the
// caches they are handed, nothing else.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "plclink/records.h"
#include "plctools/records.h"

namespace tavro {

using plctools::DeviceReadItem;

struct ReadKey {
  std::int32_t kind;
  std::int32_t number;
  friend auto operator<=>(const ReadKey&, const ReadKey&) = default;
};
using KeyList = std::vector<ReadKey>;

// The key lists of each list of wanted devices, built the first time the
// list is read and kept until the sheet definitions are read again
// (clear()). They are kept per list, since a collection asks for another
// list each step (another station, the next share of its contacts).
struct ReadListCaches {
  struct BitKeys {
    KeyList word_keys;                        // relay words whose 16 bits are wanted, in word form
    std::vector<DeviceReadItem> single_bits;  // the other wanted bits
  };
  std::map<KeyList, KeyList> word_keys;  // by the wanted words, as listed
  std::map<KeyList, BitKeys> bit_keys;   // by the wanted bits, as listed
  void clear() {
    word_keys.clear();
    bit_keys.clear();
  }
};

struct ReadListSettings {
  std::int32_t succession = 2;  // TAVRO.DAT [DEVICEREAD] SUCCESSION
  std::int16_t read_command = 0;  // TAVRO.INI [ETC] READCMD
};

// Where the exchanges go.
struct PlcTarget {
  plctools::PlcWorkBlock* work;
  plclink::OpenRecord* open;
  std::int16_t station;
};

// A DeviceReadList with room for its items after its count, holding a copy
// of `items`.
class ReadListBuffer {
 public:
  explicit ReadListBuffer(std::span<const DeviceReadItem> items);
  plctools::DeviceReadList* get() { return reinterpret_cast<plctools::DeviceReadList*>(storage_.data()); }

 private:
  std::vector<std::int32_t> storage_;
};

// Adds the (kind, number) of each item to `keys`: every device once, each
// kind's keys together (kinds in the order they first come) and ascending.
void BuildReadKeys(std::span<const DeviceReadItem> items, KeyList& keys);

// Gives the items the values of one block: `values[i]` is device `first` + i
// of `kind`. In bit mode the block holds relay words (kind in word form)
// and each item of the relay kind takes its bit.
void AssignReadValues(std::span<DeviceReadItem> items, std::span<const std::int16_t> values, int kind,
                      int first, bool bit_mode);

// Reads the devices of `keys` and assigns them to `items`; 0 when every
// exchange succeeded, else the code of the first that failed (a failed one
// does not stop the later ones, whose items still get their values).
std::int16_t ReadWordKeys(std::span<DeviceReadItem> items, const KeyList& keys, const PlcTarget& target,
                          const ReadListSettings& settings, bool bit_mode);

// Reads every wanted word, then every wanted bit. A failed word phase ends
// the read before any bit is read; else the code of the first bit exchange
// that failed (0 when all succeeded or none was made). Any failure leaves
// items unread, so a caller takes none of the values as read.
std::int16_t ReadDeviceLists(std::span<DeviceReadItem> words, std::span<DeviceReadItem> bits,
                             const PlcTarget& target, const ReadListSettings& settings, ReadListCaches& caches);

// The word form of a relay kind (L, R, Y, X as 30 to 33), or -1.
int relay_word_kind(int kind);

}  // namespace tavro
