// A check of the line rules against stations that do as they please:
// requests of many shapes (some sent without a reply, some for one try,
// with the frame's re-sends on or off) go through the text exchange of a
// serial line and its ledger, on a line of virtual time, to two stations
// that may miss frames, stall, pause in the middle of an answer, cut,
// spoil or delay their answers, and babble, with noise between. Then the
// stations answer every frame whole and in time for a while.
//
// What must hold whatever they did:
// - no request ends with 0 and another frame's answer;
// - once the stations answer every frame whole, each station's requests
//   are right from its fourth request on;
// - what the ledger keeps stays bounded.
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
