// The flat calls: the loaded store, replaced whole on every FormulaInit,
// and the device reads through plctools. A run copies its program under
// the lock and evaluates it outside, so that a slow device read holds
// nobody up and a reload in between changes nothing of a run.
#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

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
  std::optional<FormulaStore> store;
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
  std::optional<FormulaStore> store;
  if (file.code == workfile_loader::kLoaded) store = store_of(file.bytes);
  std::lock_guard lock(state().mutex);
  state().store = std::move(store);
  return file.code;
}

// The program of a formula and direction from the store in use (loaded on
// the first call that needs it), up to its end token: an empty program
// when there is none; `code` says when nothing could be loaded.
std::vector<settingsfiles::FormulaToken> program_of(int formula, int direction, int& code) {
  std::unique_lock lock(state().mutex);
  code = FORMULA_READY;
  if (!state().store) {
    lock.unlock();
    code = load();
    lock.lock();
    if (!state().store) return {};
    code = FORMULA_READY;
  }
  const FormulaStore& store = *state().store;
  const int start = store.start_of(formula, direction);
  if (start < 0 || static_cast<std::size_t>(start) >= store.slots.size()) return {};
  const auto first = store.slots.begin() + start;
  auto end = std::find_if(first, store.slots.end(), [](const settingsfiles::FormulaToken& t) {
    return t.code == settingsfiles::token::kEnd;
  });
  if (end != store.slots.end()) ++end;
  return {first, end};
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
  const std::vector<settingsfiles::FormulaToken> program = program_of(formula, direction, code);
  if (code != FORMULA_READY) return code;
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
  const int evaluated = evaluate(program, 0, evaluation, result);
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
