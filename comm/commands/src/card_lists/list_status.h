// Writing statuses back into the caller's copy list. The list may fail to
// take an entry (it grows, and growing can fail); the walks then mark what
// is left as not copied and end.
#pragma once

#include "plcextlib/ic_file_copy.h"

namespace plccmd {

// Puts entry i back; false when the list could not take it.
bool write_back_entry(IcCopyList& list, int i, const CIcFileCopy& entry);

// Entry i once more as it is, then every later entry with status 1; a
// further failure ends the marking.
void mark_rest_not_copied(IcCopyList& list, int i, const CIcFileCopy& entry);

// Every entry from `first` on with `status`, as far as the list takes it.
void mark_all(IcCopyList& list, int first, unsigned char status);

}  // namespace plccmd
