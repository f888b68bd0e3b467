// What the modem manager prints: page 1 holds the fifteen ports' settings,
// the pages after it the destinations, four lines each. Lines are counted
// from the top of the page; the view turns them into positions.
#pragma once

#include <string>
#include <vector>

#include "book/destination_list.h"
#include "port/port_settings.h"

namespace modemmanager {

struct PrintLine {
  int line = 0;
  bool right_aligned = false;  // the page number
  std::string text;
};

struct PrintSource {
  const modem::PortBook* ports = nullptr;
  const modem::DestinationList* list = nullptr;
};

// Destinations on a page of `lines` lines: lines / 4 - 1.
int destinations_per_page(int lines);
// 0 when a page holds no destination, else the destination pages rounded
// up and the ports' page.
int page_count(int lines, int destinations);
// The lines of page `page` (from 1).
std::vector<PrintLine> page_lines(int page, int lines, const PrintSource& source);

}  // namespace modemmanager
