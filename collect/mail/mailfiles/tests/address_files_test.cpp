// The address book and the permitted-sender list: what the readers make of
// each kind of line, the exact files the writers make, and the texts they
// refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "addresses/address_codec.h"
#include "mailfiles/address_files.h"
#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;
using mailfiles::AddressBookEntry;
using mailfiles::PermittedSenders;

// Each case feeds bytes straight to the reader and checks both the result code and the rows.
// Failing cases list no rows, so a rejected file adds nothing.
TEST(AddressBook, ReaderTakesEachLineAsTheFormSays) {
  struct Case {
    const char* name;
    std::string bytes;
    int result;
    std::vector<AddressBookEntry> rows;
  };
  // PLC followed by version 0100. The cases show the reader accepts CRLF or LF line ends and a
  // last line without one.
  const std::string head = "PLC,0100\r\n";
  // The refused-field case holds a 5 MiB name, a 256-byte address, a CR inside a name and a NUL
  // inside a name, then a 255-byte name, which alone is kept. The explicit length 12 keeps the NUL
  // in its string. The fourth header byte may be any character, while a short or different version
  // gives kAddrBookVersionDiffers.
  const std::vector<Case> cases = {
      {"header only", head, 0, {}},
      {"one row", head + "\"Ops\",\"ops@example.com\"\r\n", 0, {{"Ops", "ops@example.com"}}},
      {"empty name", head + "\"\",\"a@example.com\"\r\n", 0, {{"", "a@example.com"}}},
      {"comma inside the name", head + "\"Doe, John\",\"j@example.com\"\r\n", 0,
       {{"Doe, John", "j@example.com"}}},
      {"LF only and no final line end", "PLC,0100\n\"A\",\"a@x\"\n\"B\",\"b@x\"", 0,
       {{"A", "a@x"}, {"B", "b@x"}}},
      {"empty lines are skipped", head + "\r\n\"A\",\"a@x\"\r\n\r\n", 0, {{"A", "a@x"}}},
      {"no comma: skipped", head + "\"A\" \"a@x\"\r\n\"B\",\"b@x\"\r\n", 0, {{"B", "b@x"}}},
      {"second comma: skipped", head + "\"A\",\"a@x\",\"c\"\r\n", 0, {}},
      {"two-byte characters", head + "\"\x83\x65\x83\x58\",\"t@x\"\r\n", 0,
       {{"\x83\x65\x83\x58", "t@x"}}},
      {"fields the writer would refuse: skipped",
       head + "\"" + std::string(5 << 20, 'n') + "\",\"a@x\"\r\n\"B\",\"" + std::string(256, 'b') +
           "\"\r\n\"C\r\",\"c@x\"\r\n" + std::string("\"D\0\",\"d@x\"\r\n", 12) + "\"" +
           std::string(255, 'e') + "\",\"e@x\"\r\n",
       0, {{std::string(255, 'e'), "e@x"}}},
      {"version character 4 is not looked at", "PLCx0100\r\n\"A\",\"a@x\"\r\n", 0,
       {{"A", "a@x"}}},
      {"empty file", "", mailfiles::kAddrBookReadFailed, {}},
      {"not PLC", "PLX,0100\r\n\"A\",\"a@x\"\r\n", mailfiles::kAddrBookReadFailed, {}},
      {"other version", "PLC,0200\r\n\"A\",\"a@x\"\r\n", mailfiles::kAddrBookVersionDiffers, {}},
      {"version cut short", "PLC,01\r\n", mailfiles::kAddrBookVersionDiffers, {}},
  };
  for (const Case& c : cases) {
    std::vector<AddressBookEntry> rows;
    // The case name is streamed into each failure message, so the failing row of the table can be
    // found.
    EXPECT_EQ(mailfiles::addresses::parse_address_book(c.bytes, rows), c.result) << c.name;
    EXPECT_EQ(rows, c.rows) << c.name;
  }
}

// The third header field holds the filter: only 0 turns it off, and a missing field or any other
// digit leaves it on.
TEST(PermittedSenders, ReaderTakesEachLineAsTheFormSays) {
  struct Case {
    const char* name;
    std::string bytes;
    int result;
    PermittedSenders senders;
  };
  // The refused-entry case holds a 400-byte entry, one with a NUL kept by the explicit length 23,
  // and one with a bare CR. A final 255-byte entry is the only one that survives.
  const std::vector<Case> cases = {
      {"filter on", "PLC,0100,1\r\na@example.com\r\n@example.org\r\n", 0,
       {true, {"a@example.com", "@example.org"}}},
      {"filter off", "PLC,0100,0\r\na@example.com\r\n", 0, {false, {"a@example.com"}}},
      {"header ends after the version: on", "PLC,0100\r\n", 0, {true, {}}},
      {"any other digit: on", "PLC,0100,7\r\n", 0, {true, {}}},
      {"header only: empty list", "PLC,0100,1\r\n", 0, {true, {}}},
      {"empty lines are skipped", "PLC,0100,1\r\n\r\n\nx@y\r\n\r\n", 0, {true, {"x@y"}}},
      {"no final line end", "PLC,0100,1\nx@y", 0, {true, {"x@y"}}},
      {"entries the writer would refuse: skipped",
       "PLC,0100,1\r\n" + std::string(400, 'e') + "\r\n" + std::string("boss@ok.example\0.evil\r\n", 23) +
           "a@x\rb\r\n" + std::string(255, 'f') + "\r\n",
       0, {true, {std::string(255, 'f')}}},
      {"empty file", "", mailfiles::kPermitReadFailed, {}},
      {"not PLC", "XLC,0100,1\r\n", mailfiles::kPermitReadFailed, {}},
      {"other version", "PLC,0101,1\r\n", mailfiles::kPermitVersionDiffers, {}},
  };
  for (const Case& c : cases) {
    PermittedSenders senders;
    EXPECT_EQ(mailfiles::addresses::parse_permitted_senders(c.bytes, senders), c.result)
        << c.name;
    EXPECT_EQ(senders, c.senders) << c.name;
  }
}

// Writers produce CRLF lines under a PLC,0100 header, and the permitted list adds the filter digit
// to that header.
TEST(AddressFiles, WritersMakeTheExactFilesAndReadThemBack) {
  const fs::path folder = testsupport::make_temp_dir("addresses");
  const std::vector<AddressBookEntry> rows = {
      {"Ops", "ops@example.com"}, {"", "a@example.com"}, {"Doe, John", "j@example.com"}};
  ASSERT_EQ(mailfiles::WriteAddrBookFile(folder, rows), mailfiles::kAddressFileOk);
  EXPECT_EQ(testsupport::read_file(folder / "W_ADDRBOOK.PLC"),
            "PLC,0100\r\n"
            "\"Ops\",\"ops@example.com\"\r\n"
            "\"\",\"a@example.com\"\r\n"
            "\"Doe, John\",\"j@example.com\"\r\n");
  // The reader appends to whatever the vector already holds, so the kept row stays first and the
  // three rows read from the file follow it.
  std::vector<AddressBookEntry> read = {{"kept", "kept@x"}};
  ASSERT_EQ(mailfiles::ReadAddrBookFile(folder, read), mailfiles::kAddressFileOk);
  ASSERT_EQ(read.size(), 4u);  // appended
  EXPECT_EQ(std::vector<AddressBookEntry>(read.begin() + 1, read.end()), rows);

  const PermittedSenders senders{false, {"a@example.com", "@example.org"}};
  ASSERT_EQ(mailfiles::WritePermitAddrFile(folder, senders), mailfiles::kAddressFileOk);
  EXPECT_EQ(testsupport::read_file(folder / "W_PERMITADDR.PLC"),
            "PLC,0100,0\r\na@example.com\r\n@example.org\r\n");
  PermittedSenders read_senders;
  ASSERT_EQ(mailfiles::ReadPermitAddrFile(folder, read_senders), mailfiles::kAddressFileOk);
  EXPECT_EQ(read_senders, senders);

  // Files of another spelling are the same files.
  const fs::path other = testsupport::make_temp_dir("addresses");
  // The reader finds a lower-case file, and the writer rewrites that file in place instead of
  // creating an upper-case twin.
  testsupport::write_file(other / "w_addrbook.plc", "PLC,0100\r\n\"A\",\"a@x\"\r\n");
  std::vector<AddressBookEntry> lower;
  EXPECT_EQ(mailfiles::ReadAddrBookFile(other, lower), mailfiles::kAddressFileOk);
  EXPECT_EQ(lower.size(), 1u);
  ASSERT_EQ(mailfiles::WriteAddrBookFile(other, rows), mailfiles::kAddressFileOk);
  EXPECT_FALSE(fs::exists(other / "W_ADDRBOOK.PLC"));
}

// For each text, both files are first reset to known content. The check result then decides
// whether each write must succeed or return kAddressTextRefused.
TEST(AddressFiles, TextsTheFilesCannotHoldAreRefusedBeforeWriting) {
  struct Case {
    std::string text;
    mailfiles::AddressTextCheck check;
  };
  const std::vector<Case> cases = {
      {"a@example.com", mailfiles::AddressTextCheck::ok},
      {"", mailfiles::AddressTextCheck::ok},
      {std::string(255, 'a'), mailfiles::AddressTextCheck::ok},
      {"\x83\x65\x83\x58", mailfiles::AddressTextCheck::ok},
      {std::string(256, 'a'), mailfiles::AddressTextCheck::too_long},
      {"John \"JD\" Doe", mailfiles::AddressTextCheck::double_quote},
      {"a@x\r\nPLC", mailfiles::AddressTextCheck::line_break},
      {"a@x\n", mailfiles::AddressTextCheck::line_break},
      {std::string("a\0b", 3), mailfiles::AddressTextCheck::line_break},
  };
  const fs::path folder = testsupport::make_temp_dir("addresses");
  for (const Case& c : cases) {
    ASSERT_EQ(mailfiles::WriteAddrBookFile(folder, {{"A", "a@x"}}), mailfiles::kAddressFileOk);
    ASSERT_EQ(mailfiles::WritePermitAddrFile(folder, {true, {"a@x"}}), mailfiles::kAddressFileOk);
    const std::string book = testsupport::read_file(folder / "W_ADDRBOOK.PLC");
    const std::string permit = testsupport::read_file(folder / "W_PERMITADDR.PLC");
    // Length is checked before any other rule, and a NUL is reported as a line break.
    EXPECT_EQ(mailfiles::CheckAddressText(c.text), c.check) << c.text;
    const bool ok = c.check == mailfiles::AddressTextCheck::ok;
    const int expected = ok ? mailfiles::kAddressFileOk : mailfiles::kAddressTextRefused;
    // The bad text is tried as a name, as an address and as a permitted sender, each beside a good
    // entry, so one bad field refuses the whole file.
    EXPECT_EQ(mailfiles::WriteAddrBookFile(folder, {{"B", "b@x"}, {c.text, "c@x"}}), expected);
    EXPECT_EQ(mailfiles::WriteAddrBookFile(folder, {{"B", "b@x"}, {"C", c.text}}), expected);
    EXPECT_EQ(mailfiles::WritePermitAddrFile(folder, {true, {"b@x", c.text}}), expected);
    // A refused write leaves both files byte for byte as they were, because formatting fails
    // before any replace is attempted.
    if (!ok) {
      EXPECT_EQ(testsupport::read_file(folder / "W_ADDRBOOK.PLC"), book) << c.text;
      EXPECT_EQ(testsupport::read_file(folder / "W_PERMITADDR.PLC"), permit) << c.text;
    }
  }
}

// A missing file or an empty folder name gives the open-failure code. Writing into a missing
// subfolder gives it too, since the file cannot be created there.
TEST(AddressFiles, MissingFilesAndFolders) {
  const fs::path folder = testsupport::make_temp_dir("addresses");
  std::vector<AddressBookEntry> rows;
  PermittedSenders senders;
  EXPECT_EQ(mailfiles::ReadAddrBookFile(folder, rows), mailfiles::kAddrBookOpenFailed);
  EXPECT_EQ(mailfiles::ReadPermitAddrFile(folder, senders), mailfiles::kPermitOpenFailed);
  EXPECT_EQ(mailfiles::ReadAddrBookFile("", rows), mailfiles::kAddrBookOpenFailed);
  EXPECT_EQ(mailfiles::WriteAddrBookFile("", {}), mailfiles::kAddrBookOpenFailed);
  EXPECT_EQ(mailfiles::WriteAddrBookFile(folder / "missing", {}), mailfiles::kAddrBookOpenFailed);
  EXPECT_EQ(mailfiles::WritePermitAddrFile(folder / "missing", {}), mailfiles::kPermitOpenFailed);
  // A failed read leaves the vector untouched.
  EXPECT_TRUE(rows.empty());
}

}  // namespace
