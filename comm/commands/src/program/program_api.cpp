// Exports of the program upload and download.
#include "plccmd/program_commands.h"

#include "plclink/codes.h"
#include "program_download.h"
#include "program_upload.h"

using namespace plccmd;

namespace {

// The mode that the plain entry points pass on to Qor02_02 and Qor02Pro_02.
constexpr char kPlainMode = '0';

// Program numbers arrive as signed 8-bit values.
int program_number(std::int32_t program) { return static_cast<std::int8_t>(program); }

}  // namespace

PLCCMD_API std::int32_t Qor01(OpenRecord* open, std::int16_t station, std::int16_t spare,
                              std::int32_t program, std::int32_t limit, std::int32_t* value1,
                              std::int32_t* value2, std::int32_t* words_read,
                              std::int16_t* words) {
  // The same as Qor01OEM with block digit 0; Qor01OEM leaves the spare argument unused.
  return Qor01OEM(open, station, spare, program, limit, 0, value1, value2, words_read, words);
}

PLCCMD_API std::int32_t Qor01OEM(OpenRecord* open, std::int16_t station, std::int16_t,
                                 std::int32_t program, std::int32_t limit,
                                 std::uint8_t block_digit, std::int32_t* value1,
                                 std::int32_t* value2, std::int32_t* words_read,
                                 std::int16_t* words) {
  if (open == nullptr) return plclink::kErrBadArgument;
  if (value1 == nullptr || value2 == nullptr || words_read == nullptr || words == nullptr) {
    return plclink::kErrBadArgument;
  }
  // The program number is narrowed to a signed 8-bit value first: 200 becomes −56 and 255 becomes
  // −1.
  auto decoder = ProgramUploadDecoder::for_words(words, limit, program_number(program));
  const int result =
      upload_program(*open, {station, program_number(program), limit, block_digit}, decoder);
  // value1 and value2 are filled whenever the header arrived, even if the upload failed
  // afterwards. words_read is filled only on success.
  if (decoder.header_seen()) {
    *value1 = decoder.value1();
    *value2 = decoder.value2();
  }
  if (result == plclink::kOk) *words_read = decoder.count();
  return result;
}

PLCCMD_API std::int32_t Qor01Pro(OpenRecord* open, std::int16_t station, std::int16_t,
                                 std::int32_t program, std::int32_t limit,
                                 std::int32_t* value1, std::int32_t* value2,
                                 std::int32_t* program_chars, std::int32_t* chars_read,
                                 std::int32_t buffer_size, char* buffer) {
  if (open == nullptr || value1 == nullptr || value2 == nullptr || program_chars == nullptr ||
      chars_read == nullptr || buffer == nullptr || buffer_size < 1) {
    return plclink::kErrBadArgument;
  }
  // Characters go into the caller's buffer of buffer_size characters; this entry always uses block
  // digit 0.
  auto decoder =
      ProgramUploadDecoder::for_characters(buffer, buffer_size, limit, program_number(program));
  const int result = upload_program(*open, {station, program_number(program), limit, 0}, decoder);
  // The header values, including the program's character count, are passed out even after a failed
  // upload; chars_read is set only on success.
  if (decoder.header_seen()) {
    *value1 = decoder.value1();
    *value2 = decoder.value2();
    *program_chars = decoder.program_characters();
  }
  if (result == plclink::kOk) *chars_read = decoder.count();
  return result;
}

PLCCMD_API std::int32_t Qor02(OpenRecord* open, std::int16_t station, std::int16_t spare,
                              std::int8_t program, std::int32_t count,
                              const std::int16_t* words) {
  return Qor02OEM(open, station, spare, program, count, 0, words);
}

PLCCMD_API std::int32_t Qor02OEM(OpenRecord* open, std::int16_t station, std::int16_t spare,
                                 std::int8_t program, std::int32_t count,
                                 std::uint8_t block_digit, const std::int16_t* words) {
  // Plain mode with no result record.
  return Qor02_02(open, station, spare, kPlainMode, program, count, block_digit, words, nullptr);
}

PLCCMD_API std::int32_t Qor02_02(OpenRecord* open, std::int16_t station, std::int16_t,
                                 char mode, std::int8_t program, std::int32_t count,
                                 std::uint8_t block_digit, const std::int16_t* words,
                                 DownloadResultRecord* result) {
  // A null word pointer is accepted only for a count below 1, and is then replaced by one static
  // zero so the download never sees null.
  if (open == nullptr || (words == nullptr && count >= 1)) return plclink::kErrBadArgument;
  static_assert(sizeof(DownloadResult) == sizeof(DownloadResultRecord));
  DownloadResult values{};
  DownloadRequest request;
  request.station = station;
  request.program = program;
  request.mode = mode;
  request.block_digit = block_digit;
  request.count = count;
  static const std::int16_t kNoWords = 0;
  request.words = words != nullptr ? words : &kNoWords;
  // A result is collected only when the caller gave a record. It is copied out only on success in
  // kModeResults mode; otherwise the record is left untouched.
  request.result = result != nullptr ? &values : nullptr;
  const int code = download_program(*open, request);
  if (result != nullptr && code == plclink::kOk && mode == kModeResults) {
    result->values[0] = values.state;
    result->values[1] = values.number;
    result->values[2] = values.detail;
  }
  return code;
}

PLCCMD_API std::int32_t Qor02Pro(OpenRecord* open, std::int16_t station, std::int16_t spare,
                                 std::int8_t program, std::int32_t count, const char* text) {
  return Qor02Pro_02(open, station, spare, kPlainMode, program, count, text);
}

PLCCMD_API std::int32_t Qor02Pro_02(OpenRecord* open, std::int16_t station,
                                    std::int16_t spare, char mode, std::int8_t program,
                                    std::int32_t count, const char* text) {
  // Both Qor02Pro and Qor02Pro_02 end here with no result number.
  return Qor02Pro_03(open, station, spare, mode, program, count, text, nullptr);
}

PLCCMD_API std::int32_t Qor02Pro_03(OpenRecord* open, std::int16_t station, std::int16_t,
                                    char mode, std::int8_t program, std::int32_t count,
                                    const char* text, std::int32_t* result_number) {
  // Null text is accepted only for a count below 1, and is then replaced by an empty string.
  if (open == nullptr || (text == nullptr && count >= 1)) return plclink::kErrBadArgument;
  DownloadRequest request;
  request.station = station;
  request.program = program;
  request.mode = mode;
  request.count = count;
  request.text = text != nullptr ? text : "";
  // Handed on as given, so a caller that passes null asks for no result number.
  request.result_number = result_number;
  return download_program(*open, request);
}
