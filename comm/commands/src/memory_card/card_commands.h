// The memory-card commands behind the exports: each checks its arguments,
// builds its command text and runs the read or write of card_transfer.h.
#pragma once

#include <cstdint>
#include <span>

#include "plclink/records.h"

namespace plccmd {

// The frame forms of the extended-memory commands.
enum class CardFrames { by_station, normal, long_frames };

int card_read_file(plclink::OpenRecord& open, int station, std::int32_t start, std::int32_t end,
                   const char* name, std::int32_t* count, std::uint16_t* words);
int card_read_file_to_pc(plclink::OpenRecord& open, int station, std::int32_t start,
                         std::int32_t end, const char* name, const char* path);
int card_write_file(plclink::OpenRecord& open, int station, const char* name, std::int32_t bytes,
                    const std::uint16_t* words);
int card_write_file_from_pc(plclink::OpenRecord& open, int station, const char* name,
                            const char* path);
int card_write_absolute(plclink::OpenRecord& open, int station, std::int32_t address,
                        std::int32_t count, const std::uint16_t* words);
int card_write_absolute_from_pc(plclink::OpenRecord& open, int station, std::int32_t address,
                                const char* path);
int card_read_absolute(plclink::OpenRecord& open, int station, std::int32_t start,
                       std::int32_t end, std::int32_t* count, std::uint16_t* words);
int card_read_absolute_to_pc(plclink::OpenRecord& open, int station, std::int32_t start,
                             std::int32_t end, const char* path);
int card_update_file(plclink::OpenRecord& open, int station, const char* name,
                     std::int32_t offset, std::int32_t count, const std::uint16_t* words);
int card_update_file_from_pc(plclink::OpenRecord& open, int station, const char* name,
                             std::int32_t offset, const char* path);
int card_write_extended(plclink::OpenRecord& open, int station, std::int32_t address,
                        std::int32_t count, const std::uint16_t* words, CardFrames frames,
                        bool show);
int card_read_extended(plclink::OpenRecord& open, int station, std::int32_t address,
                       std::int32_t count, std::uint16_t* words, CardFrames frames, bool show);

class CardProgress;

// The single-file exchanges of the list calls, under their task mutex and
// with their one progress window (the transaction lock taken for each file):
// the card file `name` of `size` bytes into the PC file (an odd size asks
// for one byte more, the PC file gets exactly `size`; size 0 makes an empty
// file and asks nothing), the PC file as the card file (its real length;
// an empty one sends nothing; a cancel removes the card file and the
// scratch files, unless it came on a part that timed out, which
// `cancelled_on_time_out` then says), and `words` at a card address.
int card_read_file_for_list(plclink::OpenRecord& open, int station, const char* name,
                            std::int32_t size, const char* path, CardProgress& progress);
int card_write_file_for_list(plclink::OpenRecord& open, int station, const char* name,
                             const char* path, CardProgress& progress,
                             bool& cancelled_on_time_out);
int card_write_block_for_list(plclink::OpenRecord& open, int station, std::int32_t address,
                              std::span<const std::uint16_t> words, CardProgress& progress);

}  // namespace plccmd
