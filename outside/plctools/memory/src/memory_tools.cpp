/*
 * Backs ToolsEngine with a DeviceAccess that reads and writes plcsim's PlcModel directly, so the
 * engine's argument checks, work-block words and framing run unchanged over memory. Reads go to
 * one answering station; writes go to one station or, for station 255, to every present one.
 * Failures queued by fail_call are handed out through scripted_result, the engine's hook for
 * replacing a call's exchanges. Exchanges need the nonzero task number that open hands out; close
 * resets it to 0.
 */
#include "plctools/memory_tools.h"

#include <mutex>
#include <optional>
#include <vector>

#include "plclink/codes.h"
#include "plcsim/protocol_codes.h"

namespace plctools {

using plcsim::Area;

namespace {

// Station 0 addresses the PLC on the line; answering_station maps it to model_.line_station().
constexpr int kLineStationText = 0;
constexpr int kEveryStation = 255;

// Special DT and special WR share the DT and R areas; any other kind gives nullopt, which the word
// calls turn into the address error -61.
std::optional<Area> word_area(int kind) {
  switch (kind) {
    case plclink::kDeviceSV: return Area::SV;
    case plclink::kDeviceEV: return Area::EV;
    case plclink::kDeviceLD: return Area::LD;
    case plclink::kDeviceSpecialDT:
    case plclink::kDeviceDT: return Area::DT;
    case plclink::kDeviceFL: return Area::FL;
    case plclink::kDeviceIX: return Area::IX;
    case plclink::kDeviceWL: return Area::L;
    case plclink::kDeviceWR:
    case plclink::kDeviceSpecialWR: return Area::R;
    case plclink::kDeviceWY: return Area::Y;
    case plclink::kDeviceWX: return Area::X;
    default: return std::nullopt;
  }
}

// Special R shares the R area; a kind not listed here gives nullopt and so -61.
std::optional<Area> contact_area(int kind) {
  switch (kind) {
    case plclink::kDeviceL: return Area::L;
    case plclink::kDeviceR:
    case plclink::kDeviceSpecialR: return Area::R;
    case plclink::kDeviceY: return Area::Y;
    case plclink::kDeviceX: return Area::X;
    case plclink::kDeviceT: return Area::T;
    case plclink::kDeviceC: return Area::C;
    case plclink::kDeviceP: return Area::P;
    case plclink::kDeviceE: return Area::E;
    default: return std::nullopt;
  }
}

}  // namespace

class MemoryAccess final : public DeviceAccess {
 public:
  explicit MemoryAccess(plcsim::PlcModel& model) : model_(model) {}

  void fail_call(CallKind kind, int nth, int code) {
    std::lock_guard lock(mutex_);
    scripts_.push_back({kind, nth, code});
  }

  // Each call of `kind` counts down every matching script, and a script reaching 0 is removed. If
  // several reach 0 together, the first queued code is returned and the others are still used up.
  // Example: fail_call(read_words, 2, -61) leaves 1 after the next read_words, and the one after
  // that returns -61.
  std::optional<int> scripted_result(CallKind kind) override {
    std::lock_guard lock(mutex_);
    std::optional<int> result;
    for (auto it = scripts_.begin(); it != scripts_.end();) {
      if (it->kind == kind && --it->remaining == 0) {
        if (!result) result = it->code;
        it = scripts_.erase(it);
      } else {
        ++it;
      }
    }
    return result;
  }

  int open(std::uint32_t /*window*/, OpenRecord& open) override {
    std::lock_guard lock(mutex_);
    open.task_number = static_cast<std::int16_t>(next_task_);
    // Numbers cycle 1 to 512 (512 % 512 + 1 = 1), so 0, the closed state, is never issued.
    next_task_ = next_task_ % kTaskNumbers + 1;
    open.result = 0;
    return kOk;
  }

  int close(OpenRecord& open) override {
    if (open.task_number == 0) return kErrTaskNotOpen;
    open.task_number = 0;
    return kOk;
  }

  int read_status(OpenRecord& open, int station, std::uint8_t& model_code) override {
    const auto answering = answering_station(open, station);
    if (!answering) return refusal(open, station);
    model_code = model_.status(*answering).model_code;
    return kOk;
  }

  int read_words(OpenRecord& open, int station, int kind, int first, int count,
                 std::int16_t* words) override {
    const auto answering = answering_station(open, station);
    if (!answering) return refusal(open, station);
    const auto area = word_area(kind);
    if (!area) return kMemoryAddressError;
    // A range the model refuses (nullopt) is reported as the PLC's address error.
    const auto read = model_.read_words(*answering, *area, 0, first, count);
    if (!read) return kMemoryAddressError;
    // Model words are unsigned 16-bit; the cast keeps the bits, so 0xFFFF reads as -1.
    for (int i = 0; i < count; ++i) words[i] = static_cast<std::int16_t>((*read)[i]);
    return kOk;
  }

  int write_words(OpenRecord& open, int station, int kind, int first, int count,
                  const std::int16_t* words) override {
    const auto area = word_area(kind);
    // Copied once so that every broadcast target is written from the same data.
    std::vector<std::uint16_t> data(words, words + count);
    return each_written(open, station, [&](int target) {
      // An unknown kind fails each target: -61 for one station, but still kOk for station 255,
      // whose results are ignored.
      return area && model_.write_words(target, *area, 0, first, data);
    });
  }

  int read_contacts(OpenRecord& open, int station, std::span<const ContactRef> contacts,
                    std::int16_t* values) override {
    const auto answering = answering_station(open, station);
    if (!answering) return refusal(open, station);
    // Values go to a scratch vector and reach `values` only when every contact was read, so a
    // failure leaves the caller's values untouched.
    std::vector<std::int16_t> read;
    for (const ContactRef& ref : contacts) {
      const auto area = contact_area(ref.kind);
      const auto value = area ? model_.read_contact(*answering, *area, ref.number) : std::nullopt;
      if (!value) return kMemoryAddressError;
      read.push_back(*value ? 1 : 0);
    }
    std::copy(read.begin(), read.end(), values);
    return kOk;
  }

  int write_contacts(OpenRecord& open, int station, std::span<const ContactRef> contacts,
                     const std::int16_t* values) override {
    return each_written(open, station, [&](int target) {
      for (std::size_t i = 0; i < contacts.size(); ++i) {
        const auto area = contact_area(contacts[i].kind);
        // Writing stops at the first bad contact; contacts earlier in the list stay written.
        if (!area || !model_.write_contact(target, *area, contacts[i].number, values[i] != 0)) {
          return false;
        }
      }
      return true;
    });
  }

 private:
  struct Script {
    CallKind kind;
    int remaining;
    int code;
  };

  // The station that answers a read, or nullopt when none does.
  std::optional<int> answering_station(const OpenRecord& open, int station) const {
    // A closed task, station 255 and an absent station all yield nullopt; refusal then tells the
    // closed task (-10007) apart from silence (-10012).
    if (open.task_number == 0) return std::nullopt;
    if (station == kEveryStation) return std::nullopt;
    const int target = station == kLineStationText ? model_.line_station() : station;
    if (!model_.station_present(target)) return std::nullopt;
    return target;
  }

  static int refusal(const OpenRecord& open, int /*station*/) {
    return open.task_number == 0 ? kErrTaskNotOpen : kMemoryNoReply;
  }

  // A write reaches one station, or every present one for station 255
  // (which answers nothing and so reports success).
  template <typename Write>
  int each_written(const OpenRecord& open, int station, Write write) {
    if (open.task_number == 0) return kErrTaskNotOpen;
    if (station == kEveryStation) {
      for (int target = plcsim::kFirstStation; target <= plcsim::kLastStation; ++target) {
        if (model_.station_present(target)) write(target);
      }
      return kOk;
    }
    const auto target = answering_station(open, station);
    if (!target) return kMemoryNoReply;
    return write(*target) ? kOk : kMemoryAddressError;
  }

  plcsim::PlcModel& model_;
  std::mutex mutex_;
  std::vector<Script> scripts_;
  static constexpr int kTaskNumbers = 512;
  int next_task_ = 1;
};

// A null sleeper becomes one that returns at once, so pulses in tests take no time.
MemoryTools::MemoryTools(plcsim::PlcModel& model, Sleeper sleeper)
    : ToolsEngine(std::make_unique<MemoryAccess>(model),
                  sleeper ? std::move(sleeper) : Sleeper([](std::uint32_t) {})),
      memory_(static_cast<MemoryAccess&>(access())) {}

void MemoryTools::fail_call(CallKind kind, int nth, int code) { memory_.fail_call(kind, nth, code); }

}  // namespace plctools
