// The PHS requests as the core library builds them: the texts and bytes
// that go to the manager and the answers it hands back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "plclink/phs.h"
#include "plclink/records.h"

namespace plclink {

inline constexpr std::size_t kPhsAnswerArea = 2050;  // what the manager stores for the task

std::uint16_t phs_crc(std::span<const std::uint8_t> bytes);
// 0xFF 0xFF 0x02, the payload, its check code as "%04X", 0xFF 0xFF.
std::string wrapped_phs_frame(std::span<const std::uint8_t> payload);

int phs_text(OpenRecord& record, std::uint32_t kind, std::int32_t mode, const char* text,
             std::int16_t length, char* answer);
int phs_bytes(OpenRecord& record, const PhsOptions& options, std::span<const std::uint8_t> bytes,
              std::int16_t answer_length, std::uint8_t* answer);

}  // namespace plclink
