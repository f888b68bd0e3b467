/*
 * Runs the contact-block read over the PLC text protocol. contact_span turns a contact range into
 * the 16-contact words to ask for, and contact_read_frame writes the "RCC" frame. ContactAnswer
 * gathers the hexadecimal words from the first reply and from any further parts, and
 * expand_contacts then picks out the requested bits. read_contacts drives these steps through one
 * TaskCommand in order: check, lock when needed, build, send, decode the first part, fetch further
 * parts when announced, then check completeness.
 */
#include "commands/contact_read.h"

#include <cstdio>

#include "commands/command_template.h"
#include "commands/reply_checks.h"
#include "devices/device_names.h"
#include "devices/hex_fields.h"
#include "plclink/codes.h"
#include "commands/reply_parsing.h"

namespace plclink {
namespace {

constexpr int kContactsPerWord = 16;
constexpr std::size_t kWordChars = 4;
// "$" and the echoed command "RC" come before the data of the first part;
// further parts carry data only.
constexpr std::string_view kEcho = "RC";

}  // namespace

// Example: start 10 and count 30 give words 0 to 2 (39 / 16), three words. Start 0 and count 465
// give words 0 to 29, which is thirty words and so fails.
bool contact_span(int start, int count, ContactSpan& span) {
  if (count < 1 || start < 0) return false;
  span.first_word = start / kContactsPerWord;
  span.last_word = (start + count - 1) / kContactsPerWord;
  return span.words() <= kContactReadMaxWords;
}

bool contact_read_frame(std::span<char> out, int station, int kind, const ContactSpan& span) {
  const char* letter = area_letter(kind);
  if (letter == nullptr || out.empty()) return false;
  // snprintf returns the length it needed. A result at or above out.size() means the text was cut,
  // which is taken as not fitting. Word numbers are padded to four decimal digits.
  const int length = std::snprintf(out.data(), out.size(), "%%%s#RCC%s%04d%04d",
                                   station_text(station).c_str(), letter, span.first_word,
                                   span.last_word);
  return length > 0 && static_cast<std::size_t>(length) < out.size();
}

bool take_contact_words(std::string_view data, std::span<std::uint16_t> words, int& filled) {
  // A length that is not a multiple of four is rejected before any word is stored.
  if (data.size() % kWordChars != 0) return false;
  for (std::size_t at = 0; at < data.size(); at += kWordChars) {
    const auto word = strict_low_first_word(data.substr(at, kWordChars));
    // If a later word is bad or the vector is full, the words already stored stay in place. filled
    // counts only stored words, so complete() stays false.
    if (!word || filled >= static_cast<int>(words.size())) return false;
    words[static_cast<std::size_t>(filled++)] = *word;
  }
  return true;
}

void expand_contacts(std::span<const std::uint16_t> words, int start, int count,
                     std::int16_t* bits) {
  // words[0] is the word of start / 16, so bit positions count from start's place within it.
  // Example: start 18 gives offset 2, and i = 15 is position 17, which is word 1, bit 1.
  const int offset = start % kContactsPerWord;
  for (int i = 0; i < count; ++i) {
    const int contact = offset + i;
    const std::uint16_t word = words[static_cast<std::size_t>(contact / kContactsPerWord)];
    bits[i] = static_cast<std::int16_t>((word >> (contact % kContactsPerWord)) & 1);
  }
}

// The first part must begin with "$RC", and its data start after that. A later part is data from
// its first character. Both end before the check code.
int ContactAnswer::take(std::string_view reply, bool first) {
  const auto at = answer_part_data_at(reply, first, kEcho);
  if (!at) return kErrBadReply;
  return take_contact_words(part_data(reply, *at), words_, filled_) ? kOk : kErrBadReply;
}

int ContactAnswer::take_first(std::string_view reply) { return take(reply, true); }

int ContactAnswer::take_further(std::string_view part) { return take(part, false); }

int read_contacts(OpenRecord& open, int station, int kind, int start, int count,
                  std::int16_t* bits) {
  ContactSpan span;
  // The kind is checked here as well as in the frame builder, so an unknown area is refused before
  // a TaskCommand is created.
  if (bits == nullptr || !contact_span(start, count, span) || area_letter(kind) == nullptr) {
    return kErrBadArgument;
  }
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  // An answer too long for one frame comes in parts, which must be fetched
  // before another task's frame reaches the station.
  if (span.words() > kContactWordsInOneAnswer) {
    // A failed lock is returned as it is, before a request is made, so nothing is sent.
    if (const int locked = command.lock_transaction(); locked != kOk) return locked;
  }
  command.new_request(station);
  if (!contact_read_frame(command.request().data, station, kind, span)) {
    // set_result stores the failure in the request, so the returned code and the request's result
    // agree.
    return command.set_result(kErrBadArgument);
  }
  if (command.send() != kOk) return command.result();

  ContactAnswer answer(span);
  // take_first both checks the "RC" echo and stores the first words. Any result other than kOk
  // ends the read with the result that decode_reply stored.
  if (command.decode_reply([&](std::string_view reply) { return answer.take_first(reply); }) !=
      kOk) {
    return command.result();
  }
  // A reply can announce parts even for a span that was not locked above, so lock_transaction is
  // called here as well.
  if (announces_more_parts(command.data())) {
    if (const int locked = command.lock_transaction(); locked != kOk) {
      return command.set_result(locked);
    }
    // The result stays kMoreFrames while parts remain. Any result other than kOk left after
    // fetch_further_parts ends the read.
    command.set_result(kMoreFrames);
    fetch_further_parts(
        command, station, [&](std::string_view part) { return answer.take_further(part); }, [] {});
    if (command.result() != kOk) return command.result();
  }
  // Every word asked for must have come; a short answer fills no contacts.
  if (!answer.complete()) return command.set_result(kErrBadReply);
  // This is reached only with every word filled, so expand_contacts reads only words that came in
  // the answer.
  answer.contacts(start, count, bits);
  return command.result();
}

void abort_answer(OpenRecord& open, int station) {
  // Any new command to the station ends the answer it still holds; a read
  // of its first two relays is harmless.
  std::int16_t bits[2] = {};
  (void)read_contacts(open, station, kDeviceR, 0, 2, bits);
}

}  // namespace plclink
