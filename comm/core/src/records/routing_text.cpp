/*
 * Reads routing frames by fixed positions: four head characters, then the link command. These
 * helpers decide whether a frame clears the route and what to send when a task's text differs from
 * the manager's. They also strip the check code and CR and pick the kind and number out of a
 * frame's command. None of them keeps state.
 */
#include "records/routing_text.h"

namespace plclink {
namespace {

constexpr std::size_t kHeadChars = 4;  // start character, station, '#'

// Decimal value of the leading digits of at most two characters.
int two_digit_value(std::string_view text) {
  // Example: "07" gives 7, "3x" gives 3, and "x5" gives 0.
  int value = 0;
  for (std::size_t i = 0; i < text.size() && i < 2; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string_view part(std::string_view text, std::size_t from, std::size_t count) {
  // Past the end this gives an empty text; a short tail is returned as it is, because substr
  // limits the count.
  if (from >= text.size()) return {};
  return text.substr(from, count);
}

}  // namespace

bool routing_text_clears_route(std::string_view frame) {
  if (part(frame, kHeadChars, 12) == "LC0000000000") return true;
  const std::string_view command = part(frame, kHeadChars, 4);
  return command == "0C00" || command == "0C10";
}

PendingRoute pending_route(std::string_view task_text, std::string_view manager_text) {
  PendingRoute result;
  result.manager_text = std::string(manager_text);
  // Equal texts mean the line already carries the task's route.
  if (task_text == manager_text) return result;  // also both empty
  result.send = true;
  if (task_text.empty()) {
    // The line still carries the manager's route: clear it.
    result.frame = std::string(part(manager_text, 0, 6));
    // Example: a manager text "abcdLC…" gives "abcdLC0000000000", and "abcd0C…" gives "abcd0C00",
    // the two clearing forms.
    result.frame += part(manager_text, 4, 2) == "LC" ? "0000000000" : "00";
    result.manager_text.clear();
    return result;
  }
  result.frame = std::string(task_text);
  // After sending, the line carries the task's route, so it becomes the manager's text.
  result.manager_text = std::string(task_text);
  return result;
}

std::string_view routing_text_of_frame(std::string_view frame) {
  constexpr std::size_t kCheckCodeAndCr = 3;
  // A frame of three or fewer characters has no routing text.
  if (frame.size() <= kCheckCodeAndCr) return {};
  return frame.substr(0, frame.size() - kCheckCodeAndCr);
}

FrameCommand analyse_frame_command(std::string_view frame) {
  FrameCommand result;
  const std::size_t hash = frame.find('#');
  if (hash == std::string_view::npos) {
    result.number = 0;
    return result;
  }
  const std::string_view after = frame.substr(hash + 1);
  if (after.substr(0, 2) == "LC") {
    // The route digits are the 11th and 12th characters after '#'.
    result.kind = 2;
    // Non-digits there read as 0, giving number 1; digits "03" give 4.
    result.number = static_cast<std::uint8_t>(two_digit_value(part(after, 10, 2)) + 1);
  } else if (after.substr(0, 2) == "0C") {
    result.kind = 1;
    // Example: "#0C10" gives kind 1 and number 10.
    result.number = static_cast<std::uint8_t>(two_digit_value(part(after, 2, 2)));
  }
  return result;
}

}  // namespace plclink
