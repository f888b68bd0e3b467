/*
 * Wraps one mapped log ring of the core library behind a table of function pointers chosen once at
 * open, so later calls go through calls_ without asking which kind of ring it is. open checks the
 * task or manager number, maps the ring and switches its log on. The destructor switches the log
 * on again before unmapping. A view reads position() once and fetches records against that
 * snapshot, while the timer's change_test compares the live counter with the count the view last
 * drew.
 */
#include "documents/monitor_document.h"

#include "plclink/codes.h"
#include "plclink/log_record.h"
#include "plclink/log_rings.h"

namespace commmonitor {

// The core library's calls for one kind of ring; the document never asks
// which kind it holds beyond choosing the table.
struct RingCalls {
  int capacity;
  void* (*alloc)(std::int32_t, std::uint32_t*);
  std::int32_t (*free)(std::int32_t, std::uint32_t*, void*);
  std::int32_t (*clear)(std::int32_t, void*);
  std::int32_t (*set_flag)(std::int32_t);
  std::int32_t (*reset_flag)(std::int32_t);
  std::int32_t (*counter)(std::int32_t);
  std::int32_t (*write_position)(std::int32_t);
  std::int32_t (*flag)(std::int32_t);
  std::int32_t (*record)(std::int32_t, const void*, std::int32_t, std::int32_t, std::int32_t,
                         char*);
};

namespace {

const RingCalls kTaskRing = {plclink::kTaskLogCapacity,
                             QorLogAreaAlloc,
                             QorLogAreaFree,
                             QorLogAreaClr,
                             QorLogSetFlag,
                             QorLogResetFlag,
                             QorLogGetCounter,
                             QorLogGetWriteP,
                             QorLogGetFg,
                             QorLogAreaGetViewData};
const RingCalls kDeviceRing = {plclink::kDeviceLogCapacity,
                               DevLogAreaAlloc,
                               DevLogAreaFree,
                               DevLogAreaClr,
                               DevLogSetFlag,
                               DevLogResetFlag,
                               DevLogGetCounter,
                               DevLogGetWriteP,
                               DevLogGetFg,
                               DevLogAreaGetViewData};

}  // namespace

std::unique_ptr<MonitorDocument> MonitorDocument::open(const DocumentIdentity& identity) {
  const bool device = is_device_log(identity.id);
  const RingCalls& calls = device ? kDeviceRing : kTaskRing;
  const int number = device ? manager_of_document(identity.id) : identity.id;
  const bool valid = device ? plclink::valid_manager(number) : plclink::valid_task(number);
  if (!valid) return nullptr;
  std::uint32_t handle = 0;
  void* view = calls.alloc(number, &handle);
  // Only open constructs a document, and it stops here when mapping fails, so every document holds
  // a mapped view_ and its handle.
  if (view == nullptr) return nullptr;
  std::unique_ptr<MonitorDocument> document(
      new MonitorDocument(identity, calls, number, view, handle));
  document->set_log(true);
  return document;
}

MonitorDocument::MonitorDocument(DocumentIdentity identity, const RingCalls& calls, int number,
                                 void* view, std::uint32_t handle)
    : id_(identity.id),
      title_(std::move(identity.title)),
      calls_(calls),
      number_(number),
      view_(view),
      handle_(handle) {}

MonitorDocument::~MonitorDocument() {
  set_log(true);
  // The flag is restored first, then the ring is released with the same number and handle that
  // mapped it.
  calls_.free(number_, &handle_, view_);
}

int MonitorDocument::capacity() const {
  return calls_.capacity;
}

void MonitorDocument::set_log(bool on) const {
  (on ? calls_.set_flag : calls_.reset_flag)(number_);
}

void MonitorDocument::toggle_monitoring() {
  // The flag is set to the opposite of monitoring_ before the field flips, so the ring's flag
  // follows monitoring_: starting from true, the first toggle resets the flag and leaves
  // monitoring_ false.
  set_log(!monitoring_);
  monitoring_ = !monitoring_;
}

void MonitorDocument::clear() {
  calls_.clear(number_, view_);
}

RingPosition MonitorDocument::position() const {
  return {calls_.counter(number_), calls_.write_position(number_)};
}

std::string MonitorDocument::record(const RingPosition& at, int display) const {
  // The buffer is one record's size and starts zero-filled; display is passed one higher, so
  // display 0 is requested as 1, and any nonzero return gives an empty string.
  char text[sizeof(plclink::LogRecord)] = {};
  if (calls_.record(number_, view_, at.count, at.write_position, display + 1, text) != 0) {
    return {};
  }
  return text;
}

bool MonitorDocument::change_test() {
  const int count = calls_.counter(number_);
  // The wrapped bit reports a change even when the count matches; last_count_ is not updated here,
  // so the count test keeps reporting a change until a drawing stores the new count.
  const bool wrapped = (calls_.flag(number_) & plclink::kLogWrapped) != 0;
  if (count == last_count_ && !wrapped) return false;
  changed_ = true;
  return true;
}

}  // namespace commmonitor
