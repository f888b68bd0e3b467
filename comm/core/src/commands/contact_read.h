// The contact-block read (QorRCCb): count contacts of one contact area
// from contact `start`, one 16-bit 0/1 value per contact. The PLC answers
// whole words of 16 contacts; the words from start / 16 to
// (start + count - 1) / 16 are read.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "plclink/records.h"

namespace plclink {

// The most words one read covers (464 contacts).
inline constexpr int kContactReadMaxWords = 29;
// Words whose answer fits one frame ("$", the echoed command, four
// characters a word, within the frame limit); a longer answer comes in
// parts.
inline constexpr int kContactWordsInOneAnswer = 27;

struct ContactSpan {
  int first_word = 0;
  int last_word = 0;
  int words() const { return last_word - first_word + 1; }
};

// The words a read covers; false for a count below 1, a negative start or
// more than kContactReadMaxWords words.
bool contact_span(int start, int count, ContactSpan& span);

// Writes the read's frame text ("%" station "#RCC" letter first last) into
// `out`; false when the kind has no area letter or it does not fit.
bool contact_read_frame(std::span<char> out, int station, int kind, const ContactSpan& span);

// Appends the words of one part's data (four hexadecimal characters a
// word, low byte first) to `words` from `filled` on; false when the data is
// not whole words of hexadecimal digits or holds more than fit.
bool take_contact_words(std::string_view data, std::span<std::uint16_t> words, int& filled);

// Expands words to contacts and copies the values of contacts
// start .. start + count - 1 to bits.
void expand_contacts(std::span<const std::uint16_t> words, int start, int count,
                     std::int16_t* bits);

// The words of a contact-block answer as its parts come: the first part
// after "$RC", further parts from their first character. Each take gives
// kOk or -10099 (bad reply: also a first part of another command's answer,
// or a further part that begins with "$"); the answer is whole when every
// word asked for has come.
class ContactAnswer {
 public:
  explicit ContactAnswer(const ContactSpan& span)
      : words_(static_cast<std::size_t>(span.words())) {}
  int take_first(std::string_view reply);
  int take_further(std::string_view part);
  bool complete() const { return filled_ == static_cast<int>(words_.size()); }
  // Contacts start .. start + count - 1 of a whole answer into bits.
  void contacts(int start, int count, std::int16_t* bits) const {
    expand_contacts(words_, start, count, bits);
  }

 private:
  int take(std::string_view reply, bool first);

  std::vector<std::uint16_t> words_;
  int filled_ = 0;
};

// The read itself (the body of QorRCCb).
int read_contacts(OpenRecord& open, int station, int kind, int start, int count,
                  std::int16_t* bits);

}  // namespace plclink
