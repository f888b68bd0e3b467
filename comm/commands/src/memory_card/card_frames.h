// What every memory-card transfer shares: the card name on the wire, the
// plan of a write's parts, the checks of a write's replies and the one
// decoder of every read's reply parts. All pure: text in, values or a
// result code out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plclink/codes.h"

namespace plccmd {

// The card status "no such file" (13) as a result.
inline constexpr int kCardNoSuchFile = plclink::kCardStatusBase - 13;

inline constexpr std::size_t kCardNameMost = 12;
// The largest address or count a six-digit field holds, and the end
// address that stands for the end of a file.
inline constexpr std::int32_t kCardFieldMost = 0xFFFFFF;
inline constexpr std::int32_t kCardEndOfFile = 0xFFFFFF;

// A card name as 12 bytes, NUL-padded; nullopt for a name longer than 12.
std::optional<std::array<unsigned char, kCardNameMost>> card_name_bytes(const char* name);
// Its 24 hexadecimal digits.
std::string card_name_digits(const std::array<unsigned char, kCardNameMost>& name);
// The card's scratch names "DUMI.A" to "DUMI.P" (in any case), which a
// cancelled write removes whatever they hold: no write may take them.
bool is_card_scratch_name(const std::array<unsigned char, kCardNameMost>& name);
std::array<unsigned char, kCardNameMost> card_scratch_name(int index);
inline constexpr int kCardScratchNames = 16;

// The parts of a write of `words` words: at most `first` in part 0, at
// most `later` in each part after it; one part when they all fit.
int card_write_parts(std::int64_t words, int first, int later);
// Words carried by part `part` of such a write.
int card_part_words(std::int64_t words, int first, int later, int part);

// A write's reply: `echo` is the write's command ("IC02", "IC0D", ...),
// `last` for the reply to its last part. A "$" reply that does not repeat
// the echo is another command's: -10099. A part that is not the last:
// "!" gives the PLC's code, a "$" part with a card status other than 0
// gives the card's code when `status_on_more`, anything else (the PLC's
// plain acknowledgement) -10100. The last part: "!" the PLC's code, "$"
// the card status (0: success), anything else -10099.
int card_write_reply(std::string_view reply, std::string_view echo, bool last,
                     bool status_on_more);

// The decoder of a read's reply parts (as the manager stores them: no
// start character and station, the check code, "&" when more parts
// follow, CR). The first part begins with "$", the echoed command and the
// card status, its data from character 7; later parts hold data only (a
// "$" part is read as a first part). Words are four digits, high byte
// first; a word may be split between two parts (two digits end one, two
// begin the next; any other cut is taken as well).
class CardReadDecoder {
 public:
  // `echo`: the read's command ("IC01", "IC0F", "IC0A"), which every "$"
  // part repeats. `exact_words`: the words the frame asks for when it
  // fixes them (the card's bytes by address, the extended memory), else
  // below 0 (a file read ends at the file's end).
  explicit CardReadDecoder(std::string_view echo, std::int64_t exact_words = -1)
      : echo_(echo), exact_words_(exact_words) {}

  // Appends the part's words to `out`; -10100 when more parts follow, 0
  // after the last, else the result: the PLC's code ("!"), the card's
  // code (a status other than 0), -10099 (a first part that is not "$"
  // and the echo, data that are not whole words of digits, half a word at
  // the end, a last part that leaves words of a fixed count unsent). More
  // words than asked for are the caller's to refuse.
  int take(std::string_view reply, std::vector<std::uint16_t>& out);
  // A read of a card file of odd size asks for one byte more; the PLC may
  // answer its last byte alone, two digits at the end of the last part,
  // which then count as a word whose high byte is 0.
  void accept_last_byte_alone() { last_byte_alone_ = true; }

 private:
  // The data of one part: -10100, 0 or -10099 as take() gives them.
  int take_data(std::string_view data, bool more, std::vector<std::uint16_t>& out);

  std::string echo_;
  std::int64_t exact_words_;
  std::int64_t taken_ = 0;
  bool first_ = true;
  bool last_byte_alone_ = false;
  std::string carry_;  // the first digits of a word the next part ends
};

// The card status of a "$" reply (characters 5 and 6, decimal) as a
// result: 0, the card's code, or -10099 when they are not two digits.
int card_status_result(std::string_view reply);

// Words as text, four digits each, high byte first.
void append_card_words(std::string& text, const std::uint16_t* words, std::size_t count);

}  // namespace plccmd
