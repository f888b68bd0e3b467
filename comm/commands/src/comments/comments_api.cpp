// Exports of the comment area transfers.
#include "plccmd/comments.h"

#include "comments/comment_transfer.h"
#include "plclink/codes.h"

using namespace plccmd;

// Reads the comment records. Only the record and the length pointer are checked here. The char
// buffer is handed on as bytes, so the records read and the directory read share
// read_comment_area.
PLCCMD_API std::int32_t Qor23C(OpenRecord* open, std::int16_t station, std::uint16_t* length,
                               char* last) {
  // A null record or length pointer is refused before any exchange starts.
  if (open == nullptr || length == nullptr) return plclink::kErrBadArgument;
  return read_comment_area(*open, station, CommentPart::records, length,
                           reinterpret_cast<std::uint8_t*>(last));
}

PLCCMD_API std::int32_t Qor23D(OpenRecord* open, std::int16_t station, std::uint16_t* length,
                               std::uint8_t* last) {
  // Only the record is checked here; the length pointer and buffer go on to read_comment_area as
  // given, with the directory part chosen.
  if (open == nullptr) return plclink::kErrBadArgument;
  return read_comment_area(*open, station, CommentPart::directory, length, last);
}

PLCCMD_API std::int32_t Qor27C(OpenRecord* open, std::int16_t station, std::uint16_t length,
                               const char* last) {
  if (open == nullptr) return plclink::kErrBadArgument;
  // CommentPart picks the area, so the records write and the directory write share
  // write_comment_area; the char text is only reinterpreted as bytes.
  return write_comment_area(*open, station, CommentPart::records, length,
                            reinterpret_cast<const std::uint8_t*>(last));
}

PLCCMD_API std::int32_t Qor27D(OpenRecord* open, std::int16_t station, std::uint16_t length,
                               const std::uint8_t* last) {
  if (open == nullptr) return plclink::kErrBadArgument;
  // The directory variant already takes bytes, so it needs no cast.
  return write_comment_area(*open, station, CommentPart::directory, length, last);
}
