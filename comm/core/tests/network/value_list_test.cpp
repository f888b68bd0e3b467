// Filling a caller's value list: the fill index advances, a full list
// ends the read with the last value kept, and nothing is written outside
// the value slots.
#include <gtest/gtest.h>

#include <vector>

#include "network/value_list.h"
#include "plclink/codes.h"

namespace {

using namespace plclink;

TEST(ValueList, AppendsAtTheFillIndexUntilFull) {
  struct Case {
    std::vector<std::int32_t> list;  // before; the last slot is a guard outside the capacity
    int values;                      // values appended (7, 8, 9, ...)
    std::vector<int> results;
    std::vector<std::int32_t> after;
  };
  constexpr std::int32_t kGuard = -555;
  const Case cases[] = {
      // Capacity 4 from fill index 2: two values, and the second fills it.
      {{4, 2, 0, 0, kGuard}, 3, {kOk, kErrBadArgument, kErrBadArgument},
       {4, 3, 7, 8, kGuard}},
      {{6, 3, 0, 0, 0, 0, kGuard}, 2, {kOk, kOk}, {6, 5, 0, 7, 8, 0, kGuard}},
      // A fill index outside the value slots takes nothing.
      {{4, 1, 0, 0, kGuard}, 1, {kErrBadArgument}, {4, 1, 0, 0, kGuard}},
      {{4, 4, 0, 0, kGuard}, 1, {kErrBadArgument}, {4, 4, 0, 0, kGuard}},
      {{4, -3, 0, 0, kGuard}, 1, {kErrBadArgument}, {4, -3, 0, 0, kGuard}},
      {{2, 2, kGuard}, 1, {kErrBadArgument}, {2, 2, kGuard}},
  };
  for (const Case& c : cases) {
    std::vector<std::int32_t> list = c.list;
    ValueListWriter writer(list.data());
    std::vector<int> results;
    for (int i = 0; i < c.values; ++i) results.push_back(writer.append(7 + i));
    EXPECT_EQ(results, c.results) << c.list[0] << "/" << c.list[1];
    EXPECT_EQ(list, c.after) << c.list[0] << "/" << c.list[1];
  }
  EXPECT_FALSE(ValueListWriter(nullptr).usable());
  EXPECT_EQ(ValueListWriter(nullptr).append(1), kErrBadArgument);
}

}  // namespace
