// The flat calls: the loaded store (replaced whole on every FormulaInit, so
// that a polling thread keeps the one it started with) and the device
// reads through plctools.
#include <memory>
#include <mutex>

#include "evaluator.h"
#include "formula_store.h"
#include "formularun/formularun.h"
#include "plclink/codes.h"
#include "settingsfiles/file_names.h"
#include "workfile_loader/load_work_file.h"

namespace formularun {

namespace {

constexpr std::int16_t kNoBank = -1;
constexpr std::int16_t kOneWord = 1;
constexpr int kLinkRegisterKind = 17;

struct State {
  std::mutex mutex;
  std::shared_ptr<const FormulaStore> store;
  std::function<platform::LocalTime()> clock;
};

State& state() {
  static State s;
  return s;
}

int load() {
  workfile_loader::LoadedFile file =
      workfile_loader::load_work_file(settingsfiles::names::kFormulas,
                                      sizeof(settingsfiles::PlcFileHeader));
  std::shared_ptr<const FormulaStore> store;
  if (file.code == workfile_loader::kLoaded) {
    store = std::make_shared<const FormulaStore>(store_of(file.bytes));
  }
  std::lock_guard lock(state().mutex);
  state().store = std::move(store);
  return file.code;
}

// The store in use, loaded on the first call that needs it.
std::shared_ptr<const FormulaStore> current(int& code) {
  {
    std::lock_guard lock(state().mutex);
    if (state().store) {
      code = FORMULA_READY;
      return state().store;
    }
  }
  code = load();
  std::lock_guard lock(state().mutex);
  return state().store;
}

platform::LocalTime now() {
  std::function<platform::LocalTime()> clock;
  {
    std::lock_guard lock(state().mutex);
    clock = state().clock;
  }
  return clock ? clock() : platform::local_time();
}

int apply(PlcWorkBlock* work, OpenRecord* open, int station, int formula, int direction,
          double& value) {
  int code = FORMULA_READY;
  const std::shared_ptr<const FormulaStore> store = current(code);
  if (!store) return code;
  Evaluation evaluation;
  evaluation.x = value;
  evaluation.now = now();
  evaluation.read_device = [&](const DeviceOperand& device, double& out) -> int {
    const int target = device.unit == settingsfiles::kCallerUnit ? station : device.unit;
    const int kind = device.kind == kLinkRegisterKind ? plclink::kDeviceLD : device.kind;
    std::int16_t word = 0;
    const int result = PlcReadWords(work, open, static_cast<std::int16_t>(target),
                                    static_cast<std::int16_t>(kind),
                                    static_cast<std::int16_t>(device.number), kNoBank, kOneWord,
                                    &word);
    if (result != 0) return result;
    out = device.word_form ? static_cast<double>(static_cast<std::uint16_t>(word)) : word;
    return 0;
  };
  double result = 0.0;
  const int evaluated =
      evaluate(store->slots, store->start_of(formula, direction), evaluation, result);
  if (evaluated == FORMULA_READY) value = result;
  return evaluated;
}

}  // namespace

void set_clock(std::function<platform::LocalTime()> clock) {
  std::lock_guard lock(state().mutex);
  state().clock = std::move(clock);
}

}  // namespace formularun

FORMULARUN_API std::int16_t FormulaInit() {
  return static_cast<std::int16_t>(formularun::load());
}

FORMULARUN_API std::int16_t FormulaApply(PlcWorkBlock* work, OpenRecord* open,
                                         std::int16_t station, std::int16_t formula,
                                         std::int16_t direction, double* value) {
  if (work == nullptr || open == nullptr || value == nullptr) return FORMULA_NO_PROGRAM;
  return static_cast<std::int16_t>(
      formularun::apply(work, open, station, formula, direction, *value));
}
