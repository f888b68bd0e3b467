// Station and route texts: the plain conversion, the record's form with
// Ethernet stations and the PLC's hierarchy information, and the 100 bytes
// the caller gives them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plccmd/route_texts.h"
#include "plclink/codes.h"
#include "platform/text.h"
#include "command_texts.h"
#include "routes/route_texts.h"

namespace {

// Checks the station and route texts against one table. Each row goes through plain_route_text
// when its port kind is 0, and otherwise through record_route_text with a zero-initialised
// OpenRecord built from the row. Both always use the library's own strings, so results do not
// depend on the loaded language. Expected texts are written in UTF-8 and converted with
// utf8_to_cp932_lossy, since the produced texts are compared as CP932 bytes. The exported
// QorCnvCmdLine and QorNewCnvCmdLine are then checked for the text they write and the kind they
// return. Last, copy_text_cut is checked for cutting text on a character boundary.
std::string cp932(const char* utf8) { return platform::utf8_to_cp932_lossy(utf8); }

struct Row {
  std::string name;
  int port_kind;        // 0: QorCnvCmdLine
  std::int16_t header;  // Ethernet: line word 4
  std::int16_t plc_station;
  std::int16_t link_mode;
  int station;
  std::string command;
  const char* text;     // UTF-8
  // The row kinds: 0 for a station text alone, 1 when a route was read from the command, 2 for a
  // hierarchy.
  int kind;
};

TEST(RouteTexts, EveryFormAsOneTable) {
  const std::string lc = "%01#LC" "00000000" "02";  // level 2 at offset 11 from "#"
  const std::string oc = "%05#0C" "03";              // route 3 at offset 4 from "#"
  // Station 120 gives the own-station text. Routes are read only up to station 98, so at 99 the
  // command oc gives a station text while lc gives a hierarchy. The level shows one higher than
  // the "02" in the command, and the route as the number after "#0C".
  const std::vector<Row> rows = {
      {"own station", 0, 0, 0, 0, 0, "", "自局", 0},
      {"link unit", 0, 0, 0, 0, 170, "", "ﾘﾝｸﾕﾆｯﾄ", 0},
      {"out of range counts as 0", 0, 0, 0, 0, 120, "", "自局", 0},
      {"all stations", 0, 0, 0, 0, 255, "", "VOLKA 局番：255", 0},
      {"route", 0, 0, 0, 0, 5, oc, "ﾙｰﾄ:3  局番:05", 1},
      {"route texts stop at 98", 0, 0, 0, 0, 99, oc, "VOLKA 局番：99", 0},
      {"hierarchy at 99", 0, 0, 0, 0, 99, lc, "階層:3  局番:99", 2},
      {"no command", 0, 0, 0, 0, 12, "RD", "VOLKA 局番：12", 0},
      {"route letter F", 0, 0, 0, 0, 5, "#0C0F", "ﾙｰﾄ:15  局番:05", 1},
      {"route of another character", 0, 0, 0, 0, 5, "#0C0x", "ﾙｰﾄ:1  局番:05", 1},
      {"serial port through the record", plclink::kPortSerial, 0, 0, 0, 5, oc,
       "ﾙｰﾄ:3  局番:05", 1},
      {"hierarchy record of own station", plclink::kPortSerial, 0, 0, 0, -1, "00 1234567",
       "自局", 0},
      {"hierarchy record", plclink::kPortSerial, 0, 0, 0, -1, "0100000002", "階層:3", 2},
      {"Ethernet route", plclink::kPortEthernet, 1, 3, 0, 7, "#0C02",
       "Ethernet局番: 03  ﾙｰﾄ:02  ﾘﾝｸﾕﾆｯﾄ: 07", 1},
      {"Ethernet station out of range is set to 1", plclink::kPortEthernet, 1, 70, 0, 7, "",
       "Ethernet局番: 01", 0},
      {"Ethernet without header shows the argument", plclink::kPortEthernet17, 0, 70, 0, 0, "",
       "Ethernet局番: 自局", 0},
      {"Ethernet network station", plclink::kPortEthernetServer, 0, 0, 2, 4, "",
       "Ethernet局番: 04 VOLKA 局番：04", 0},
      {"Ethernet route to station 0 ends after the route", plclink::kPortEthernet, 0, 0, 0, 0,
       "#0C02", "Ethernet局番: 自局  ﾙｰﾄ:02", 1},
      {"Ethernet hierarchy", plclink::kPortEthernet, 1, 3, 0, 7, lc,
       "Ethernet局番: 03  階層: 3  ﾘﾝｸﾕﾆｯﾄ: 07", 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The library's own texts: the loaded language's would differ.
    const plccmd::TextSource own = [](int id) { return plccmd::own_command_string(id); };
    plccmd::RouteText text;
    if (r.port_kind == 0) {
      text = plccmd::plain_route_text(r.station, r.command, own);
    } else {
      plclink::OpenRecord record{};
      record.port_kind = static_cast<std::int16_t>(r.port_kind);
      record.line_word4 = r.header;
      record.line_word3 = r.plc_station;
      record.link_mode = r.link_mode;
      text = plccmd::record_route_text(record, r.station, r.command, own);
      // record_route_text can rewrite the record: with header 1, a station of 70 becomes 1, and
      // without header 1 the station is left as it was.
      if (r.plc_station == 70 && r.header == 1) EXPECT_EQ(record.line_word3, 1);
      if (r.header != 1) EXPECT_EQ(record.line_word3, r.plc_station);
    }
    EXPECT_EQ(text.kind, r.kind);
    EXPECT_EQ(text.text, cp932(r.text));
  }
}

TEST(RouteTexts, ExportsWriteTheTextAndReturnItsKind) {
  char out[100];
  // The plain export always uses the library's own texts, whatever language is loaded.
  EXPECT_EQ(QorCnvCmdLine(5, "%05#0C03", out), 1);
  EXPECT_EQ(std::string(out), cp932("ﾙｰﾄ:3  局番:05")) << "always the library's own texts";
  // A null command with station 0 gives the own-station text and kind 0.
  EXPECT_EQ(QorCnvCmdLine(0, nullptr, out), 0);
  EXPECT_EQ(std::string(out), cp932("自局"));

  plclink::OpenRecord record{};
  record.port_kind = plclink::kPortEthernet;
  record.line_word4 = 1;
  record.line_word3 = 99;
  EXPECT_EQ(QorNewCnvCmdLine(&record, 7, "#0C02", out), 1);
  // The export also rewrites the caller's record, here from station 99 to 1.
  EXPECT_EQ(record.line_word3, 1);
  // The texts of the record's language, as loaded for the call.
  plclink::OpenRecord same = record;
  const plccmd::RouteText expected = plccmd::record_route_text(
      same, 7, "#0C02", [](int id) { return plccmd::command_string(id); });
  // Only the prefix and the length are compared, since the text comes from whichever language is
  // loaded.
  EXPECT_EQ(std::string(out).substr(0, 8), "Ethernet");
  EXPECT_EQ(std::string(out).size(), expected.text.size());
  // A null record is refused with kErrBadArgument.
  EXPECT_EQ(QorNewCnvCmdLine(nullptr, 7, "#0C02", out), plclink::kErrBadArgument);
}

TEST(RouteTexts, TextIsCutToItsRoomOnACharacterBoundary) {
  const std::string wide = cp932("階");
  ASSERT_EQ(wide.size(), 2u);
  struct Cut {
    std::string text;
    std::string kept;
  };
  // Room is 100 bytes including the NUL. 97 letters plus the two-byte character make 99 and fit.
  // With 98 letters the character would reach the NUL's byte, so all of it is dropped. 120 letters
  // are cut to 99.
  const std::vector<Cut> cuts = {
      {std::string(97, 'a') + wide, std::string(97, 'a') + wide},  // 99 bytes and the NUL
      {std::string(98, 'a') + wide, std::string(98, 'a')},          // the character would not fit
      {std::string(120, 'b'), std::string(99, 'b')},
  };
  for (const Cut& c : cuts) {
    char out[plccmd::kRouteTextRoom + 8];
    // Filling with 'Z' shows any byte written past the room.
    std::memset(out, 'Z', sizeof out);
    plccmd::copy_text_cut(c.text, out, plccmd::kRouteTextRoom);
    EXPECT_EQ(std::string(out), c.kept);
    EXPECT_EQ(out[plccmd::kRouteTextRoom], 'Z') << "nothing past the room";
  }
}

}  // namespace
