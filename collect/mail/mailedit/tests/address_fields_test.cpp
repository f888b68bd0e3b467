// An address field as the definition dialog writes it, read back by the
// dialog and by the mail manager's composer: the names and addresses the
// address book gets, the field rebuilt from them, the envelope's
// recipients and the head line the mail carries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compose/composer.h"
#include "compose/message_text.h"
#include "model/address_list.h"
#include "platform/text.h"
#include "testsupport/texts.h"

namespace {

struct Head {
  std::string to;            // the To line's value, unfolded
  std::vector<std::string> recipients;
};

Head composed(const std::string& field) {
  mailsender::MailJob job;
  job.sender_address = "line1@plant.example";
  job.to = field;
  mailsender::HeadOptions options;
  options.date = "Tue, 02 Jan 2024 03:04:05 +0900";
  options.message_id = "<id@host>";
  const std::string head = mailsender::CreateSendHead(job, options);
  Head out;
  out.recipients = mailsender::Recipients(job);
  const std::size_t at = head.find("\r\nTo: ");
  if (at == std::string::npos) return out;
  std::string line = head.substr(at + 6, head.find("\r\nDate: ") - at - 6);
  for (std::size_t fold; (fold = line.find("\r\n")) != std::string::npos;) line.erase(fold, 2);
  out.to = line;
  return out;
}

// A head value with its encoded words read back as UTF-8.
std::string decoded(std::string value) {
  std::string out;
  for (std::size_t at; (at = value.find("=?ISO-2022-JP?B?")) != std::string::npos;) {
    const std::size_t end = value.find("?=", at + 16);
    out += value.substr(0, at);
    out += platform::iso2022jp_to_utf8(testsupport::from_base64(value.substr(at + 16, end - at - 16))).value_or("<bad>");
    value.erase(0, end + 2);
    if (value.starts_with(" =?")) value.erase(0, 1);  // the blank between two words
  }
  return out + value;
}

std::string sjis(const char* utf8) { return platform::utf8_to_cp932(utf8).value(); }

TEST(AddressFields, ReadTheSameByTheDialogAndTheComposer) {
  struct Row {
    const char* what;
    std::string field;    // as the definition holds it
    std::string name;     // what the address book gets
    std::string address;
    std::string rebuilt;  // the field after the address book closed
    std::string rcpt;
    std::string to;       // the head line's value (UTF-8)
  };
  const std::vector<Row> rows = {
      {"plain", "Plant Office<office@example.com>;", "Plant Office", "<office@example.com>",
       "Plant Office<office@example.com>;", "office@example.com", "Plant Office <office@example.com>"},
      {"a name with a comma", "Doe, John<john@example.com>;", "Doe, John", "<john@example.com>",
       "Doe, John<john@example.com>;", "john@example.com", "\"Doe, John\" <john@example.com>"},
      {"a name with a semicolon", "\"Sato; Ltd\"<sato@example.com>;", "Sato; Ltd", "<sato@example.com>",
       "\"Sato; Ltd\"<sato@example.com>;", "sato@example.com", "\"Sato; Ltd\" <sato@example.com>"},
      {"a Japanese name with a semicolon", "\"" + sjis("佐藤; 工業") + "\"<sato@example.com>;",
       sjis("佐藤; 工業"), "<sato@example.com>", "\"" + sjis("佐藤; 工業") + "\"<sato@example.com>;",
       "sato@example.com", "佐藤; 工業 <sato@example.com>"},
      {"an empty name", "<ops@example.com>;", "", "<ops@example.com>", "<ops@example.com>;", "ops@example.com",
       "<ops@example.com>"},
      {"a bare address", "ops@example.com", "", "ops@example.com", "ops@example.com;", "ops@example.com",
       "ops@example.com"},
      {"a name in quotes", "\"Doe, John\"<john@example.com>;", "Doe, John", "<john@example.com>",
       "Doe, John<john@example.com>;", "john@example.com", "\"Doe, John\" <john@example.com>"},
      {"a name in quotes with a bracket", "\"Ops <night>\" <ops@example.com>", "Ops <night>",
       "<ops@example.com>", "\"Ops <night>\"<ops@example.com>;", "ops@example.com",
       "\"Ops <night>\" <ops@example.com>"},
  };
  std::string all;
  std::vector<std::string> all_rcpts;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<std::string> names, addresses;
    mailedit::ParseAddressList(r.field, names, addresses);
    EXPECT_EQ(names, std::vector<std::string>{r.name});
    EXPECT_EQ(addresses, std::vector<std::string>{r.address});
    const std::string rebuilt = mailedit::BuildAddressList(names, addresses);
    EXPECT_EQ(rebuilt, r.rebuilt);
    std::vector<std::string> again_names, again_addresses;
    mailedit::ParseAddressList(rebuilt, again_names, again_addresses);
    EXPECT_EQ(again_names, names) << "a second round trip changes nothing";
    EXPECT_EQ(again_addresses, addresses);
    for (const std::string& field : {r.field, rebuilt}) {
      const Head head = composed(field);
      EXPECT_EQ(head.recipients, std::vector<std::string>{r.rcpt}) << field;
      EXPECT_EQ(decoded(head.to), r.to) << head.to;
    }
    all += rebuilt;
    all_rcpts.push_back(r.rcpt);
  }
  // The entries of one field stay apart.
  EXPECT_EQ(composed(all).recipients, all_rcpts);
  std::vector<std::string> names, addresses;
  mailedit::ParseAddressList(all, names, addresses);
  EXPECT_EQ(names.size(), rows.size());
}

}  // namespace
