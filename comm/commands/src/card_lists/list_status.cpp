/*
 * Puts statuses back with SetAtGrow and turns any exception from it into false or an early stop;
 * entries already written keep their new status.
 */
#include "card_lists/list_status.h"

namespace plccmd {

bool write_back_entry(IcCopyList& list, int i, const CIcFileCopy& entry) {
  try {
    list.SetAtGrow(i, entry);
    return true;
  } catch (...) {
    return false;
  }
}

void mark_rest_not_copied(IcCopyList& list, int i, const CIcFileCopy& entry) {
  try {
    list.SetAtGrow(i, entry);
  } catch (...) {
    // If entry i cannot be put back, the later entries keep their statuses.
    return;
  }
  mark_all(list, i + 1, kIcStatusNotCopied);
}

void mark_all(IcCopyList& list, int first, unsigned char status) {
  try {
    const int count = list.GetSize();
    for (int k = first; k < count; ++k) {
      CIcFileCopy later = list.GetAt(k);
      later.SetStatus(status);
      list.SetAtGrow(k, later);
    }
  } catch (...) {
  }
}

}  // namespace plccmd
