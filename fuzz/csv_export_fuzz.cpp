// The CSV export's readers of work-folder settings files: whatever the
// bytes of the files, a kind gives its CSV text or nothing, never a read
// beyond what the files hold.
#include <string>
#include <vector>

#include "export/texts.h"
#include "fuzz_input.h"
#include "work_files/work_file_writers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const std::uint8_t kind = input.byte();
  // Every file of the kind holds the rest of the input; the high bit of
  // the kind byte says whether W_USRFFL.PLC can be read for kind 4.
  const std::string bytes(input.rest());
  const std::vector<std::string> files(3, bytes);
  const csvexport::Texts texts(nullptr);
  switch (kind % 6) {
    case 0: (void)csvexport::bit_texts_csv(files, texts); break;
    case 1: (void)csvexport::word_messages_csv(files, texts); break;
    case 2: (void)csvexport::formulas_csv(files, texts); break;
    case 3: (void)csvexport::user_files_csv(files, texts); break;
    case 4: (void)csvexport::relays_csv(files, texts); break;
    default: {
      const bool has_user_files = (kind & 0x80) != 0;
      (void)csvexport::file_processes_csv(
          files, [&]() -> const std::string* { return has_user_files ? &bytes : nullptr; },
          texts);
      break;
    }
  }
  return 0;
}
