// The PHS exports: the check code, and what each puts into its request and
// makes of the answer, against the stand-in manager.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "phs/phs_requests.h"
#include "plclink/phs.h"

namespace {

using namespace plclink;
using namespace std::string_literals;
using plclink_test::ScriptedManagerTest;
using testsupport::ScriptRule;

// Views the characters as bytes without copying, so the text must outlive the span.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(PhsCheckCode, KnownValues) {
  const std::string nine = "123456789";
  // The check code of "123456789" is 0x31C3; a zero length or a null pointer gives 0.
  EXPECT_EQ(PHS_TXRT_Crc(bytes_of(nine).data(), 9), 0x31C3);
  EXPECT_EQ(PHS_TXRT_Crc(bytes_of(nine).data(), 0), 0);
  EXPECT_EQ(PHS_TXRT_Crc(nullptr, 5), 0);
  // The Ethernet path keeps its own initial value.
  EXPECT_EQ(CalculateCRC(nine.data(), 9), 0x29B1);

  const std::string frame = wrapped_phs_frame(bytes_of("abc"));
  // Twelve characters: FF FF 02, the three data bytes, four hex digits of the check code, then FF
  // FF.
  EXPECT_EQ(frame.size(), 12u);
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X", phs_crc(bytes_of("abc")));
  EXPECT_EQ(frame, "\xFF\xFF\x02" "abc"s + digits + "\xFF\xFF");
}

using PhsTest = ScriptedManagerTest;

TEST_F(PhsTest, TextRequestsCarryTheirModeAndCopyTheAnswer) {
  start({{"51", "", "OK\r"}, {"55", "", "LONG ANSWER\r"}});
  char answer[16];
  std::memset(answer, 'x', sizeof answer);
  // With mode 3 the answer is copied whole, its CR included.
  EXPECT_EQ(PHSfunc(&record_, 3, "ATZ", sizeof answer, answer), 0);
  EXPECT_STREQ(answer, "OK\r");
  EXPECT_EQ(PHSfunc(&record_, 0, "ATZ", 0, nullptr), 0);
  std::memset(answer, 'x', sizeof answer);
  EXPECT_EQ(PHSfuncWP(&record_, 1, "AT", 4, answer), 0);
  // Only four characters fit the length of 4 and no terminator is written, so the fifth stays 'x'.
  EXPECT_EQ(std::string(answer, 5), "LONGx") << "cut at the caller's length, without its end";

  const auto sent = frames();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].kind, 51u);
  EXPECT_EQ(sent[0].flags, 0u);
  EXPECT_EQ(sent[0].text, "ATZ");
  // PHSfunc with mode 3 goes out as kind 51 with no flags; PHSfuncWP goes out as kind 55.
  EXPECT_EQ(sent[1].flags, 0x23u) << "no answer buffer, no match, no check code";
  EXPECT_EQ(sent[2].kind, 55u);
  EXPECT_EQ(sent[2].flags, 0x02u);

  OpenRecord closed{};
  EXPECT_EQ(PHSfunc(&closed, 3, "ATZ", 0, nullptr), kErrTaskNotOpen);
}

TEST_F(PhsTest, ByteRequestsWrapTheirDataAndTestTheAnswersCheckCode) {
  char good[5];
  std::snprintf(good, sizeof good, "%04X", phs_crc(bytes_of("ok")));
  start({{"53", "", "\xFF\xFF\x02ok"s + good + "\xFF\xFF"},
         {"53", "", "\xFF\xFF\x02ok0000\xFF\xFF"s},
         {"52", "", "abc"}});
  // With these options the three bytes go out wrapped as kind 53 to station 1, and the answer is
  // unwrapped and its check code tested.
  PhsOptions wrap53{1, 1, 0, 0, 0, 0};
  std::uint8_t answer[8] = {};
  EXPECT_EQ(CommX_PHS(&record_, wrap53, 3, bytes_of("xyz").data(), 2, answer), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(answer), 2), "ok");
  // The second reply carries the check code 0000, which does not match "ok", so the call returns
  // kErrCheckCode.
  EXPECT_EQ(CommX_PHS(&record_, wrap53, 3, bytes_of("xyz").data(), 2, answer), kErrCheckCode);

  // No answer expected: nothing is read back.
  PhsOptions plain{0, 0, 0, 1, 0, 1};
  EXPECT_EQ(CommX_PHS(&record_, plain, 2, bytes_of("pq").data(), 0, nullptr), 0);
  // An answer longer than the manager can have stored is not read past
  // the reply area; the rest of the caller's buffer is cleared.
  std::vector<std::uint8_t> longest(3000, 0xEE);
  // 3000 bytes are asked for, but only the three stored bytes "abc" are copied and the rest of the
  // buffer is zeroed, up to its last byte.
  EXPECT_EQ(CommX_PHS(&record_, PhsOptions{}, 2, bytes_of("pq").data(), 3000, longest.data()), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(longest.data()), 3), "abc");
  EXPECT_EQ(longest[2999], 0);

  const auto sent = frames();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].kind, 53u);
  EXPECT_EQ(sent[0].station, 1);
  EXPECT_EQ(sent[0].text, std::string(wrapped_phs_frame(bytes_of("xyz"))));
  EXPECT_EQ(sent[0].flags, 0x22u);
  EXPECT_EQ(sent[2].kind, 52u);
  // The default options send kind 52 with these four flag values joined.
  EXPECT_EQ(sent[2].flags, 0x22u | 0x01u | 0x200u | 0x800u);
  EXPECT_EQ(sent[2].text, "pq");
}

}  // namespace
