// sheetctl: a command-line spreadsheet side for the main program.
#include <iostream>
#include <string>
#include <vector>

#include "client.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return sheetctl::run(args, std::cout, std::cerr);
}
