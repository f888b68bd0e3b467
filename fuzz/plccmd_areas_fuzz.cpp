// The answers of the PLC's memory areas that plccmd reads: general-purpose
// memory parts (bounded by the range asked for), comment records and
// directory bytes (bounded by the total the first part announces), and the
// general-memory store's directory as the PLC hands it back (its check,
// sizes, where a new item would go and the area end).
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "comments/comment_transfer.h"
#include "gene_mem/gene_mem_directory.h"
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

  if (reply.size() >= plccmd::kGeneMemDirectorySize) {
    std::array<std::uint8_t, plccmd::kGeneMemDirectorySize> bytes;
    std::memcpy(bytes.data(), reply.data(), bytes.size());
    const plccmd::GeneMemDirectory directory = plccmd::gene_mem_directory_from(bytes);
    (void)plccmd::check_gene_mem_directory(directory);
    (void)plccmd::gene_mem_item_size(directory, nullptr);
    (void)plccmd::gene_mem_area_end(directory);
    const plccmd::GeneMemName name = *plccmd::gene_mem_name("X");
    const std::int64_t size = expected * 97;
    const auto plan = plccmd::plan_gene_mem_store(directory, name, size);
    if (plan.result == 0) {
      // Every byte asked for has a place of its own.
      std::int64_t placed = 0;
      for (const int index : plan.new_entries) placed += plccmd::entry_size(plan.directory.entries[index]);
      if (placed != size) __builtin_trap();
    }
  }
  return 0;
}
