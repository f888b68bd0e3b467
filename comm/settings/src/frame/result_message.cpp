/*
 * Builds the warning boxes' text and caption from the core and the record, and hands them to the
 * current UI's warn.
 */
#include "frame/result_message.h"

#include <array>

#include "frame/settings_ui.h"
#include "platform/text.h"
#include "plclink/result_texts.h"

namespace commsetup {
namespace {

constexpr std::size_t kCoreTextBuffer = 160;

// Reads a fixed-size field up to its first NUL or its full size, so an unterminated field still
// ends in bounds.
std::string fixed_text(const char* field, std::size_t size) {
  std::size_t n = 0;
  while (n < size && field[n] != '\0') ++n;
  return std::string(field, n);
}

}  // namespace

std::string expand_line_breaks(std::string_view text) {
  if (text.size() > kMessageTextLimit) text = text.substr(0, kMessageTextLimit);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A lead byte with a following byte is copied as a pair without inspection; a lead byte in the
    // last position falls through as a single byte.
    if (platform::is_cp932_lead_byte(c) && i + 1 < text.size()) {
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    if (c == '\\') {
      if (i + 1 < text.size() && text[i + 1] == 'n') {
        out.push_back('\n');
        i += 2;
        continue;
      }
      out.append(text.substr(i));
      break;
    }
    out.push_back(static_cast<char>(c));
    ++i;
  }
  return out;
}

std::string result_message_text(const plclink::OpenRecord& record, int code) {
  std::array<char, kCoreTextBuffer> buffer{};
  QorNewGetErrMsg(&record, code, buffer.data());
  // The last byte is forced to NUL so the text ends within the 160-byte buffer whatever the core
  // wrote.
  buffer.back() = '\0';
  return expand_line_breaks(buffer.data());
}

std::string message_caption(const plclink::OpenRecord& record, const char* program_key) {
  return program_key != nullptr && *program_key != '\0' ? std::string(program_key)
                                                         : fixed_text(record.task_name, sizeof record.task_name);
}

void show_result_message(const plclink::OpenRecord& record, const char* program_key, int code) {
  settings_ui().warn(message_caption(record, program_key), result_message_text(record, code));
}

}  // namespace commsetup
