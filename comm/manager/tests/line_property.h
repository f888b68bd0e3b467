// A check of the line rules against stations that do as they please:
// requests of many shapes (text frames, some sent without a reply, some for
// one try; the repeat request "#RQ"; raw texts; frames on a serial port
// opened again) go through the manager's text exchange and its ledger, on
// a line of virtual time: a serial line (the frame's re-sends on or off),
// or an Ethernet unit's connection in client mode (a failed try closes it,
// the next connects again) or in server mode (the tries go again on the
// same stream). Two stations and a link unit ("AA") may miss frames,
// stall, pause in the middle of an answer, cut, spoil or delay their
// answers, answer with a command no frame asked for (sharing its first or
// its second character with the real one, or neither), and babble in many
// pieces, with noise between. Then the stations answer every frame whole
// and in time for a while.
//
// The line knows which frame each byte answers, and which frame's answer a
// station repeated on request, so each answer taken is judged by the frame
// it was sent for, not by its text (many answers look alike: every write's
// "$WD", a timer's "$RS", a refusal). What must hold whatever the stations
// did:
// - no request ends with 0 and an answer to a frame it did not write; the
//   repeat request ends so only with the answer of the frame it asks about
//   (any copy of it) or the station's refusal of the request itself, never
//   with the answer the station gave before, which it repeats when it never
//   heard that frame;
// - a raw text, whose answer's check code is not tested, may take noise
//   or an answer spoilt on the line, never a reply whose check code holds
//   that is not its own;
// - no settle frame goes to a station that has answered, whole, every
//   frame written to it since its line was last settled;
// - once the stations answer every frame whole, each station's requests
//   are right from its fourth request on, and a repeat request of an
//   answer read whole gets it once nothing of before is on its way;
// - the ledger keeps no more runs than its cap, and of a reply coming in no
//   more than the longest answer.
//
// The choices of a case come from a fuzz input or from a seeded random
// stream; the same choices give the same case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace commmanager_test {

class Choices {
 public:
  virtual ~Choices() = default;
  // A number below `n` (0 when `n` is 0 or 1).
  virtual std::uint32_t below(std::uint32_t n) = 0;
  bool one_in(std::uint32_t n) { return below(n) == 0; }
};

// The choices of a fuzz input: its bytes in turn, zeros once it has run out.
class InputChoices final : public Choices {
 public:
  explicit InputChoices(std::string_view bytes) : bytes_(bytes) {}
  std::uint32_t below(std::uint32_t n) override;

 private:
  std::string_view bytes_;
};

class RandomChoices final : public Choices {
 public:
  explicit RandomChoices(std::uint32_t seed) : random_(seed) {}
  std::uint32_t below(std::uint32_t n) override {
    return n <= 1 ? 0 : std::uniform_int_distribution<std::uint32_t>(0, n - 1)(random_);
  }

 private:
  std::mt19937 random_;
};

struct LinePropertyCase {
  // Empty when every property held; else what failed, with the case's
  // story up to it.
  std::string failure;
  int requests = 0;
  int answered = 0;  // requests that ended with 0 and an answer
};

LinePropertyCase check_line_properties(Choices& choices);

}  // namespace commmanager_test
