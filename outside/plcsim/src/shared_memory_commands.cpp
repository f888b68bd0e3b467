// The shared memory of a station's units: "#37" reads and "#38" writes
// elements of one bank, addressed by memory type, unit byte and bank.
#include "memory_commands.h"
#include "plcsim/protocol_codes.h"
#include "text_fields.h"

namespace plcsim {
namespace {

using namespace memory_fields;

// type (1) unit (2) bank (2) first (4) last (4), hexadecimal.
constexpr std::size_t kHeadChars = 13;

// Handles both "#37" and "#38": the second character picks read or write, and the 13 head
// characters are type (1), unit (2), bank (2), first (4) and last (4), all hexadecimal. For
// example, "37" "1" "02" "03" "0000" "0003" reads elements 0 to 3 of bank 3 of unit 2, type 1.
CommandResult shared_memory(PlcModel& model, int station, std::string_view command) {
  const bool write = command[1] == '8';
  const std::string_view fields = command.substr(2);
  if (fields.size() < kHeadChars) return failure(error_code::kFormat);
  const auto type = hexadecimal(fields.substr(0, 1));
  const auto unit = hexadecimal(fields.substr(1, 2));
  const auto bank = hexadecimal(fields.substr(3, 2));
  const auto first = hexadecimal(fields.substr(5, 4));
  const auto last = hexadecimal(fields.substr(9, 4));
  if (!type || !unit || !bank || !first || !last) return failure(error_code::kFormat);
  const auto bank_size = shared_bank_size(*type);
  // A type with no bank size, or a last element below the first, is a parameter error. Only after
  // that is a last element at or past the bank size an address error, so a reversed range that
  // also runs past the end answers parameter.
  if (!bank_size || *last < *first) return failure(error_code::kParameter);
  if (*last >= *bank_size) return failure(error_code::kAddress);
  const int chars = shared_element_chars(*type);
  const std::string_view data = fields.substr(kHeadChars);
  // Elements are keyed by type, unit, bank and index together, so banks of different units or
  // types never share entries.
  const auto key = [&](int element) { return std::make_tuple(*type, *unit, *bank, element); };
  if (!write) {
    // A read carries nothing after the head; any extra text is a format error.
    if (!data.empty()) return failure(error_code::kFormat);
    std::string text;
    model.edit_memory(station, [&](StationMemory& memory) {
      for (int element = *first; element <= *last; ++element) {
        const auto it = memory.shared.find(key(element));
        // An element never written reads as zero, in the type's width of characters.
        text += element_text(it == memory.shared.end() ? 0 : it->second, chars);
      }
    });
    return success(command.substr(0, 2), std::move(text), static_cast<std::size_t>(chars));
  }
  // A write must carry last - first + 1 elements of the type's width; for example, first 2 and
  // last 5 take four elements.
  const auto values = elements(data, *last - *first + 1, chars);
  if (!values) return failure(error_code::kFormat);
  model.edit_memory(station, [&](StationMemory& memory) {
    for (int i = 0; i <= *last - *first; ++i) {
      memory.shared[key(*first + i)] = (*values)[static_cast<std::size_t>(i)];
    }
  });
  return success(command.substr(0, 2));
}

}  // namespace

// Any other command gets nullopt, so the caller can pass it on to another handler.
std::optional<CommandResult> execute_shared_memory_command(PlcModel& model, int station,
                                                           std::string_view command) {
  if (starts_with(command, "37") || starts_with(command, "38")) {
    return shared_memory(model, station, command);
  }
  return std::nullopt;
}

}  // namespace plcsim
