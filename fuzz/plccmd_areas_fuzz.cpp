// The answers of the PLC's memory areas that plccmd reads: general-purpose
// memory parts (bounded by the range asked for), comment records and
// directory bytes (bounded by the total the first part announces).
#include <string>
#include <vector>

#include "comments/comment_transfer.h"
#include "fuzz_input.h"
#include "general_memory/general_memory.h"

namespace {

std::vector<std::string_view> parts_of(std::string_view reply) {
  std::vector<std::string_view> parts;
  for (std::size_t from = 0; from < reply.size();) {
    const std::size_t cr = reply.find('\r', from);
    const std::size_t end = cr == std::string_view::npos ? reply.size() : cr + 1;
    parts.push_back(reply.substr(from, end - from));
    from = end;
  }
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::int64_t expected = in.byte();
  const std::string_view reply = in.rest();
  const auto parts = parts_of(reply);

  plccmd::GeneralReadDecoder general(expected);
  std::int64_t bytes = 0;
  for (const std::string_view part : parts) {
    const int result = general.take(part);
    bytes += static_cast<std::int64_t>(general.part_bytes().size());
    if (bytes > expected) __builtin_trap();
    if (result != -10100) break;
  }
  for (const auto kind : {plccmd::CommentPart::records, plccmd::CommentPart::directory}) {
    plccmd::CommentReadDecoder comments(kind);
    for (const std::string_view part : parts) {
      const int result = comments.take(part);
      if (comments.total() && comments.stored() > *comments.total()) __builtin_trap();
      if (result != -10100) break;
    }
  }
  return 0;
}
