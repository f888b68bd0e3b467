// Message composition: tables of texts in, texts out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compose/message_stream.h"
#include "compose/message_text.h"
#include "platform/text.h"
#include "support/mail_world.h"
#include "testsupport/environment.h"

namespace {

using namespace mailsender;
using mailsender_test::decoded_header;
using mailsender_test::from_base64;

// Turns converted output back into UTF-8, so the expectations below can be written as readable
// characters rather than escape sequences.
std::string utf8(std::string_view iso2022jp) { return mailsender_test::jis_to_utf8(iso2022jp); }

// SplitText on ';' keeps an empty piece between two separators but drops a trailing one, and
// strips blanks only when trim is set; an empty text still gives one empty piece.
TEST(Compose, SplitTextAndAddresses) {
  struct Case {
    std::string text;
    bool trim;
    std::vector<std::string> pieces;
  };
  const std::vector<Case> cases = {
      {"", false, {""}},          {"a", false, {"a"}},       {"a;", false, {"a"}},
      {"a;;b", false, {"a", "", "b"}}, {" a ; b ", true, {"a", "b"}}, {" a ; b ", false, {" a ", " b "}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitText(';', c.text, c.trim), c.pieces) << c.text;

  struct Addresses {
    std::string list;
    std::vector<std::string> whole;
    std::vector<std::string> address_only;
  };
  // SplitAddresses drops empty entries and outer blanks; with address_only set it keeps only the
  // text in the last pair of angle brackets, or the bare entry, and drops an entry whose bracket
  // is never closed.
  const std::vector<Addresses> lists = {
      {"", {}, {}},
      {"a@x", {"a@x"}, {"a@x"}},
      {" a@x ;; Name <b@x> ;", {"a@x", "Name <b@x>"}, {"a@x", "b@x"}},
      {"a b <c@x>", {"a b <c@x>"}, {"c@x"}},
      {"x <y> <z@x>", {"x <y> <z@x>"}, {"z@x"}},
      {"broken <c@x", {"broken <c@x"}, {}},
      {"< spaced@x >", {"< spaced@x >"}, {"spaced@x"}},
      // A ";" or "<" in double quotes is the name's.
      {"\"Sato; Ltd\" <s@x>; b@x", {"\"Sato; Ltd\" <s@x>", "b@x"}, {"s@x", "b@x"}},
      {"\"a<b@evil>\" <c@x>", {"\"a<b@evil>\" <c@x>"}, {"c@x"}},
      {"\"say \\\"hi;\\\"\" <q@x>;r@x", {"\"say \\\"hi;\\\"\" <q@x>", "r@x"}, {"q@x", "r@x"}},
      // A quote nobody closes quotes nothing.
      {"\"open; a@x", {"\"open", "a@x"}, {"\"open", "a@x"}},
      // 表 ends in a backslash byte: it escapes nothing.
      {"\"\x95\x5c\" <d@x>; e@x", {"\"\x95\x5c\" <d@x>", "e@x"}, {"d@x", "e@x"}},
  };
  // Each list is split both ways, so whole entries and bare addresses must agree on where one
  // entry ends.
  for (const Addresses& c : lists) {
    EXPECT_EQ(SplitAddresses(c.list, false), c.whole) << c.list;
    EXPECT_EQ(SplitAddresses(c.list, true), c.address_only) << c.list;
  }
}

// CR, LF, NUL, ESC and DEL in a head value must each be reported, so a value cannot start a header
// line of its own such as Bcc; a tab and Shift_JIS high bytes must pass.
TEST(Compose, ControlBytesAreRefusedInHeadValues) {
  const std::vector<std::string> refused = {"a\r\nBcc: x@y", "a\nb", "a\rb", std::string("a\0b", 3),
                                            "\x1b$B", "a\x7f"};
  for (const std::string& value : refused) EXPECT_TRUE(ControlByteProblem(value).has_value()) << value;
  EXPECT_FALSE(ControlByteProblem("plain\ttext \x8a\xbf\x8e\x9a").has_value());
}

// Shift_JIS in, ISO-2022-JP out, read back as UTF-8.
TEST(Compose, ToIso2022JpTable) {
  struct Case {
    const char* what;
    std::string sjis;
    std::string expected_utf8;
  };
  const std::vector<Case> cases = {
      {"ASCII", "abc", "abc"},
      {"kanji", "\x8a\xbf\x8e\x9a", "漢字"},
      // The code page's own rows are not JIS X 0208: a character of them
      // goes as its standard twin where it has one, else as 〓.
      {"NEC row 13", "\x87\x40\x87\x82", "〓〓"},
      {"NEC row 13 twins of standard characters", "\x87\x90\x87\x9a", "≒∵"},
      {"IBM extension", "\xfa\x40\xfb\x40\xed\x40", "〓〓〓"},
      {"IBM extension twins of standard characters", "\xfa\x54\xfa\x5b", "￢∵"},
      {"half-width katakana", "\xb6\xde\xb1\xcf\xdd\xca\xdf", "ガアマンパ"},
      {"half-width marks alone", "\xde\xdf", "゛゜"},
      {"user-defined character", "a\xf0\x40" "b", "a〓b"},
      {"shift codes", "a\x1b$Bb\x0e", "a〓$Bb〓"},
      {"cut-off lead byte", "a\x8a", "a〓"},
      {"stray byte", "a\x80\xa0\xfd", "a〓〓〓"},
  };
  // Every output must be pure 7-bit and must decode back to the expected characters.
  for (const Case& c : cases) {
    const std::string out = ToIso2022Jp(c.sjis);
    for (char ch : out) EXPECT_LT(static_cast<unsigned char>(ch), 0x80) << c.what;
    EXPECT_EQ(utf8(out), c.expected_utf8) << c.what;
    // Every two-byte code lies in the rows JIS X 0208 fills (1 to 8, 16 to 84).
    bool two_byte = false;
    // Tracks the shift state: ESC $ B switches to two-byte codes and any other escape back to one
    // byte; each escape is three bytes, so i skips two more.
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i] == '\x1b') {
        two_byte = out.compare(i, 3, "\x1b$B") == 0;
        i += 2;
      } else if (two_byte) {
        // The row is the first byte minus 0x20; for example, a first byte of 0x34 gives row 20,
        // inside the filled range.
        const int row = static_cast<unsigned char>(out[i]) - 0x20;
        EXPECT_TRUE((row >= 1 && row <= 8) || (row >= 16 && row <= 84)) << c.what << " row " << row;
        // Skips the pair's second byte, which gives the column and is not checked.
        ++i;
      }
    }
  }
  // An exact expectation pins the shifts: ESC $ B before the kanji and ESC ( B to return to ASCII
  // at the end.
  EXPECT_EQ(ToIso2022Jp("Test \x8a\xbf\x8e\x9a"), "Test \x1b$B4A;z\x1b(B");
}

TEST(Compose, HeadLinesAreEncodedAndFolded) {
  EXPECT_EQ(EncodeHeaderLine("Subject: Plain ASCII subject"), "Subject: Plain ASCII subject\r\n");
  // An ASCII word, a blank and two kanji: one encoded word of exactly
  // ESC $ B, the two codes and ESC ( B.
  EXPECT_EQ(EncodeHeaderLine("Subject: Alarm \x8a\xbf\x8e\x9a"),
            "Subject: Alarm =?ISO-2022-JP?B?" + Base64("\x1b$B4A;z\x1b(B") + "?=\r\n");

  // Forty copies of the same group make a subject far longer than one line, which forces folding.
  std::string long_subject = "Report";
  for (int i = 0; i < 40; ++i) long_subject += " \x8a\xbf\x8e\x9a\x83\x65\x83\x58\x83\x67";  // 漢字テスト
  const std::string line = EncodeHeaderLine("Subject: " + long_subject);
  std::size_t start = 0;
  // Each physical line, without its CRLF, must stay within 76 bytes, and each continuation must
  // begin with a blank so that unfolding gives one value.
  while (start < line.size()) {
    const std::size_t end = line.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - start, 76u) << line.substr(start, end - start);
    start = end + 2;
    if (start < line.size()) {
      EXPECT_EQ(line[start], ' ');
    }
  }
  // Each encoded word from =? to ?= must be at most 75 characters; the search for ?= starts 16
  // bytes in, past the prefix =?ISO-2022-JP?B?.
  std::size_t word = line.find("=?");
  while (word != std::string::npos) {
    const std::size_t end = line.find("?=", word + 16);
    EXPECT_LE(end + 2 - word, 75u);
    word = line.find("=?", end);
  }
  std::string expected = "Report";
  for (int i = 0; i < 40; ++i) expected += " 漢字テスト";
  // Cuts off "Subject: " (9 bytes) and the final CRLF (2 bytes), then removes the folding CRLFs so
  // the decoder sees a single value.
  std::string unfolded = line.substr(9, line.size() - 11);
  for (std::size_t at; (at = unfolded.find("\r\n")) != std::string::npos;) unfolded.erase(at, 2);
  EXPECT_EQ(decoded_header(unfolded), expected);
}

// NormaliseLineEnds turns a bare CR or bare LF into CRLF and ends the text with CRLF; StuffDots
// then adds a dot to any line that starts with one, so no line reads as the end of the data.
TEST(Compose, BodyLinesAndDots) {
  struct Case {
    std::string in;
    std::string normalised;
    std::string stuffed;
  };
  const std::vector<Case> cases = {
      {"", "\r\n", "\r\n"},
      {"text", "text\r\n", "text\r\n"},
      {".\r\n", ".\r\n", "..\r\n"},
      {"a\n.\nb", "a\r\n.\r\nb\r\n", "a\r\n..\r\nb\r\n"},  // a bare LF no longer hides a "." line
      {"a\r.b\r\n", "a\r\n.b\r\n", "a\r\n..b\r\n"},
      {"..x\r\n", "..x\r\n", "...x\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormaliseLineEnds(c.in), c.normalised) << c.in;
    EXPECT_EQ(StuffDots(NormaliseLineEnds(c.in)), c.stuffed) << c.in;
  }
  // A line of more than 998 bytes once converted sends the text in base64.
  EXPECT_FALSE(NeedsBase64Body(std::string(998, 'a') + "\r\n"));
  EXPECT_TRUE(NeedsBase64Body(std::string(999, 'a') + "\r\n"));
  std::string kana_line;
  // The 240 raw bytes are under 998, but each katakana byte becomes a shifted two-byte code (ESC $
  // B, two bytes, ESC ( B), so each pair grows to 9 bytes and the line to 1080.
  for (int i = 0; i < 120; ++i) kana_line += "a\xb1";
  EXPECT_TRUE(NeedsBase64Body(kana_line + "\r\n"));
}

// Builds a head from a job and fixed options, then checks each expected line by substring instead
// of comparing the whole head.
TEST(Compose, HeadHasTheLinesReadersExpect) {
  MailJob job;
  job.sender_name = "Line \x82\x50";  // "Line １"
  job.sender_address = "line@plant.example";
  job.to = "Boss <boss@example.com>; ops@example.com";
  // The comma in this display name must be quoted in the Cc line, because an unquoted comma would
  // separate two addresses.
  job.cc = "Smith, John <john@example.com>";
  // Bcc recipients must leave no trace in the head: neither the header name nor the address.
  job.bcc = "secret@example.com";
  job.subject = "Alarm";
  HeadOptions options;
  // The offset is in minutes: 540 gives +0900, and the -330 below gives -0530.
  options.date = MailDate(platform::LocalTime{2024, 1, 2, 3, 4, 5, 0, 2}, 540);
  options.message_id = MakeMessageId("host.example");
  options.x_mailer = "TAVRO Mail Manager";
  const std::string head = CreateSendHead(job, options);
  EXPECT_NE(head.find("To: Boss <boss@example.com>, ops@example.com\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("Cc: \"Smith, John\" <john@example.com>\r\n"), std::string::npos) << head;
  EXPECT_EQ(head.find("Bcc"), std::string::npos);
  EXPECT_EQ(head.find("secret"), std::string::npos);
  EXPECT_NE(head.find("Date: Tue, 02 Jan 2024 03:04:05 +0900\r\n"), std::string::npos);
  EXPECT_NE(head.find("Message-ID: <"), std::string::npos);
  EXPECT_NE(head.find("@host.example>\r\n"), std::string::npos);
  EXPECT_NE(head.find("MIME-Version: 1.0\r\n"), std::string::npos);
  EXPECT_NE(head.find("Content-Type: text/plain; charset=ISO-2022-JP\r\n"), std::string::npos);
  EXPECT_NE(head.find("Content-Transfer-Encoding: 7bit\r\n"), std::string::npos);
  EXPECT_NE(head.find("From: Line =?ISO-2022-JP?B?"), std::string::npos) << head;
  // The head must end with an empty line, which divides it from the body.
  EXPECT_EQ(head.substr(head.size() - 4), "\r\n\r\n");
  EXPECT_EQ(MailDate(platform::LocalTime{2024, 12, 31, 23, 0, 0, 0, 2}, -330), "Tue, 31 Dec 2024 23:00:00 -0530");

  // Two mails of one second get two boundaries and two Message-IDs.
  EXPECT_NE(MakeBoundary(), MakeBoundary());
  EXPECT_NE(MakeMessageId("h"), MakeMessageId("h"));
  EXPECT_EQ(Base64(MakeBoundary()).find("=_"), std::string::npos);
}

// An ASCII name goes as a plain quoted name; a Shift_JIS name goes as RFC 2231 percent-encoded
// UTF-8; the whole part head stays 7-bit.
TEST(Compose, AttachmentNamesFollowRfc2231) {
  EXPECT_NE(AttachmentPartHead("B", "data.csv").find("name=\"data.csv\""), std::string::npos);
  const std::string head = AttachmentPartHead("B", "\x83\x66\x81\x5b\x83\x5e.csv");  // データ.csv
  EXPECT_NE(head.find("filename*=UTF-8''%E3%83%87%E3%83%BC%E3%82%BF.csv"), std::string::npos) << head;
  for (unsigned char c : head) EXPECT_LT(c, 0x80);
  std::string long_name;
  // Thirty such characters encode as 9 characters each, as in %E3%83%87 above, which makes 270;
  // that is too long for one parameter, so a continuation filename*1* must appear.
  for (int i = 0; i < 30; ++i) long_name += "\x83\x66";
  EXPECT_NE(AttachmentPartHead("B", long_name).find("filename*1*="), std::string::npos);
}

// Base64 lines of an attachment: 72 characters, and the last read's line
// (empty when the size is a multiple of 54).
TEST(Compose, AttachmentLines) {
  struct Case {
    std::size_t size;
    std::vector<std::size_t> lines;
  };
  // 54 bytes fill one 72-character line; 1 byte gives one padded 4-character line, and 55 bytes
  // give a full line plus a 4-character one.
  const std::vector<Case> cases = {{0, {0}}, {1, {4}}, {54, {72, 0}}, {55, {72, 4}}, {108, {72, 72, 0}}};
  for (const Case& c : cases) {
    // A fresh folder for each case keeps one case's attachment and transcript out of the next.
    const auto folder = testsupport::make_temp_dir("attach");
    const std::string bytes(c.size, '\x5a');
    testsupport::write_file(folder / "a.bin", bytes);
    mailsender::Transcript transcript;
    ASSERT_TRUE(transcript.open(folder / "t.tlg"));
    auto stream = MessageStream::open("H\r\n\r\n", "b\r\n", false, "B",
                                      {{folder / "a.bin", "a.bin", "notice"}}, transcript);
    ASSERT_TRUE(stream.ok());
    std::string data;
    // A 7-byte buffer forces many small reads, so the stream must carry its place across reads
    // that split lines and CRLFs.
    char buffer[7];
    for (;;) {
      auto got = (*stream)->read(buffer);
      ASSERT_TRUE(got.ok());
      if (*got == 0) break;
      data.append(buffer, *got);
    }
    // The base64 block begins after the blank line that ends the part head after
    // Content-Disposition, and it ends before the blank line and the closing --B--.
    const std::size_t head_end = data.find("\r\n\r\n", data.find("Content-Disposition"));
    const std::size_t closing = data.rfind("\r\n\r\n--B--\r\n");
    std::string lines = data.substr(head_end + 4, closing - head_end - 4);
    std::vector<std::size_t> sizes;
    // Records the length of each CRLF-terminated line in the block, which is then consumed line by
    // line.
    for (std::size_t at; (at = lines.find("\r\n")) != std::string::npos; lines.erase(0, at + 2)) sizes.push_back(at);
    EXPECT_EQ(sizes, c.lines) << c.size;
    // The block must decode back to exactly the attachment's bytes.
    EXPECT_EQ(from_base64(data.substr(head_end + 4, closing - head_end - 4)), bytes);
    transcript.close();
    const std::string written = testsupport::read_file(folder / "t.tlg");
    // The attachment's notice text must reach the transcript, while its encoded data must not.
    EXPECT_NE(written.find("notice\r\n"), std::string::npos);
    EXPECT_EQ(written.find("Wl"), std::string::npos) << "no base64 in the transcript";
  }
}

}  // namespace
