// The real back end: the command library's word and contact commands and
// the core's task start, status read and close, through the manager
// process of the record's port. No command shows a progress window.
#include <vector>

#include "platform/clock.h"
#include "plccmd/word_commands.h"
#include "plclink/status_reads.h"
#include "plclink/task_lifecycle.h"
#include "plctools/engine.h"

namespace plctools {

namespace {

// Passed as the bank argument of every word read and write.
constexpr std::int16_t kNoBank = -1;
constexpr std::int16_t kNoProgress = 0;

class CoreAccess final : public DeviceAccess {
 public:
  int open(std::uint32_t window, OpenRecord& open) override { return QorStart(window, &open); }

  int close(OpenRecord& open) override { return QorClose(&open); }

  // model_code is set only when the status read returns 0; on any other code it keeps its previous
  // value and the code is returned as is.
  int read_status(OpenRecord& open, int station, std::uint8_t& model_code) override {
    PlcStatus status{};
    const int code = QorRTov(&open, static_cast<std::int16_t>(station), &status);
    if (code == 0) model_code = status.model_code;
    return code;
  }

  // Station, kind, first and count are narrowed to 16 bits for the command library; values beyond
  // the int16 range do not survive the cast.
  int read_words(OpenRecord& open, int station, int kind, int first, int count,
                 std::int16_t* words) override {
    return QorReadNew(&open, static_cast<std::int16_t>(station), static_cast<std::int16_t>(kind),
                      static_cast<std::int16_t>(first), kNoBank,
                      static_cast<std::int16_t>(count), words, kNoProgress);
  }

  int write_words(OpenRecord& open, int station, int kind, int first, int count,
                  const std::int16_t* words) override {
    // The command takes a non-const buffer, so it gets a copy and the caller's const words stay
    // untouched.
    std::vector<std::int16_t> copy(words, words + count);
    return QorWriteNew(&open, static_cast<std::int16_t>(station), static_cast<std::int16_t>(kind),
                       static_cast<std::int16_t>(first), kNoBank,
                       static_cast<std::int16_t>(count), copy.data(), kNoProgress);
  }

  int read_contacts(OpenRecord& open, int station, std::span<const ContactRef> contacts,
                    std::int16_t* values) override {
    // The contact list is split into parallel kind and number arrays in the same order, lined up
    // index by index with values.
    std::vector<std::int16_t> kinds;
    std::vector<std::int16_t> numbers;
    split(contacts, kinds, numbers);
    return QorRCP_02(&open, static_cast<std::int16_t>(contacts.size()),
                     static_cast<std::int16_t>(station), kinds.data(), numbers.data(), values,
                     kNoProgress);
  }

  int write_contacts(OpenRecord& open, int station, std::span<const ContactRef> contacts,
                     const std::int16_t* values) override {
    std::vector<std::int16_t> kinds;
    std::vector<std::int16_t> numbers;
    split(contacts, kinds, numbers);
    // Copied for the same reason as in write_words: the command takes non-const values.
    std::vector<std::int16_t> copy(values, values + contacts.size());
    return QorWCP_02(&open, static_cast<std::int16_t>(contacts.size()),
                     static_cast<std::int16_t>(station), kinds.data(), numbers.data(), copy.data(),
                     kNoProgress);
  }

 private:
  // Appends, so callers pass empty vectors; each ref's kind and number land at the same index.
  static void split(std::span<const ContactRef> contacts, std::vector<std::int16_t>& kinds,
                    std::vector<std::int16_t>& numbers) {
    for (const ContactRef& ref : contacts) {
      kinds.push_back(ref.kind);
      numbers.push_back(ref.number);
    }
  }
};

}  // namespace

// An empty sleeper is replaced by one calling platform::sleep_ms; the engine takes ownership of a
// fresh CoreAccess and gets the sleeper.
std::unique_ptr<Tools> make_core_tools(Sleeper sleeper) {
  if (!sleeper) sleeper = [](std::uint32_t ms) { platform::sleep_ms(ms); };
  return std::make_unique<ToolsEngine>(std::make_unique<CoreAccess>(), std::move(sleeper));
}

}  // namespace plctools
