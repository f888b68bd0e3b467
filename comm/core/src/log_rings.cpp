// Exports of the communication log rings.
#include "plclink/log_rings.h"

#include <cstring>
#include <string_view>

#include "layer_codes.h"
#include "log_ring_mappings.h"

namespace plclink {
namespace {

// A null handle pointer maps nothing.
void* alloc_for_caller(RingKind kind, int number, std::uint32_t* handle) {
  if (handle == nullptr) return nullptr;
  return map_log_ring(kind, number, handle);
}

// Unmaps and zeroes the handle; an unknown handle still returns 0.
int free_for_caller(std::uint32_t* handle) {
  if (handle == nullptr) return kBadArgument;
  unmap_log_ring(*handle);
  *handle = 0;
  return 0;
}

// The view must be the data address of a mapping this process made for the same ring; otherwise
// kBadArgument.
int clear_through_view(RingKind kind, int number, void* view) {
  auto mapped = log_ring_through_view(kind, number, view);
  if (!mapped) return kBadArgument;
  mapped->ring.clear();
  return 0;
}

// Appends to the ring this process records; the CR at the end of the
// caller's text goes, as the text is logged without it.
bool append_to_recorded(RingKind kind, int number, char* text) {
  if (text == nullptr) return false;
  auto mapped = recorded_log_ring(kind, number);
  if (!mapped) return false;
  const std::size_t length = std::strlen(text);
  // Changes the caller's buffer: "Hello\r" becomes "Hello".
  if (length > 0 && text[length - 1] == '\r') text[length - 1] = '\0';
  mapped->ring.append(text);
  return true;
}

int set_flag(RingKind kind, int number, std::uint8_t value) {
  LogRingState* state = log_ring_state(kind, number);
  if (state == nullptr) return kBadArgument;
  // Written straight into the shared block's ring state.
  state->flag = value;
  return 0;
}

int get_record(RingKind kind, int number, int n, char* out) {
  if (out == nullptr) return kBadArgument;
  // Cleared first so the caller sees an empty text on failure.
  out[0] = '\0';
  auto mapped = recorded_log_ring(kind, number);
  // Without a recorded ring or a record n, the number n itself is returned.
  if (!mapped || mapped->ring.slot_of_record(n) < 0) return n;
  const std::string text = mapped->ring.record(n);
  // Copies the text with its terminator; out must have room for it.
  std::memcpy(out, text.c_str(), text.size() + 1);
  return 0;
}

int get_counter(RingKind kind, int number) {
  const LogRingState* state = log_ring_state(kind, number);
  // A block that cannot be mapped reads as 0, the same as an empty ring.
  return state == nullptr ? 0 : state->count;
}

int get_write_position(RingKind kind, int number) {
  const LogRingState* state = log_ring_state(kind, number);
  return state == nullptr ? 0 : state->write_position;
}

int get_flag(RingKind kind, int number) {
  LogRingState* state = log_ring_state(kind, number);
  return state == nullptr ? 0 : take_log_flag(*state);
}

}  // namespace
}  // namespace plclink

using namespace plclink;

PLCLINK_API void* QorLogAreaAlloc(int task, std::uint32_t* handle) {
  return alloc_for_caller(RingKind::task, task, handle);
}

// Task number and view are ignored; only the handle is used.
PLCLINK_API int QorLogAreaFree(int, std::uint32_t* handle, void*) { return free_for_caller(handle); }

PLCLINK_API int DevLogAreaFree(int, std::uint32_t* handle, void*) { return free_for_caller(handle); }

PLCLINK_API int QorLogAreaClr(int task, void* view) {
  return clear_through_view(RingKind::task, task, view);
}

// Records the ring as this process's own and returns its memory, or null.
PLCLINK_API void* QorcommLogAreaAlloc(int task) { return record_log_ring(RingKind::task, task); }

// Returns 0 whether or not a ring was recorded.
PLCLINK_API int QorcommLogAreaFree(int task) {
  forget_log_ring(RingKind::task, task);
  return 0;
}

// 1 when the text was appended, 0 otherwise.
PLCLINK_API int QorLogAreaSetData(int task, char* text) {
  return append_to_recorded(RingKind::task, task, text) ? 1 : 0;
}

PLCLINK_API int QorLogSetFlag(int task) { return set_flag(RingKind::task, task, kLogOn); }

PLCLINK_API int QorLogResetFlag(int task) { return set_flag(RingKind::task, task, 0); }

PLCLINK_API int QorLogAreaGetData(int task, int n, char* out) {
  return get_record(RingKind::task, task, n, out);
}

PLCLINK_API int QorLogGetCounter(int task) { return get_counter(RingKind::task, task); }

PLCLINK_API int QorLogGetWriteP(int task) { return get_write_position(RingKind::task, task); }

PLCLINK_API int QorLogGetFg(int task) { return get_flag(RingKind::task, task); }

PLCLINK_API void* DevLogAreaAlloc(int manager, std::uint32_t* handle) {
  return alloc_for_caller(RingKind::device, manager, handle);
}

PLCLINK_API int DevLogAreaClr(int manager, void* view) {
  return clear_through_view(RingKind::device, manager, view);
}

PLCLINK_API void* QorcommDevLogAreaAlloc(int manager) {
  return record_log_ring(RingKind::device, manager);
}

PLCLINK_API int QorcommDevLogAreaFree(int manager) {
  forget_log_ring(RingKind::device, manager);
  return 0;
}

// Returns 0 whether or not the text was appended.
PLCLINK_API int DevLogAreaSetData(int manager, char* text) {
  append_to_recorded(RingKind::device, manager, text);
  return 0;
}

PLCLINK_API int DevLogSetFlag(int manager) { return set_flag(RingKind::device, manager, kLogOn); }

PLCLINK_API int DevLogResetFlag(int manager) { return set_flag(RingKind::device, manager, 0); }

// Does the same as DevLogResetFlag.
PLCLINK_API int DevClrLogflag(int manager) { return set_flag(RingKind::device, manager, 0); }

PLCLINK_API int DevLogAreaGetData(int manager, int n, char* out) {
  return get_record(RingKind::device, manager, n, out);
}

PLCLINK_API int DevLogGetCounter(int manager) { return get_counter(RingKind::device, manager); }

PLCLINK_API int DevLogGetWriteP(int manager) {
  return get_write_position(RingKind::device, manager);
}

PLCLINK_API int DevLogGetFg(int manager) { return get_flag(RingKind::device, manager); }

// Touches no ring and returns 0.
PLCLINK_API int QorLogAllclrLogflag() { return 0; }
