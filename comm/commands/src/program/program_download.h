// Program download: "#02" (or "#EX0002" and a block number) with the first
// part of the program, the rest in continuation frames, each answered by
// the PLC before the next goes out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plclink/records.h"

namespace plccmd {

// Program words (four characters each) or program text to a frame.
inline constexpr int kDownloadWordsPerFrame = 17;
inline constexpr int kDownloadWordsPerLongFrame = 500;
inline constexpr int kDownloadCharsPerFrame = 68;
inline constexpr int kDownloadCharsPerLongFrame = 2000;

// The mode character whose last answer carries results.
inline constexpr char kModeResults = 'R';

// The three values of a mode 'R' answer to a word download.
struct DownloadResult {
  std::int16_t state;
  std::int16_t number;
  std::int16_t detail;
};

struct DownloadRequest {
  int station = 0;
  int program = 0;
  char mode = '0';
  int block_digit = 0;              // words only
  int count = 0;                    // words or characters
  const std::int16_t* words = nullptr;  // either words ...
  const char* text = nullptr;           // ... or program text
  DownloadResult* result = nullptr;     // words, mode 'R': may be absent
  std::int32_t* result_number = nullptr;  // text, mode 'R': may be absent
};

// The frames of a download: the command with the first part of the data,
// then start character, station and data; "&" after every frame that
// leaves data behind. `data` are the characters to send, `per_frame` the
// characters a frame carries.
std::vector<std::string> download_frames(std::string_view command, std::string_view data,
                                         int per_frame);

// Mode 'R' answers as the reply area holds them. Words: the first value
// from the 4th character; when it is not 0, the second from the 5th and 6th
// and the third from the 7th to 11th (decimal). Text: from the 4th
// character (plain) or the 10th (numbered program); a "1" there is followed
// by a hexadecimal number (the result) and five decimal digits (the number
// stored); nullopt otherwise.
DownloadResult parse_download_result(std::string_view reply);
struct TextDownloadResult {
  int result;
  int number;
};
std::optional<TextDownloadResult> parse_text_download_result(std::string_view reply,
                                                             bool numbered_program);

// The whole download on the task (the bodies of Qor02_02 and Qor02Pro_03):
// 0, a mode 'R' text result, or a code.
int download_program(plclink::OpenRecord& open, const DownloadRequest& request);

}  // namespace plccmd
