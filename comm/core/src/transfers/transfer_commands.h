// The bodies of the transfer exports (plclink/transfers.h).
#pragma once

#include <cstdint>

#include "plclink/records.h"
#include "plclink/transfers.h"

namespace plclink {

// "#10" (five-digit addresses, under the transaction lock) or "#12" (four
// digits, no lock).
enum class ByteAddressing { five_digits, four_digits };

// Qor10 and Qor12 both call this and differ only in `addressing`. `count` is a reference because
// both exports refuse a null count pointer first.
int read_byte_block(OpenRecord& open, int station, ByteAddressing addressing, int first, int last,
                    std::int32_t& count, std::uint8_t* buffer);
// Qor11's body; the count comes by value, so only the record is checked before the call.
int write_byte_frames(OpenRecord& open, int station, int first, int count,
                      const std::uint8_t* bytes);
// Qor13's body; it is kept apart from write_byte_frames, though both take the same arguments.
int write_byte_block_continued(OpenRecord& open, int station, int first, int count,
                               const std::uint8_t* bytes);
// Unlike the byte reads, `count` arrives as a pointer, as QorRP_GR passes it on.
int read_program(OpenRecord& open, int station, int route, int first, int last,
                 std::int32_t* count, std::int16_t* words);
int read_system_registers(OpenRecord& open, int station, int first, int count,
                          std::int16_t* words);
int write_system_registers(OpenRecord& open, int station, int first, int count,
                           const std::int16_t* words);
int read_3d00(OpenRecord& open, int station, std::int16_t* first, std::int16_t* second,
              std::int16_t* third);
// `count` is a reference, because Qor3D02 refuses a null count. `number` is passed on as the
// caller gave it.
int read_3d(OpenRecord& open, int station, int kind, std::int32_t* number, std::int32_t& count,
            std::int16_t* words);
// Qor28 refuses null lists and then dereferences both, so they arrive as references.
int register_devices(OpenRecord& open, int station, int a, int b, int c,
                     const FirstRegistrationList& first, const SecondRegistrationList& second);

}  // namespace plclink
