// The open monitor documents, at most one per id, in the order they were
// opened (the order in which the timer tests them).
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "documents/monitor_document.h"

namespace commmonitor {

class DocumentSet {
 public:
  // Opens the document of a tree item (identity_of(text, id)); nullptr when
  // one with that id is open already or its ring cannot be mapped.
  MonitorDocument* open(std::string_view text, int id);
  // The open document of a tree item, or nullptr.
  MonitorDocument* find(std::string_view text, int id) const;
  MonitorDocument* find(int id) const;
  void close(int id);
  void close_all();

  // Runs the change test of every document; the ids whose views must
  // update.
  std::vector<int> change_test();

  const std::vector<std::unique_ptr<MonitorDocument>>& documents() const { return documents_; }

 private:
  std::vector<std::unique_ptr<MonitorDocument>> documents_;
};

}  // namespace commmonitor
