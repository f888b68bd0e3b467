// What every command of the library shares besides plclink's command
// template (TaskCommand): the start character and station text of its
// frames, the station's capability flags, the reading of data from a reply
// and the progress dialog of a multi-frame exchange.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command_texts.h"
#include "commands/command_template.h"
#include "commands/reply_checks.h"
#include "plccmd/progress.h"
#include "plclink/records.h"

namespace plccmd {

using plclink::kStartLong;
using plclink::kStartNormal;
using plclink::station_takes_long_frames;

inline constexpr int kStationOnLine = 0;  // "EE"
inline constexpr int kStationAll = 255;   // "FF": every station, nobody answers
// Stations whose capability flags the writes look up (the numbered ones).
inline constexpr int kHighestNumberedStation = 99;

// First characters of a reply: success, the PLC's refusal.
inline constexpr char kSuccessMark = '$';
inline constexpr char kErrorMark = '!';

// Characters of a data word in a frame.
inline constexpr std::size_t kWordChars = 4;

struct StationText {
  char text[12];
  const char* c_str() const { return text; }
};

// "EE" for station 0, "FF" for station 255 where the command addresses
// every station, else "%02d"; nullopt for a station that two characters
// cannot name (below 0, above 99), which no frame may carry.
std::optional<StationText> frame_station(int station, bool all_stations);

// Whether `value` fits a frame's field of `digits` decimal digits.
inline bool fits_digits(int value, int digits) {
  int limit = 1;
  for (int i = 0; i < digits; ++i) limit *= 10;
  return value >= 0 && value < limit;
}

inline char start_character(bool long_frames) { return long_frames ? kStartLong : kStartNormal; }

// Frames needed for `count` units at `per_frame` a frame.
inline int frames_for(int count, int per_frame) { return (count + per_frame - 1) / per_frame; }

// A success answer repeats the characters of its command the PLC echoes
// ("RD", "EX00RD00", "IC01", ...) right after its "$": a late answer to
// another frame names another command, or begins with data. The echo rule
// is the core library's (commands/reply_checks.h): `echoes`, and
// `classify_echoed_reply` (0 for "$" and that echo, the PLC's code for
// "!", -10099 for anything else).
using plclink::classify_echoed_reply;
using plclink::echoes;

// Decodes words (four hexadecimal characters each, low byte first) from
// `at` on into `out`; false unless the reply's data are exactly that many
// words: an answer with more or fewer is another frame's.
bool decode_words(std::string_view reply, std::size_t at, std::span<std::int16_t> out);
// One word of four hexadecimal characters, low byte first ("3412" is
// 0x1234); nullopt for fewer characters or any that is no hexadecimal
// digit.
std::optional<std::uint16_t> parse_word(std::string_view four);
// The number written in exactly `digits` characters of `text` from `at`
// on, in `base`; nullopt when the text is shorter or any of them is no
// digit of that base.
std::optional<int> number_at(std::string_view text, std::size_t at, std::size_t digits, int base);
// Appends the words as four characters each, low byte first.
void append_words(std::string& text, std::span<const std::int16_t> words);

// Bytes as hexadecimal pairs ("%02X" each), and back: false for text that
// is not whole pairs of hexadecimal digits (nothing appended then).
void append_byte_pairs(std::string& text, std::span<const std::uint8_t> bytes);
bool decode_byte_pairs(std::string_view text, std::vector<std::uint8_t>& bytes);

// The progress dialog of a multi-frame exchange: over the record's parent
// window (else the active window, else none), which it disables while it
// is open and enables again only when it was enabled before.
class CommandProgress {
 public:
  struct Texts {
    int title_id;
    int message_id;
  };
  // `parent`: the window the caller names for it (0: the record's).
  CommandProgress(const plclink::OpenRecord& open, CommandResources& resources, Texts texts,
                  std::int32_t range, bool cancel_button, WindowId parent = 0);
  ~CommandProgress();
  CommandProgress(const CommandProgress&) = delete;
  CommandProgress& operator=(const CommandProgress&) = delete;

  // After a frame: serves the window once; true when the user asked to
  // stop.
  bool cancel_asked();
  void hide_bar();
  // A range known only after the first answer.
  void set_range(std::int32_t range);
  // Replaces the message line.
  void set_message(std::string_view text);
  // Moves the bar to `position` and shows it.
  void advance(std::int32_t position);
  WindowId parent() const { return parent_; }
  // The window itself, for transfers that step it as a caller's window.
  CProgressDlg& dialog() { return dialog_; }

 private:
  ProgressUi& ui_;
  WindowId parent_ = 0;
  bool parent_was_enabled_ = false;
  CProgressDlg dialog_;
};

// Whether a command shows a progress window: the caller asks for one and
// the record does not hide them.
inline bool wants_progress(const plclink::OpenRecord& open, bool show) {
  return show && open.hide_progress == 0;
}

}  // namespace plccmd
