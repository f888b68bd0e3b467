// sheetctl's work: carries out a command line against the main program
// through the spreadsheet half of sheetlink and prints what came back, in
// UTF-8. Returns the exit code.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace sheetctl {

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace sheetctl
