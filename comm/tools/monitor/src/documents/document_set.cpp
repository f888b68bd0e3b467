/*
 * Keeps the open monitor documents in a vector of owning pointers and looks them up by id with a
 * linear scan. open refuses a second document for an id already present. close destroys the
 * matching document, which unmaps its ring. change_test polls each document in open order and
 * collects the ids whose views need repainting.
 */
#include "documents/document_set.h"

#include <algorithm>

namespace commmonitor {

MonitorDocument* DocumentSet::open(std::string_view text, int id) {
  const DocumentIdentity identity = identity_of(text, id);
  if (find(identity.id) != nullptr) return nullptr;
  auto document = MonitorDocument::open(identity);
  if (!document) return nullptr;
  documents_.push_back(std::move(document));
  return documents_.back().get();
}

MonitorDocument* DocumentSet::find(std::string_view text, int id) const {
  return find(identity_of(text, id).id);
}

MonitorDocument* DocumentSet::find(int id) const {
  for (const auto& document : documents_) {
    if (document->id() == id) return document.get();
  }
  return nullptr;
}

void DocumentSet::close(int id) {
  std::erase_if(documents_, [id](const auto& document) { return document->id() == id; });
}

void DocumentSet::close_all() {
  documents_.clear();
}

std::vector<int> DocumentSet::change_test() {
  std::vector<int> changed;
  for (const auto& document : documents_) {
    if (document->change_test()) changed.push_back(document->id());
  }
  return changed;
}

}  // namespace commmonitor
