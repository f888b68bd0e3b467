// A private world for the modem programs' tests: an install folder of the
// test's own (the settings file and the book lie there), no COM port but
// those the test makes usable (pseudo-terminals).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/serial.h"

namespace modem_test {

class ModemFixture : public ::testing::Test {
 protected:
  void SetUp() override;

  // COM n exists from now on (a pseudo-terminal).
  void make_usable(int com);
  // Writes the settings file (lines end in CR LF).
  void write_settings(const std::string& text);
  std::string settings_value(const std::string& section, const std::string& key) const;
  std::filesystem::path settings_file() const;
  std::filesystem::path book_file() const;
  const std::filesystem::path& install_dir() const { return install_; }

 private:
  std::filesystem::path install_;
  std::map<int, platform::PseudoTerminal> ports_;
};

}  // namespace modem_test
