// Program upload and download through the manager program to the
// simulator: the whole program over many parts, a limited upload that ends
// the PLC's answer, a word split over two parts, a spoilt part recovered by
// the repeat request on a PLC whose table entry allows it (and not on one
// whose entry does not), and a download read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "plccmd/plccmd.h"
#include "plclink/plclink.h"
#include "plcsim/simulator.h"

namespace {

using e2e_test::EndToEndTest;
using plcsim::StationMemory;

constexpr std::int16_t kStation = 1;
constexpr int kRtReplyChars = 64;

class ProgramE2eTest : public EndToEndTest {
 protected:
  void set_program(int size) {
    sim_.model().edit_memory(kStation, [&](StationMemory& memory) {
      memory.program_size = size;
      for (int i = 0; i < size; ++i) memory.program[i] = static_cast<std::uint16_t>(0x9000 + i * 7);
    });
  }
  static std::int16_t expected(int i) { return static_cast<std::int16_t>(0x9000 + i * 7); }

  // Runs the status read that keeps the station's capability flags.
  void read_status_as(std::uint8_t model_code) {
    plcsim::StationStatus status = sim_.model().status(kStation);
    status.model_code = model_code;
    sim_.model().set_status(kStation, status);
    char reply[kRtReplyChars + 1] = {};
    ASSERT_EQ(QorRT(&record_, kStation, reply), 0);
  }

  int upload(std::vector<std::int16_t>& words, int limit, std::int32_t& read) {
    std::int32_t v1 = -1, v2 = -1;
    return Qor01(&record_, kStation, 0, 0, limit, &v1, &v2, &read, words.data());
  }
};

TEST_F(ProgramE2eTest, WholeProgramComesOverInParts) {
  set_program(200);
  std::vector<std::int16_t> words(200);
  std::int32_t read = -1;
  ASSERT_EQ(upload(words, 0, read), 0);
  ASSERT_EQ(read, 200);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(words[static_cast<std::size_t>(i)], expected(i)) << i;
  const auto sent = requests();
  ASSERT_GE(sent.size(), 8u) << "800 characters do not fit fewer parts";
  EXPECT_EQ(sent[0], "%01#010");
  for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_EQ(sent[i], "%01&");
}

TEST_F(ProgramE2eTest, LimitReadsTenWordsAndEndsThePlcsAnswer) {
  set_program(200);
  std::vector<std::int16_t> words(10);
  std::int32_t read = -1;
  ASSERT_EQ(upload(words, 10, read), 0);
  EXPECT_EQ(read, 10);
  EXPECT_EQ(words[9], expected(9));
  const auto sent = requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], "%01#010");
  EXPECT_NE(sent[1].find("#RC"), std::string::npos) << "a new command ends the answer";

  // The station holds nothing more: a continuation now has nothing to go on.
  std::vector<std::int16_t> again(200);
  ASSERT_EQ(upload(again, 0, read), 0);
  EXPECT_EQ(again[199], expected(199));
}

TEST_F(ProgramE2eTest, AWordSplitOverTwoPartsIsDecodedWhole) {
  set_program(60);
  sim_.model().edit_memory(kStation, [](StationMemory& memory) { memory.upload_unit = 2; });
  std::vector<std::int16_t> words(60);
  std::int32_t read = -1;
  ASSERT_EQ(upload(words, 0, read), 0);
  EXPECT_EQ(read, 60);
  for (int i = 0; i < 60; ++i) ASSERT_EQ(words[static_cast<std::size_t>(i)], expected(i)) << i;
  bool split = false;
  for (const auto& entry : sim_.frame_log().entries(plcsim::Direction::sent)) {
    const std::size_t amp = entry.text.find('&');
    // A part ends in a split word when its data are not whole words.
    if (amp != std::string::npos && entry.text[0] == '%' && (amp - 3 - 2) % 4 != 0 &&
        entry.text.find('$') == std::string::npos) {
      split = true;
    }
  }
  EXPECT_TRUE(split) << "the simulator was to cut a word";
}

struct RepeatCase {
  const char* name;
  std::uint8_t model_code;
  int result;
  std::size_t repeats;
};

void PrintTo(const RepeatCase& c, std::ostream* out) { *out << c.name; }

class RepeatRequestTest : public ProgramE2eTest,
                          public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatRequestTest, ASpoiltPartIsAskedForAgain) {
  const RepeatCase& c = GetParam();
  set_program(80);
  read_status_as(c.model_code);
  // The second part of the answer comes with a wrong check code.
  ASSERT_TRUE(sim_.faults().add_text("wrong-check command=01 skip=1").ok());
  std::vector<std::int16_t> words(80);
  std::int32_t read = -1;
  EXPECT_EQ(upload(words, 0, read), c.result);
  EXPECT_EQ(frames_received("RQ").size(), c.repeats);
  if (c.result == 0) {
    EXPECT_EQ(read, 80);
    for (int i = 0; i < 80; ++i) ASSERT_EQ(words[static_cast<std::size_t>(i)], expected(i)) << i;
  } else {
    EXPECT_EQ(read, -1);
    const auto sent = requests();
    EXPECT_NE(sent.back().find("#RC"), std::string::npos) << "the answer is ended";
  }
  // Every part went out once: the manager made no re-sends of its own.
  EXPECT_EQ(frames_received("010").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Models, RepeatRequestTest,
    ::testing::Values(RepeatCase{"with_EXTRETRY", e2e_test::kModelWithRepeatRequest, 0, 1},
                      RepeatCase{"without", e2e_test::kModelStandard, plclink::kErrCheckCode, 0}));

// A part the station never heard: asked for again, the station repeats
// the part before it, which is never taken for the missing one. The upload
// ends with no reply rather than with the words of the part before twice.
TEST_F(ProgramE2eTest, APartTheStationNeverHeardIsNotTakenFromTheRepeat) {
  set_program(80);
  read_status_as(e2e_test::kModelWithRepeatRequest);
  ASSERT_TRUE(sim_.faults().add_text("no-answer command=01 skip=1").ok());
  std::vector<std::int16_t> words(80);
  std::int32_t read = -1;
  EXPECT_EQ(upload(words, 0, read), plclink::kErrNoReply);
  EXPECT_EQ(read, -1);
  EXPECT_EQ(frames_received("RQ").size(), 1u);
}

TEST_F(ProgramE2eTest, DownloadIsReadBack) {
  std::vector<std::int16_t> words;
  for (int i = 0; i < 45; ++i) words.push_back(static_cast<std::int16_t>(0x5A00 + i));
  sim_.model().edit_memory(kStation, [](StationMemory& memory) {
    memory.download_answer = "1" "23" "00456";
  });
  DownloadResultRecord result{{-1, -1, -1}};
  ASSERT_EQ(Qor02_02(&record_, kStation, 0, 'R', 0, 45, 0, words.data(), &result), 0);
  EXPECT_EQ(result.values[0], 1);
  EXPECT_EQ(result.values[1], 23);
  EXPECT_EQ(result.values[2], 456);
  EXPECT_EQ(frames_received("02R").size(), 1u) << "three frames, one command";
  char block = 0;
  sim_.model().edit_memory(kStation, [&](StationMemory& memory) {
    block = memory.last_block_character;
    EXPECT_EQ(memory.program_size, 45);
  });
  EXPECT_EQ(block, 'R');

  std::vector<std::int16_t> back(45);
  std::int32_t read = -1;
  ASSERT_EQ(upload(back, 0, read), 0);
  EXPECT_EQ(back, words);
}

}  // namespace
