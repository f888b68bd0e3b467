// The line rules against stations that do as they please (line_property.h):
// a fixed number of cases from a seeded random stream. scripts/fuzz.sh
// runs the same check for longer on inputs it makes up (manager_line).
#include <gtest/gtest.h>

#include "line_property.h"

namespace {

using commmanager_test::check_line_properties;
using commmanager_test::RandomChoices;

constexpr std::uint32_t kCases = 400;

TEST(LineProperties, NoRequestTakesAnotherFramesAnswerAndAStationThatAnswersIsRightWithinThree) {
  int requests = 0;
  int answered = 0;
  for (std::uint32_t seed = 1; seed <= kCases; ++seed) {
    RandomChoices choices(seed);
    const auto result = check_line_properties(choices);
    ASSERT_EQ(result.failure, "") << "case " << seed;
    requests += result.requests;
    answered += result.answered;
  }
  // The cases reach answers, not only failures.
  EXPECT_GT(answered, requests / 3);
}

}  // namespace
