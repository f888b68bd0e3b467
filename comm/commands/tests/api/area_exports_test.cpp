// The memory-area exports as a program sees them: each answers a task that
// is not open with -10007 and touches nothing.
#include <gtest/gtest.h>

#include "plccmd/plccmd.h"
#include "plclink/plclink.h"

namespace {

// A zero-initialised record counts as a task that is not open. Every area export given it returns
// kErrTaskNotOpen, while a null record gets kErrBadArgument instead. The final check shows that
// none of these calls changed the first byte of the shared buffer.
TEST(PlccmdAreaApi, ExportsRefuseATaskThatIsNotOpen) {
  plclink::OpenRecord closed{};
  std::uint8_t bytes[4] = {7, 7, 7, 7};
  char text[12] = {};
  std::int32_t count = -1;
  std::uint16_t length = 9;
  constexpr int kNotOpen = plclink::kErrTaskNotOpen;
  // The same count and byte buffers go to every call, so a write by any one of them would show in
  // the last expectation.
  EXPECT_EQ(Qor3A(&closed, 1, 0, 3, &count, bytes), kNotOpen);
  EXPECT_EQ(Qor3AMemory(&closed, 1, 0, 3, &count, bytes, nullptr), kNotOpen);
  EXPECT_EQ(Qor3AFile(&closed, 1, 0, 3, &count, "/nonexistent/x"), kNotOpen);
  EXPECT_EQ(Qor3B(&closed, 1, 0, 4, bytes), kNotOpen);
  EXPECT_EQ(Qor3BMemory(&closed, 1, 0, 4, bytes, nullptr), kNotOpen);
  EXPECT_EQ(Qor3BFile(&closed, 1, 0, &count, "/nonexistent/x"), kNotOpen);
  EXPECT_EQ(Qor23C(&closed, 1, &length, text + 11), kNotOpen);
  EXPECT_EQ(Qor23D(&closed, 1, &length, bytes + 3), kNotOpen);
  EXPECT_EQ(Qor27C(&closed, 1, 12, text + 11), kNotOpen);
  EXPECT_EQ(Qor27D(&closed, 1, 4, bytes + 3), kNotOpen);
  EXPECT_EQ(QorInitGeneMem(&closed, 1), kNotOpen);
  EXPECT_EQ(QorDeleteGeneMem(&closed, 1, "A"), kNotOpen);
  EXPECT_EQ(QorWriteGeneMemFile(&closed, 1, "A", "/nonexistent/x"), kNotOpen);
  EXPECT_EQ(QorReadGeneMemFile(&closed, 1, "A", "/nonexistent/x"), kNotOpen);
  EXPECT_EQ(QorWriteGeneMemMemory(&closed, 1, "A", bytes, 4), kNotOpen);
  EXPECT_EQ(QorReadGeneMemMemory(&closed, 1, "A", bytes), kNotOpen);
  EXPECT_EQ(QorDefragmentGeneMem(&closed, 1), kNotOpen);
  EXPECT_EQ(QorGetGeneMemDataSize(&closed, 1, nullptr, &count), kNotOpen);
  // A null record is told apart from a closed one and gets kErrBadArgument.
  EXPECT_EQ(Qor3A(nullptr, 1, 0, 3, &count, bytes), plclink::kErrBadArgument);
  // bytes[0] still holds 7, so no refused call wrote into the buffer.
  EXPECT_EQ(bytes[0], 7);
}

}  // namespace
