// W_MAILDATA.PLC as bytes: the writer's image of a set of definitions and
// the reader's parse of a file. Both are pure, so that tables of cases
// reach them without a file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "csvexport/mail_data.h"

namespace csvexport::mail {

// The file image of the first 100 definitions, or kWriteMailDataDoesNotFit
// (in `result`) when there are fewer or a text does not fit its field.
struct EncodedMailData {
  int result = kWriteMailDataOk;
  std::string bytes;
};
EncodedMailData encode_mail_data(bool execute_mail, const CMailDataArray& array);

// The definitions of a file image, numbered by their index entry. On a
// failure `definitions` holds those read before it.
struct DecodedMailData {
  int result = kReadMailDataOk;
  bool execute_mail = false;
  std::vector<CMailData> definitions;
  std::string version;  // the version text found (kReadMailDataVersionText)
};
DecodedMailData decode_mail_data(std::string_view bytes);

}  // namespace csvexport::mail
