/*
 * Sorts a result code into a class: zero, positive, then negative codes by lower bounds tested in
 * turn; anything below every bound counts as library.
 */
#include "texts/result_class.h"

#include "plclink/codes.h"

namespace plclink {

int error_class(int code) {
  if (code == 0) return kClassSuccess;
  if (code > 0) return kClassPositive;
  if (code >= kPlcCodeLowest) return kClassPlc;
  if (code >= kOwnTextLowest) return kClassOwnText;
  if (code >= kLibraryLowest) return kClassLibrary;
  if (code >= kMemoryCardLowest) return kClassMemoryCard;
  return kClassLibrary;
}

}  // namespace plclink
