// Chosen fields of an OpenRecord as text, so that tests of the settings
// can state what they expect as one line: "kind=1|port=3|timeout=5".
#pragma once

#include <string>
#include <string_view>

#include "plclink/records.h"

namespace plclink_test {

// The named fields of `record`, as "name=value|name=value" in the order
// asked. Names: kind port timeout w1 w2 w3 w4 text1 text2 unit_word
// unit_name modem_timeout auto dial_mode pause thread_flag prefix rts
// use_qornet contime ip_auto thread route r_route r_unit d_route d_unit.
std::string describe(const plclink::OpenRecord& record, std::string_view names);

// The names of an expectation "name=value|..." (its left-hand sides).
std::string names_of(std::string_view expected);

}  // namespace plclink_test
