// The replies plccmd's commands read their data from: words from any
// position of a reply, into any room the caller has; a block transfer's
// answers; program upload parts (words and characters, a word split over
// parts, the header's count, the plain or a numbered program's echo);
// contact values; download results; Ethernet unit answers and the link
// unit's answer parts; shared-memory bank parts.
#include <string>
#include <vector>

#include "banks/shared_banks.h"
#include "block_transfer.h"
#include "command_frame.h"
#include "fuzz_input.h"
#include "plclink/codes.h"
#include "program/program_download.h"
#include "program/program_upload.h"
#include "single_contacts.h"
#include "unit_data/unit_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::size_t at = in.byte();
  const std::size_t room = in.byte();
  const int limit = static_cast<int>(in.byte()) - 16;
  const std::string_view reply = in.rest();

  std::vector<std::int16_t> words(room);
  (void)plccmd::decode_words(reply, at, words);
  (void)plccmd::decode_contact_values(reply, words);

  // A read of `room` words (at least one) in one of the block forms, and
  // its answer to the last frame: the words land within the buffer.
  plccmd::BlockRequest block;
  block.station = 1;
  const int areas[] = {plclink::kDeviceDT, plclink::kDeviceSV, plclink::kDeviceFL,
                       plclink::kDeviceWR};
  block.area = areas[at % 4];
  block.bank = block.area == plclink::kDeviceFL ? 1 : plccmd::kNoBank;
  block.count = static_cast<int>(room) + 1;
  std::vector<std::int16_t> block_words(static_cast<std::size_t>(block.count));
  block.words = block_words.data();
  const auto kind = block.area == plclink::kDeviceWR ? plccmd::BlockKind::contact_word_read
                                                     : plccmd::BlockKind::word_read;
  if (const auto frames = plccmd::block_frames(kind, block, (at & 4) != 0)) {
    (void)plccmd::take_block_answer(kind, *frames, frames->texts.size() - 1, reply,
                                    block_words.data());
  }

  // The reply cut into parts at every CR, as an upload takes them.
  std::vector<std::string_view> parts;
  for (std::size_t from = 0; from < reply.size();) {
    const std::size_t cr = reply.find('\r', from);
    const std::size_t end = cr == std::string_view::npos ? reply.size() : cr + 1;
    parts.push_back(reply.substr(from, end - from));
    from = end;
  }
  // Without a limit the caller's buffer holds what the header announces:
  // at most three values of 0xFFFF words. That buffer is made once and
  // kept: making and clearing 384 KB an input would be most of the
  // target's time.
  static std::vector<std::int16_t> unlimited(3 * 65536);
  std::vector<std::int16_t> limited(limit > 0 ? static_cast<std::size_t>(limit) : 0);
  std::int16_t* program = limit > 0 ? limited.data() : unlimited.data();
  const int program_number = (at & 2) != 0 ? static_cast<int>(room % 100) : 0;
  auto word_decoder = plccmd::ProgramUploadDecoder::for_words(program, limit, program_number);
  std::vector<char> text(room + 1);
  auto text_decoder = plccmd::ProgramUploadDecoder::for_characters(
      text.data(), static_cast<int>(room + 1), limit, program_number);
  for (const std::string_view part : parts) {
    if (word_decoder.take(part) != -10100) break;
  }
  for (const std::string_view part : parts) {
    if (text_decoder.take(part) != -10100) break;
  }

  (void)plccmd::parse_download_result(reply);
  (void)plccmd::parse_text_download_result(reply, (at & 1) != 0);
  (void)plccmd::parse_unit_answer(reply,
                                  (at & 1) != 0 ? plccmd::kUnitReadEcho : plccmd::kUnitWriteEcho);
  (void)plccmd::check_bank_part(reply, (at & 1) != 0, (at & 2) != 0 ? 2 : 4, room);
  std::string collected(room * 8, 'x');
  (void)plccmd::collect_link_answer(collected, reply, (at & 1) != 0);
  return 0;
}
