// The memory-card, Ethernet-unit and touch-panel commands of the core
// library against the simulated PLC, through the manager program on a
// pseudo-terminal: the frames that reach the station and what the library
// makes of the answers, long answers in parts included.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "plclink/codes.h"
#include "plclink/ether_unit.h"
#include "plclink/memory_card.h"
#include "plclink/panel.h"
#include "testsupport/wait.h"

namespace {

using namespace plclink;
using e2e_test::EndToEndTest;

constexpr std::int16_t kLineStation = 0;  // "EE": station 1 of the simulator
// The simulator's own number for the line station: the card and the unit are set on it and read
// back from it, while every call names the station by kLineStation.
constexpr int kSimStation = 1;

// Returns a zero-filled name of kCardNameBytes with the text's bytes at its front and no
// terminator of its own; the text must fit in kCardNameBytes.
std::array<unsigned char, kCardNameBytes> card_name(const char* text) {
  std::array<unsigned char, kCardNameBytes> name{};
  std::memcpy(name.data(), text, std::strlen(text));
  return name;
}

// A card name as it goes on the line: each byte as two hexadecimal digits.
std::string on_line(const char* hex_of_text) {
  // Pads the given hex digits with '0' to 2 * kCardNameBytes characters, matching the zero bytes
  // card_name leaves after the text; "4F4C44" is six digits, so 2 * kCardNameBytes - 6 zeros
  // follow it.
  return hex_of_text + std::string(2 * kCardNameBytes - std::strlen(hex_of_text), '0');
}

// Byte i of the block is first + i, kept to eight bits by the cast, so info_block(0x40) starts
// 0x40, 0x41, 0x42 and each block shows where it landed in the caller's buffer.
plcsim::CardInfoBlock info_block(std::uint8_t first) {
  plcsim::CardInfoBlock block{};
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(first + i);
  return block;
}

// The commands share one card, and the checks after the loop rely on the state the cases leave on
// it.
TEST_F(EndToEndTest, MemoryCardCommandsReachTheCard) {
  plcsim::MemoryCard card;
  // Two files give IC07 something to empty, which the check after the loop sees.
  card.files[plcsim::card_file_name("PROG1")] = {};
  card.files[plcsim::card_file_name("OLD")] = {};
  // These values come back through IC08, IC0B and IC0C further down.
  card.ic08_digit = 0xB;
  card.ic0b_digits = {1, 2, 3};
  card.ic0b_numbers = {0x10, 0x200, 0x3000, 0xABCDEF};
  card.ic0c_numbers = {1234567, 42};
  sim_.model().set_memory_card(kSimStation, card);

  const auto prog1 = card_name("PROG1");
  const auto old_name = card_name("OLD");
  const auto new_name = card_name("NEW");
  const std::string prog1_line = on_line("50524F4731");
  const std::string old_line = on_line("4F4C44");
  const std::string new_line = on_line("4E4557");
  struct Case {
    const char* what;
    // A plain function pointer: each lambda captures nothing and receives the three names as
    // arguments, using only those it needs.
    int (*run)(OpenRecord*, const unsigned char*, const unsigned char*, const unsigned char*);
    int result;
    std::string frame;  // what reached the station after "%EE#"
  };
  // The cases run in this order on the same card: the first IC04 takes PROG1 off it, so the second
  // IC04 gets the card's no-file status back as the library code -10319 - kCardNoFile, and IC07
  // comes last to empty what is left.
  const Case cases[] = {
      {"IC00", [](OpenRecord* r, auto, auto, auto) { return QorIC00(r, kLineStation, 1234); }, 0,
       "IC000001234"},
      {"IC03",
       [](OpenRecord* r, auto, auto, auto) {
         // A single digit such as 0xA goes on the line as lowercase "a", a number as uppercase
         // six-digit hexadecimal, as the expected frame shows; IC0E's 0xC likewise goes as "c".
         return QorIC03(r, kLineStation, 1, 0x10, 0xA, 0xABCDEF, 0, 0);
       },
       0, "IC031000010aABCDEF0000000"},
      {"IC04", [](OpenRecord* r, auto p, auto, auto) { return QorIC04(r, kLineStation, p); }, 0,
       "IC04" + prog1_line},
      {"IC04 of a file that is gone",
       [](OpenRecord* r, auto p, auto, auto) { return QorIC04(r, kLineStation, p); },
       -10319 - plcsim::kCardNoFile, "IC04" + prog1_line},
      {"IC05",
       [](OpenRecord* r, auto, auto o, auto n) { return QorIC05(r, kLineStation, o, n); }, 0,
       "IC05" + old_line + new_line},
      {"IC0E", [](OpenRecord* r, auto, auto, auto n) { return QorIC0E(r, kLineStation, 0xC, n); },
       0, "IC0Ec" + new_line},
      {"IC07", [](OpenRecord* r, auto, auto, auto) { return QorIC07(r, kLineStation); }, 0,
       "IC07"},
  };
  for (const Case& c : cases) {
    // Names the case in any failure inside the loop.
    SCOPED_TRACE(c.what);
    // Counting from the frames already sent makes each case check exactly one new frame, whatever
    // the cases before it sent.
    const std::size_t before = requests().size();
    EXPECT_EQ(c.run(&record_, prog1.data(), old_name.data(), new_name.data()), c.result);
    const auto frames = requests();
    ASSERT_EQ(frames.size(), before + 1);
    EXPECT_EQ(frames.back(), "%EE#" + c.frame);
  }
  EXPECT_TRUE(sim_.model().memory_card(kSimStation).files.empty()) << "IC07 emptied the card";

  unsigned char digit = 0;
  // The two addresses go as six hexadecimal digits each; the one digit that comes back is the
  // card's ic08_digit.
  ASSERT_EQ(QorIC08(&record_, kLineStation, 0x100, 0x1FF, &digit), 0);
  EXPECT_EQ(digit, 0xB);
  EXPECT_EQ(requests().back(), "%EE#IC08000100" "0001FF");

  std::array<unsigned char, 3> digits{};
  std::array<std::int32_t, 4> numbers{};
  // The outputs alternate digit and number, with the last number alone, in the order of
  // ic0b_digits and ic0b_numbers.
  ASSERT_EQ(QorIC0B(&record_, kLineStation, &digits[0], &numbers[0], &digits[1], &numbers[1],
                    &digits[2], &numbers[2], &numbers[3]),
            0);
  EXPECT_EQ(digits, (std::array<unsigned char, 3>{1, 2, 3}));
  EXPECT_EQ(numbers, (std::array<std::int32_t, 4>{0x10, 0x200, 0x3000, 0xABCDEF}));

  std::int32_t first = 0;
  std::int32_t second = 0;
  ASSERT_EQ(QorIC0C(&record_, kLineStation, &first, &second), 0);
  EXPECT_EQ(first, 1234567);
  EXPECT_EQ(second, 42);

  // A status the card gives a command comes back as its library code.
  card = sim_.model().memory_card(kSimStation);
  // card was copied back from the model just before, so the state the commands above left is kept
  // when only the status is added.
  card.statuses["IC00"] = 27;
  sim_.model().set_memory_card(kSimStation, card);
  // A card status s comes back as -10319 - s: 27 gives -10346.
  EXPECT_EQ(QorIC00(&record_, kLineStation, 0), -10346);
}

TEST_F(EndToEndTest, MemoryCardFileInformationComesInParts) {
  plcsim::MemoryCard card;
  card.files[plcsim::card_file_name("PROG1")].info = {info_block(0x00), info_block(0x40),
                                                      info_block(0x80)};
  sim_.model().set_memory_card(kSimStation, card);
  const auto prog1 = card_name("PROG1");

  // mode and the buffer start at 0xFF and 0xEE so that what the call writes can be told from what
  // it left alone.
  unsigned char mode = 0xFF;
  std::int32_t frames = 0;
  std::vector<unsigned char> buffer(kCardInfoBufferBytes, 0xEE);
  ASSERT_EQ(QorIC06(&record_, kLineStation, prog1.data(), &mode, &frames, buffer.data()), 0);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(frames, 3);
  // Three blocks of kCardInfoFrameBytes each, one after the other.
  for (std::size_t i = 0; i < 3 * kCardInfoFrameBytes; ++i) {
    const std::size_t block = i / kCardInfoFrameBytes;
    // Block k was built by info_block(0x40 * k), so its byte j reads 0x40 * k + j; byte 2 of the
    // second block is 0x42.
    ASSERT_EQ(buffer[i], static_cast<unsigned char>(0x40 * block + i % kCardInfoFrameBytes)) << i;
  }
  EXPECT_EQ(buffer[3 * kCardInfoFrameBytes], 0xEE) << "nothing stored behind the last block";
  // Only the first frame carries the file name; each further part is asked for with "%EE&", once
  // for each of the two blocks after the first.
  const std::vector<std::string> expected = {"%EE#IC06" + on_line("50524F4731"), "%EE&",
                                             "%EE&"};
  EXPECT_EQ(requests(), expected);

  // No such file: the head frame's mode 0, nothing stored.
  const auto missing = card_name("NONE");
  std::fill(buffer.begin(), buffer.end(), 0xEE);
  // mode and frames still hold the first call's 1 and 3, so the 0 and 1 checked below are what
  // this call wrote.
  ASSERT_EQ(QorIC06(&record_, kLineStation, missing.data(), &mode, &frames, buffer.data()), 0);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(buffer[0], 0xEE);
}

TEST_F(EndToEndTest, EthernetUnitCommandsInLongFrames) {
  plcsim::EtherUnit unit;
  for (std::size_t i = 0; i < unit.space_m.size(); ++i) {
    // Byte i of the space M is i * 7 kept to eight bits, so byte 0x20 holds 0xE0.
    unit.space_m[i] = static_cast<std::uint8_t>(i * 7);
  }
  // With read_piece 16 the answer names 0x20 + 16 = 0x30 as the next address, though only eight
  // bytes are asked for and stored.
  unit.read_piece = 16;
  unit.s1 = 3;
  unit.s2 = 0x1234;
  unit.s3 = 0xABCDEF;
  unit.s4 = 0x000102;
  unit.s5 = 0x5A;
  unit.s6 = 0xA5;
  sim_.model().set_ether_unit(kSimStation, unit);

  // A read of the space M: the bytes asked for, the next address.
  std::array<unsigned char, 8> bytes{};
  std::int32_t read = 0;
  std::int32_t next = 0;
  // Space 1 goes on the line as "M" and space 0 as "B", in long frames that start with "<".
  ASSERT_EQ(QorETRD(&record_, kLineStation, 1, 0x20, 8, bytes.data(), &read, &next), 0);
  EXPECT_EQ(read, 8);
  EXPECT_EQ(next, 0x30);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    EXPECT_EQ(bytes[i], static_cast<unsigned char>((0x20 + i) * 7)) << i;
  }
  EXPECT_EQ(requests().back(), "<EE#ETRDM000020");

  // A write to the space B lands there; the answer names the next address.
  const std::vector<unsigned char> data = {0xDE, 0xAD, 0xBE, 0xEF};
  std::int32_t sent = 0;
  // The next address is the start plus the bytes sent: 0x100 + 4 = 0x104.
  ASSERT_EQ(QorETWD(&record_, kLineStation, 0, 0x100, 4, data.data(), &sent, &next), 0);
  EXPECT_EQ(sent, 4);
  EXPECT_EQ(next, 0x104);
  // After the space letter come the address and the count as six hexadecimal digits each, then
  // each byte as two digits.
  EXPECT_EQ(requests().back(), "<EE#ETWDB000100000004DEADBEEF");
  const plcsim::EtherUnit written = sim_.model().ether_unit(kSimStation);
  // Bytes 0x100 to 0x103 of the model's space B, taken after the write.
  EXPECT_EQ(std::vector<unsigned char>(written.space_b.begin() + 0x100, written.space_b.begin() + 0x104),
            data);

  unsigned char s1 = 0;
  std::int16_t s2 = 0;
  std::int32_t s3 = 0;
  std::int32_t s4 = 0;
  unsigned char s5 = 0;
  unsigned char s6 = 0;
  // Four of the ten outputs are passed as nullptr and the call still returns 0, filling only those
  // given.
  ASSERT_EQ(QorETRT(&record_, kLineStation, &s1, &s2, &s3, &s4, nullptr, nullptr, &s5, &s6,
                    nullptr, nullptr),
            0);
  EXPECT_EQ(s1, 3);
  EXPECT_EQ(static_cast<std::uint16_t>(s2), 0x1234);
  EXPECT_EQ(s3, 0xABCDEF);
  EXPECT_EQ(s4, 0x000102);
  EXPECT_EQ(s5, 0x5A);
  EXPECT_EQ(s6, 0xA5);

  ASSERT_EQ(QorETFW(&record_, kLineStation), 0);
  EXPECT_EQ(requests().back(), "<EE#FW");

  // The abort is sent and never answered (the call does not wait for an
  // answer); the line serves the next command.
  const std::size_t answers = answers_sent();
  // answers is counted before the abort, so an unchanged count afterwards means no answer went out
  // for it.
  ASSERT_EQ(QorETAB(&record_, kLineStation), 0);
  // The call returns before the simulator has handled the frame, so the check waits for the unit's
  // abort count.
  ASSERT_TRUE(testsupport::eventually(
      [&] { return sim_.model().ether_unit(kSimStation).aborts == 1; }));
  EXPECT_EQ(requests().back(), "<EE#ETAB");
  EXPECT_EQ(answers_sent(), answers);
  EXPECT_EQ(QorETFW(&record_, kLineStation), 0);
  // The count takes in both FW commands, the one before the abort and the one after it.
  EXPECT_EQ(sim_.model().ether_unit(kSimStation).fw_count, 2);

  // The station's error reply is the command's result.
  EXPECT_EQ(QorETRD(&record_, kLineStation, 1, 0x10000, 4, bytes.data(), &read, &next), 0)
      << "an address past the space reads nothing";
  // The call returned 0 all the same; read and next were set to 0 and kUnitNoMore.
  EXPECT_EQ(read, 0);
  EXPECT_EQ(next, static_cast<std::int32_t>(plcsim::kUnitNoMore));
  // A write running past the space's end fails with a negative code, unlike the read above.
  EXPECT_LT(QorETWD(&record_, kLineStation, 1, 0xFFF, 4, data.data(), &sent, &next), 0)
      << "a write past the space";
}

TEST_F(EndToEndTest, TouchPanelAnswersInOneFrameAndInParts) {
  // The station's answers: characters 6-9 of the first frame, then data.
  const std::string long_text(600, 'Q');
  // 604 characters, more than one frame holds, so this answer comes in parts while PN107's fits in
  // one.
  sim_.model().set_answer(kSimStation, "PN105", "0003" + long_text);
  sim_.model().set_answer(kSimStation, "PN107", "0000DONE");
  sim_.model().set_answer(kSimStation, "PN002", "0001" + std::string(700, 'A') + "BC");

  // One more than kPanelAnswerMost leaves room for the terminator; the whole answer, its first
  // four characters included, is copied.
  std::vector<char> text(kPanelAnswerMost + 1, '\0');
  ASSERT_EQ(QorPNComm(&record_, kLineStation, 7, "HELLO", text.data()), 0);
  EXPECT_STREQ(text.data(), "0000DONE");
  EXPECT_EQ(requests().back(), "%EE#PN107HELLO");

  // Command 5 goes as "PN105", as command 7 went as "PN107".
  ASSERT_EQ(QorPNComm(&record_, kLineStation, 5, "LONG", text.data()), 0);
  EXPECT_EQ(std::string(text.data()), "0003" + long_text);
  const auto frames = requests();
  // The count includes the PN107 frame above, so at least one "%EE&" asked for a further part.
  ASSERT_GE(frames.size(), 3u) << "the answer came in parts";
  EXPECT_EQ(frames.back(), "%EE&");

  PanelRequest request{};
  request.count = 1;
  request.code = 0x20;
  request.fields = 0x4F;
  request.data[0] = 0x11;
  request.data[1] = 0x22;
  // Half of kPanelAnswerMost, as each byte of the answer comes as two hexadecimal characters.
  std::vector<unsigned char> bytes(kPanelAnswerMost / 2, 0);
  std::int16_t count = 0;
  // Number 2 goes as "PN002".
  ASSERT_EQ(QorSorvanelComm(&record_, kLineStation, 2, &request, &count, bytes.data()), 0);
  // "0001" + 700 'A' + "BC" is decoded two characters to a byte: 0x00, 0x01, then 350 bytes of
  // 0xAA, then 0xBC, 353 in all.
  ASSERT_EQ(count, 2 + 350 + 1);
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[1], 0x01);
  EXPECT_EQ(bytes[2], 0xAA);
  EXPECT_EQ(bytes[351], 0xAA);
  EXPECT_EQ(bytes[352], 0xBC);
  std::size_t asked = 0;
  for (const std::string& frame : requests()) {
    if (frame.rfind("%EE#PN002", 0) == 0) {
      // The request goes as count "01", code "20", the two halves of fields as "4" and "F", then
      // each data byte as two digits.
      EXPECT_EQ(frame, "%EE#PN002" "0120" "4" "F" "1122");
      ++asked;
    }
  }
  // Only one PN002 frame: the further parts of its answer are asked for without repeating the
  // command.
  EXPECT_EQ(asked, 1u);

  // A station's error reply, and a call that wants no answer.
  ASSERT_TRUE(sim_.faults().add_text("error=22 command=PN107").ok());
  // The fault makes the station answer PN107 with error 22, which the call returns as -22.
  EXPECT_EQ(QorPNComm(&record_, kLineStation, 7, "HELLO", text.data()), -22);
  EXPECT_EQ(QorPNComm(&record_, kLineStation, 7, "QUIET", nullptr), 0);
  // With no buffer the call does not wait for the frame to reach the log, so the check waits for
  // it.
  ASSERT_TRUE(testsupport::eventually([&] { return requests().back() == "%EE#PN107QUIET"; }));
}

TEST_F(EndToEndTest, TouchPanelAnswerStopsWhenCancelledBetweenParts) {
  sim_.model().set_answer(kSimStation, "PN105", "0003" + std::string(600, 'Q'));
  // The cancel word is set as soon as the first part has gone out: the
  // library reads it before it asks for the next part.
  std::atomic<bool> first_sent{false};
  // Sent entries are what the simulator sends; exchange lets only the first of them set the cancel
  // word.
  sim_.frame_log().set_listener([&](const plcsim::LogEntry& entry) {
    if (entry.direction == plcsim::Direction::sent && !first_sent.exchange(true)) {
      record_.cancel = 1;
    }
  });
  std::vector<char> text(kPanelAnswerMost + 1, 'x');
  // kMoreFrames comes back when the cancel word is found set between parts, and nothing is copied
  // into text.
  EXPECT_EQ(QorPNComm(&record_, kLineStation, 5, "LONG", text.data()), kMoreFrames);
  // The listener goes before the word is cleared, so no later frame can set it again.
  sim_.frame_log().set_listener(nullptr);
  record_.cancel = 0;
  EXPECT_EQ(text[0], 'x') << "no answer written";
  // The station's answer was ended with a command of its own, and the line
  // serves the next call.
  const auto sent = requests();
  // Only the command and the ending command: no "%EE&" went out after the cancel.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], "%EE#PN105LONG");
  // Only the first eight characters are compared, so any range of the contact-word read of R that
  // ends the answer passes.
  EXPECT_EQ(sent[1].substr(0, 8), "%EE#RCCR");
  sim_.model().set_answer(kSimStation, "PN107", "0000DONE");
  ASSERT_EQ(QorPNComm(&record_, kLineStation, 7, "HELLO", text.data()), 0);
  // The next call gets its whole answer.
  EXPECT_STREQ(text.data(), "0000DONE");
}

}  // namespace
