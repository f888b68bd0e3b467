// The line rules against stations that do as they please (line_property.h):
// a fixed number of cases from a seeded random stream, in shards that run
// as tests of their own, so that a slow machine (sanitizers, a loaded CI
// runner) meets each shard's time limit. scripts/fuzz.sh runs the same
// check for longer on inputs it makes up (manager_line).
#include <gtest/gtest.h>

#include "line_property.h"

namespace {

using commmanager_test::check_line_properties;
using commmanager_test::RandomChoices;

constexpr std::uint32_t kShards = 16;
constexpr std::uint32_t kCasesPerShard = 125;  // 2000 cases in all

class LineProperties : public testing::TestWithParam<std::uint32_t> {};

TEST_P(LineProperties, EveryAnswerTakenIsItsFramesOwnAndAStationThatAnswersIsSettledAtPaceAndRightWithinThree) {
  int requests = 0;
  int answered = 0;
  const std::uint32_t first = GetParam() * kCasesPerShard + 1;
  for (std::uint32_t seed = first; seed < first + kCasesPerShard; ++seed) {
    RandomChoices choices(seed);
    const auto result = check_line_properties(choices);
    ASSERT_EQ(result.failure, "") << "case " << seed;
    requests += result.requests;
    answered += result.answered;
  }
  // The cases reach answers, not only failures.
  EXPECT_GT(answered, requests / 3);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LineProperties, testing::Range(std::uint32_t{0}, kShards));

}  // namespace
