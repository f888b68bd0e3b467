// A monitor document: one log ring of the core library (a task's traffic
// log or a manager's device log) mapped into this process, its log flag,
// and the change test that tells its views to follow new records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "documents/document_identity.h"

namespace commmonitor {

// The ring's count and write position as a reader saw them at one moment;
// records are read in the order of that moment.
struct RingPosition {
  int count = 0;
  int write_position = 0;
};

struct RingCalls;

class MonitorDocument {
 public:
  // Maps the ring of the identity's task or manager and switches its log
  // on; nullptr when the ring cannot be mapped.
  static std::unique_ptr<MonitorDocument> open(const DocumentIdentity& identity);
  // Switches the log back on (the state in which the manager opens a task)
  // and unmaps the ring.
  ~MonitorDocument();
  MonitorDocument(const MonitorDocument&) = delete;
  MonitorDocument& operator=(const MonitorDocument&) = delete;

  int id() const { return id_; }
  const std::string& title() const { return title_; }
  bool device_log() const { return is_device_log(id_); }
  // The records a ring of this kind holds (and the most a save or print
  // takes): 3000 for a task, 10000 for a manager.
  int capacity() const;

  bool monitoring() const { return monitoring_; }
  // Start Monitoring: switches the ring's log off when on, else on.
  void toggle_monitoring();
  // Clear Monitoring Data: count and write position 0, every record empty.
  void clear();

  RingPosition position() const;
  // Record `display` (0 = oldest) in the order of `at`, at most 118
  // characters; empty when there is none.
  std::string record(const RingPosition& at, int display) const;

  // The change test of the 200-ms timer: true (and changed set) when the
  // count differs from what the view drew last, or the ring wrapped since
  // the last test; reading the flag clears its wrapped bit.
  bool change_test();

  bool changed() const { return changed_; }
  void clear_changed() { changed_ = false; }
  int last_count() const { return last_count_; }
  void set_last_count(int count) { last_count_ = count; }

 private:
  MonitorDocument(DocumentIdentity identity, const RingCalls& calls, int number, void* view,
                  std::uint32_t handle);
  void set_log(bool on) const;

  int id_;
  std::string title_;
  const RingCalls& calls_;
  int number_;  // task number or manager index
  void* view_;
  std::uint32_t handle_;
  int last_count_ = 0;
  bool monitoring_ = true;
  bool changed_ = false;
};

}  // namespace commmonitor
