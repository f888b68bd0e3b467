// Exports of the communication log rings.
#include "plclink/log_rings.h"

#include <cstring>
#include <string>

#include "logs/log_ring_mappings.h"
#include "plclink/codes.h"

namespace plclink {
namespace {

// Task and manager numbers: the low 16 bits count.
int number_of(std::int32_t value) {
  // Casting to int16_t keeps the low 16 bits as a signed number: 0x00010005 gives 5 and 0x0000FFFF
  // gives -1.
  return static_cast<std::int16_t>(value);
}

void* alloc_for_caller(RingKind kind, std::int32_t number, std::uint32_t* handle) {
  // Without a place for the handle, nothing is mapped.
  if (handle == nullptr) return nullptr;
  return map_log_ring(kind, number_of(number), handle);
}

std::int32_t free_for_caller(std::uint32_t* handle) {
  if (handle == nullptr) return kErrBadArgument;
  // The caller's handle is set to 0 and kOk returned whether or not the handle was known.
  unmap_log_ring(*handle);
  *handle = 0;
  return kOk;
}

std::int32_t clear_through_view(RingKind kind, std::int32_t number, void* view) {
  // Clearing goes only through a view this process handed out for the same kind and number; any
  // other view gives kErrBadArgument and leaves the ring unchanged.
  auto mapped = log_ring_through_view(kind, number_of(number), view);
  if (!mapped) return kErrBadArgument;
  mapped->ring.clear();
  return kOk;
}

// Appends to the ring this process records; the CR at the end of the
// caller's text goes, as lines are logged without it.
bool append_to_recorded(RingKind kind, std::int32_t number, char* text) {
  if (text == nullptr) return false;
  auto mapped = recorded_log_ring(kind, number_of(number));
  if (!mapped) return false;
  const std::size_t length = std::strlen(text);
  // The CR is removed by writing a NUL into the caller's own buffer, so the caller's text stays
  // one character shorter afterwards.
  if (length > 0 && text[length - 1] == '\r') text[length - 1] = '\0';
  mapped->ring.append(text);
  return true;
}

std::int32_t set_flag(RingKind kind, std::int32_t number, std::uint8_t value) {
  LogRingState* state = log_ring_state(kind, number_of(number));
  if (state == nullptr) return kErrBadArgument;
  // The whole flag byte is replaced, so setting kLogOn or 0 also drops a wrapped bit not yet
  // reported.
  state->flag = value;
  return kOk;
}

std::int32_t get_record(RingKind kind, std::int32_t number, std::int32_t n, char* out) {
  if (out == nullptr) return kErrBadArgument;
  out[0] = '\0';
  auto mapped = recorded_log_ring(kind, number_of(number));
  // With no recorded ring or no such record, out is left empty and n itself is returned instead of
  // an error code; for example, n = 7 on a ring holding 5 records returns 7.
  if (!mapped || mapped->ring.slot_of_record(n) < 0) return n;
  const std::string text = mapped->ring.record(n);
  // Copying size + 1 bytes takes the terminating NUL along; a record holds at most kLogRecordText
  // characters.
  std::memcpy(out, text.c_str(), text.size() + 1);
  return kOk;
}

// A record read through a caller's own view, in the order of the ring as
// the caller last saw its count and write position.
std::int32_t get_record_through_view(RingKind kind, std::int32_t number, const void* view,
                                     std::int32_t count, std::int32_t write_position,
                                     std::int32_t n, char* out) {
  if (out == nullptr) return kErrBadArgument;
  out[0] = '\0';
  // The ring is read in the order given by the caller's saved count and write position, not the
  // current state, so records keep the caller's numbering even after more are appended.
  auto mapped = log_ring_through_view(kind, number_of(number), view);
  if (!mapped) return kErrBadArgument;
  const std::string text = mapped->ring.record_as_of(count, write_position, n);
  // Only an n outside 1 .. count returns n; a record in range that reads empty is still kOk with
  // an empty out.
  if (text.empty() && (n < 1 || n > count)) return n;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return kOk;
}

std::int32_t get_counter(RingKind kind, std::int32_t number) {
  const LogRingState* state = log_ring_state(kind, number_of(number));
  // Numbers without a block read as 0, like an empty ring.
  return state == nullptr ? 0 : state->count;
}

std::int32_t get_write_position(RingKind kind, std::int32_t number) {
  const LogRingState* state = log_ring_state(kind, number_of(number));
  return state == nullptr ? 0 : state->write_position;
}

std::int32_t get_flag(RingKind kind, std::int32_t number) {
  LogRingState* state = log_ring_state(kind, number_of(number));
  // Polling the flag has an effect: take_log_flag clears the wrapped bit once it has been
  // returned.
  return state == nullptr ? 0 : take_log_flag(*state);
}

}  // namespace
}  // namespace plclink

using plclink::RingKind;

PLCLINK_API void* QorLogAreaAlloc(std::int32_t task, std::uint32_t* handle) {
  return plclink::alloc_for_caller(RingKind::task, task, handle);
}

// The task or manager number and the view are not used; only the handle matters.
PLCLINK_API std::int32_t QorLogAreaFree(std::int32_t, std::uint32_t* handle, void*) {
  return plclink::free_for_caller(handle);
}

PLCLINK_API std::int32_t DevLogAreaFree(std::int32_t, std::uint32_t* handle, void*) {
  return plclink::free_for_caller(handle);
}

PLCLINK_API std::int32_t QorLogAreaClr(std::int32_t task, void* view) {
  return plclink::clear_through_view(RingKind::task, task, view);
}

PLCLINK_API void* QorcommLogAreaAlloc(std::int32_t task) {
  // Returns the recorded view, mapping and recording the ring only when this process has no live
  // record of it.
  return plclink::record_log_ring(RingKind::task, plclink::number_of(task));
}

PLCLINK_API std::int32_t QorcommLogAreaFree(std::int32_t task) {
  // Always reports kOk, whether or not a ring was recorded.
  plclink::forget_log_ring(RingKind::task, plclink::number_of(task));
  return plclink::kOk;
}

PLCLINK_API std::int32_t QorLogAreaSetData(std::int32_t task, char* text) {
  // Returns 1 when the text went into the recorded ring, and 0 for a null text or when this
  // process records no ring for the task.
  return plclink::append_to_recorded(RingKind::task, task, text) ? 1 : 0;
}

PLCLINK_API std::int32_t QorLogSetFlag(std::int32_t task) {
  return plclink::set_flag(RingKind::task, task, plclink::kLogOn);
}

PLCLINK_API std::int32_t QorLogResetFlag(std::int32_t task) {
  return plclink::set_flag(RingKind::task, task, 0);
}

PLCLINK_API std::int32_t QorLogAreaGetData(std::int32_t task, std::int32_t n, char* out) {
  return plclink::get_record(RingKind::task, task, n, out);
}

PLCLINK_API std::int32_t QorLogAreaGetViewData(std::int32_t task, const void* view,
                                               std::int32_t count, std::int32_t write_position,
                                               std::int32_t n, char* out) {
  return plclink::get_record_through_view(RingKind::task, task, view, count, write_position, n,
                                          out);
}

PLCLINK_API std::int32_t QorLogGetCounter(std::int32_t task) {
  return plclink::get_counter(RingKind::task, task);
}

PLCLINK_API std::int32_t QorLogGetWriteP(std::int32_t task) {
  return plclink::get_write_position(RingKind::task, task);
}

PLCLINK_API std::int32_t QorLogGetFg(std::int32_t task) {
  return plclink::get_flag(RingKind::task, task);
}

PLCLINK_API void* DevLogAreaAlloc(std::int32_t manager, std::uint32_t* handle) {
  return plclink::alloc_for_caller(RingKind::device, manager, handle);
}

PLCLINK_API std::int32_t DevLogAreaClr(std::int32_t manager, void* view) {
  return plclink::clear_through_view(RingKind::device, manager, view);
}

PLCLINK_API void* QorcommDevLogAreaAlloc(std::int32_t manager) {
  return plclink::record_log_ring(RingKind::device, plclink::number_of(manager));
}

PLCLINK_API std::int32_t QorcommDevLogAreaFree(std::int32_t manager) {
  plclink::forget_log_ring(RingKind::device, plclink::number_of(manager));
  return plclink::kOk;
}

PLCLINK_API std::int32_t DevLogAreaSetData(std::int32_t manager, char* text) {
  // Unlike the task form, the result of appending is not passed on; this always returns kOk.
  plclink::append_to_recorded(RingKind::device, manager, text);
  return plclink::kOk;
}

PLCLINK_API std::int32_t DevLogSetFlag(std::int32_t manager) {
  return plclink::set_flag(RingKind::device, manager, plclink::kLogOn);
}

PLCLINK_API std::int32_t DevLogResetFlag(std::int32_t manager) {
  return plclink::set_flag(RingKind::device, manager, 0);
}

// Same effect as DevLogResetFlag.
PLCLINK_API std::int32_t DevClrLogflag(std::int32_t manager) {
  return plclink::set_flag(RingKind::device, manager, 0);
}

PLCLINK_API std::int32_t DevLogAreaGetData(std::int32_t manager, std::int32_t n, char* out) {
  return plclink::get_record(RingKind::device, manager, n, out);
}

PLCLINK_API std::int32_t DevLogAreaGetViewData(std::int32_t manager, const void* view,
                                               std::int32_t count, std::int32_t write_position,
                                               std::int32_t n, char* out) {
  return plclink::get_record_through_view(RingKind::device, manager, view, count, write_position, n,
                                          out);
}

PLCLINK_API std::int32_t DevLogGetCounter(std::int32_t manager) {
  return plclink::get_counter(RingKind::device, manager);
}

PLCLINK_API std::int32_t DevLogGetWriteP(std::int32_t manager) {
  return plclink::get_write_position(RingKind::device, manager);
}

PLCLINK_API std::int32_t DevLogGetFg(std::int32_t manager) {
  return plclink::get_flag(RingKind::device, manager);
}
