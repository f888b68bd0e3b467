// The texts of the property dialogs, from a manager's open data and a
// task's Ethernet connection.
#include <gtest/gtest.h>

#include <cstring>

#include "plclink/records.h"
#include "properties/property_records.h"

namespace {

using namespace commmonitor;
using plclink::OpenRecord;

// Copies the kOpenDataSize bytes at kOpenDataOffset of the record, the part manager_properties
// reads.
std::vector<std::uint8_t> open_data(const OpenRecord& record) {
  std::vector<std::uint8_t> data(plclink::kOpenDataSize);
  std::memcpy(data.data(),
              reinterpret_cast<const std::uint8_t*>(&record) + plclink::kOpenDataOffset,
              data.size());
  return data;
}

// Starts from a zeroed record and sets only the port kind, port number, four line words and
// timeout, so every other field is 0.
OpenRecord port(std::int16_t kind, std::int16_t number, std::int16_t w1, std::uint16_t w2,
                std::int16_t w3, std::int16_t w4, std::uint32_t timeout) {
  OpenRecord r{};
  r.port_kind = kind;
  r.port_number = number;
  r.line_word1 = w1;
  r.line_word2 = w2;
  r.line_word3 = w3;
  r.line_word4 = w4;
  r.timeout = timeout;
  return r;
}

// Each case checks only the controls it lists, plus the dialog number: port kinds 1, 6 and 7 give
// 130, kind 10 gives 143, and kinds 2, 3 and 5 give 140. In a serial dialog, a line word with no
// known text, such as word1 8 and word3 3 in the fourth case, shows as an empty field.
TEST(PropertyRecords, ManagerPortSettings) {
  const struct {
    const char* name;
    OpenRecord record;
    int dialog;
    std::vector<std::pair<int, std::string>> texts;
  } cases[] = {
      {"serial",
       port(1, 3, 3, 8, 1, 1, 5),
       130,
       {{1001, "VOLKA(RS232C)"},
        {1002, "COM3"},
        {1003, "9600"},
        {1004, "8"},
        {1005, "ODD"},
        {1006, "1"},
        {1008, "5"}}},
      {"modem",
       port(6, 15, 7, 7, 2, 2, 10),
       130,
       {{1001, "Modem"}, {1002, "COM15"}, {1003, "115200"}, {1005, "EVEN"}, {1006, "2"}}},
      {"modem and alarm",
       port(7, 1, 0, 8, 0, 1, 3),
       130,
       {{1001, "Modem & Alarm"}, {1003, "1200"}, {1005, "NON"}}},
      {"unknown speed and parity", port(1, 1, 8, 8, 3, 1, 3), 130, {{1003, ""}, {1005, ""}}},
      {"USB", port(10, 84, 0, 0, 0, 0, 7), 143, {{1001, "USB"}, {1002, "DV"}, {1004, "7"}}},
      {"network-H board",
       port(2, 1, 8, 0, 10, 0, 4),
       140,
       {{1001, "Zirada-R"}, {1002, "1"}, {1003, "8"}, {1005, "10"}, {1004, "4"}}},
      {"P board", port(3, 0, 8, 0, 11, 0, 4), 140, {{1001, "Vivevu-V"}, {1002, "0"}}},
      {"Ethernet", port(5, 64, 0, 9000, 1, 1, 15), 140, {{1001, "Ethernet"}, {1002, ""}}},
  };
  for (const auto& c : cases) {
    const PropertyRecord record = manager_properties(open_data(c.record));
    EXPECT_EQ(record.dialog, c.dialog) << c.name;
    for (const auto& [control, text] : c.texts) {
      EXPECT_EQ(record.text(control), text) << c.name << " " << control;
    }
  }
}

// Only header 1 shows the two station numbers and "Yes"; header 2 shows "0" for both and "No". The
// addresses, ports and timeout show either way.
TEST(PropertyRecords, EthernetConnectionShowsStationsOnlyThroughTheUnit) {
  plclink::IpunitEntry entry{};
  std::strcpy(entry.computer_address, "192.168.1.10");
  entry.computer_port = 9000;
  entry.computer_station = 64;
  std::strcpy(entry.unit_address, "192.168.1.20");
  entry.unit_port = 9094;
  entry.unit_station = 3;
  entry.timeout = 15;
  for (std::int16_t header : {1, 2}) {
    entry.header = header;
    const PropertyRecord record = ethernet_properties(entry);
    EXPECT_EQ(record.dialog, 141);
    EXPECT_EQ(record.text(1001), "Ethernet");
    EXPECT_EQ(record.text(1015), "192.168.1.10");
    EXPECT_EQ(record.text(1009), "9000");
    EXPECT_EQ(record.text(1012), "192.168.1.20");
    EXPECT_EQ(record.text(1013), "9094");
    EXPECT_EQ(record.text(1004), "15");
    EXPECT_EQ(record.text(1010), header == 1 ? "64" : "0");
    EXPECT_EQ(record.text(1014), header == 1 ? "3" : "0");
    EXPECT_EQ(record.text(1011), header == 1 ? "Yes" : "No");
  }
}

}  // namespace
