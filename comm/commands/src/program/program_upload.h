// Program upload: "#01" (or "#EX0001" and a block number) answered in as
// many parts as the program needs, each asked for with a continuation
// frame; a part whose exchange failed is asked for again with the repeat
// request "#RQ" when the PLC takes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "commands/command_template.h"
#include "plclink/records.h"

namespace plccmd {

// Decodes the answer parts of an upload, one at a time, as the reply area
// holds them: the header of the first part, then the data, into words (four
// characters each, low byte first, a word split over two parts joined) or
// into characters as sent. Pure: bytes in, values and a code out.
class ProgramUploadDecoder {
 public:
  // `program` is the one the frame asks for (below 1: the program area,
  // "$01" and the size; else "$EX0001", its number and three values).
  // Words into `words`: with a limit above 0 at most that many (the buffer
  // holds them), and never more than the header announces.
  static ProgramUploadDecoder for_words(std::int16_t* words, int limit, int program);
  // Characters into `buffer` of `size` bytes; a limit above 0 stops there.
  static ProgramUploadDecoder for_characters(char* buffer, int size, int limit, int program);

  // Takes one part: -10100 when more parts follow (ask for the next), 0 when
  // the upload is complete (the last part, or the limit reached), else the
  // code: the PLC's code negated, -10099 (no header, a header that does not
  // repeat the frame's command, a bad header, data that are not whole words,
  // words that end before the header's count), -10011 (more words than the
  // header announced), -60 (the character buffer full).
  int take(std::string_view reply);

  bool header_seen() const { return header_seen_; }
  bool extended() const { return extended_; }
  int value1() const { return extended_ ? values_[0] : 0; }
  int value2() const { return extended_ ? values_[1] : 0; }
  // Twice the program size (plain) or twice the sum of the three values:
  // what the progress range is made of.
  int total() const;
  // Twice the size (plain) or twice the third value (extended).
  int program_characters() const;
  // Words or characters stored so far.
  int count() const { return count_; }
  bool limit_reached() const { return limit_reached_; }

 private:
  ProgramUploadDecoder() = default;
  int take_header(std::string_view reply, std::size_t& data_at);
  int take_words(std::string_view data, bool more);
  int take_characters(std::string_view data);

  std::string echo_;     // "01" or "EX0001" and the program's number
  bool words_mode_ = true;
  std::int16_t* words_ = nullptr;
  char* buffer_ = nullptr;
  int buffer_size_ = 0;
  int limit_ = 0;
  bool header_seen_ = false;
  bool extended_ = false;
  int values_[3] = {};   // extended form
  int size_ = 0;         // plain form
  int count_ = 0;
  bool limit_reached_ = false;
  std::string half_;     // the first two characters of a split word
};

struct UploadRequest {
  int station = 0;
  int program = 0;       // below 1: "#01"; 1..99: "#EX0001" and the number
  int limit = 0;         // above 0: at most this many, no window
  int block_digit = 0;   // 0: by the tool
};

// The whole upload on the task (the body of Qor01OEM and Qor01Pro).
int upload_program(plclink::OpenRecord& open, const UploadRequest& request,
                   ProgramUploadDecoder& decoder);

// The command text of an upload or download, start character to the block
// character; empty when a field cannot carry an argument.
std::string program_command(bool upload, char start, int station, int program, char block);
// What the PLC's answers repeat of that command: "01" ("02"), or
// "EX0001" ("EX0002") and the program's two digits.
std::string program_echo(bool upload, int program);
// The block character: the digit when it is not 0, else "3" for tools of
// variant 1 (tool code / 100), else `otherwise`; 0 for a digit that one
// character cannot carry.
char block_character(int block_digit, int tool_code, char otherwise);

// The repeat request: when `status` is a failed exchange and the station's
// PLC takes "#RQ" (the EXTRETRY flag of its capabilities), asks for the
// last part again; 0 when that worked (the reply waits in the reply area),
// else `status` or the repeat request's own send error.
int repeat_request(int status, plclink::TaskCommand& command, int station);

}  // namespace plccmd
