// The texts that set the simulator up: its command line, the fault and
// dial scripts (also read from files), the answer settings and escaped
// bytes. Any text must give settings or an error.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "plcsim/byte_escapes.h"
#include "plcsim/command_line.h"
#include "plcsim/dial_script.h"
#include "plcsim/fault_script.h"
#include "plcsim/plc_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t choice = in.byte();
  switch (choice % 4) {
    case 0: {
      // Arguments separated by NUL bytes, as the program receives them.
      std::vector<std::string> args;
      while (!in.empty()) args.emplace_back(in.text_until('\0'));
      if (auto command_line = plcsim::parse_command_line(args)) {
        plcsim::PlcModel model;
        plcsim::apply_model_options(*command_line, model);
        for (const std::string& text : command_line->faults) (void)plcsim::FaultScript::parse(text);
        for (const std::string& text : command_line->dial_answers) {
          (void)plcsim::DialScript::parse(text);
        }
      }
      break;
    }
    case 1: {
      const std::string_view number = in.text(32);
      plcsim::FaultScript faults;
      if (faults.add_text(in.rest())) {
        // Every fault takes its turns and then lets replies pass.
        for (int i = 0; i < 64 && faults.pending() > 0; ++i) {
          (void)faults.take(static_cast<int>(number.size()) % 66, number);
        }
      }
      break;
    }
    case 2: {
      const std::string_view number = in.text(32);
      plcsim::DialScript dial;
      if (dial.add_text(in.rest())) (void)dial.answer_for(number);
      break;
    }
    case 3: {
      const std::string_view text = in.rest();
      (void)plcsim::parse_answer_setting(std::string(text));
      if (const auto bytes = plcsim::unescape_bytes(text)) {
        // Escaping is the other way: it must give the same bytes back.
        const auto again = plcsim::unescape_bytes(plcsim::escape_bytes(*bytes));
        if (!again || *again != *bytes) std::abort();
      }
      break;
    }
  }
  return 0;
}
