// The two exchanges every memory-card command runs: a read (one request,
// then a next-part request per reply part, the words decoded into a sink)
// and a write (the words cut into parts joined by "&", one reply each),
// with their locks, progress window and cancel. The PC-file sides are the
// sinks and sources of card_files.h.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "card_frames.h"
#include "plclink/records.h"

namespace plccmd {

// Where a read's words go.
class CardWordSink {
 public:
  virtual ~CardWordSink() = default;
  // Takes the words of one part; 0 or the code of a failure.
  virtual int put(std::span<const std::uint16_t> words) = 0;
  // After the exchange, whatever its result: writes out what is held; 0
  // or the code of a failure.
  virtual int finish() { return 0; }
};

// Where a write's words come from.
class CardWordSource {
 public:
  virtual ~CardWordSource() = default;
  // Appends the next `count` words as text; 0 or the code of a failure.
  virtual int append(std::string& text, int count) = 0;
};

// The caller's word buffer.
class BufferSink final : public CardWordSink {
 public:
  explicit BufferSink(std::uint16_t* words) : words_(words) {}
  int put(std::span<const std::uint16_t> words) override;
  std::int64_t count() const { return count_; }

 private:
  std::uint16_t* words_;
  std::int64_t count_ = 0;
};

class BufferSource final : public CardWordSource {
 public:
  // `bytes` bytes of `words`; an odd last byte is read alone and sent as a
  // word whose high byte is 0.
  BufferSource(const std::uint16_t* words, std::int64_t bytes) : words_(words), bytes_(bytes) {}
  int append(std::string& text, int count) override;

 private:
  const std::uint16_t* words_;
  std::int64_t bytes_;
  std::int64_t next_ = 0;  // word
};

// A progress window that outlives one exchange (the list calls' window for
// all their files): the exchange serves it and moves its bar after each
// part, and with it always takes the transaction lock and tries each frame
// once, whatever its length.
class CardProgress {
 public:
  virtual ~CardProgress() = default;
  virtual bool cancel_asked() = 0;
  virtual void advance(std::int32_t part) = 0;
};

struct CardProgressTexts {
  int message_id = 0;
  bool show = true;
};

struct CardRead {
  int station = 0;
  char start = '%';
  std::string first_frame;   // the whole first frame, start character first
  std::string echo;          // the command its answer repeats ("IC01", ...)
  std::int64_t estimate = 1; // frames the progress bar counts
  bool lock_always = false;  // the transaction lock even for one frame
  std::int64_t most_words = 0;  // words the range holds: more is an error
  bool exact = false;        // and fewer too (the frame fixes the words)
  bool end_of_file_step = false;  // the bar's last step for a read to the end of a file
  bool last_byte_alone = false;   // an odd file's last byte may come as two digits
  CardProgressTexts progress;
  CardProgress* shared_progress = nullptr;
};

struct CardWrite {
  int station = 0;
  char start = '%';
  std::string first_frame;   // the command, start character first, without words
  std::string echo;          // the command its answers repeat ("IC02", ...)
  std::int64_t words = 0;
  int first_part_words = 0;
  int later_part_words = 0;
  bool status_on_more = true;  // a "$" reply to a part not the last has a status
  // The card file a cancelled write removes, with the card's scratch files
  // (not when the cancel came on a part that timed out: each deletion would
  // wait out a time-out of its own on the silent line).
  std::optional<std::array<unsigned char, kCardNameMost>> remove_on_cancel;
  CardProgressTexts progress;
  CardProgress* shared_progress = nullptr;
  // When given, set to whether a cancel ended the write on a part that
  // timed out.
  bool* cancelled_on_time_out = nullptr;
};

// Run on the record's task; the task must be open (checked by the caller).
int run_card_read(plclink::OpenRecord& open, const CardRead& read, CardWordSink& sink);
int run_card_write(plclink::OpenRecord& open, const CardWrite& write, CardWordSource& source);

// The start character and station text that begin a frame, or nullopt for
// a station two digits cannot name.
std::optional<std::string> card_frame_head(char start, int station);

}  // namespace plccmd
