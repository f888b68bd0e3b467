/*
 * Keeps, for each file, its name, a temp path, a status byte and a list of extension entries (name
 * and size), and keeps such file entries in an index-addressed list. All three types hold their
 * data by value, so a getter that returns an entry hands back a copy, and changes reach the list
 * only through SetAtGrow or Add. Reads outside the stored range return made-up defaults instead of
 * failing.
 */
#include "plcextlib/ic_file_copy.h"

#include <cstddef>

namespace {

// An extension the commands pass over: below the absent-file size.
constexpr int kSkippedSize = kIcFileAbsent - 1;

// Turns a null pointer into an empty string, since building a std::string from null is undefined.
std::string text_or_empty(const char* text) { return text == nullptr ? std::string() : text; }

}  // namespace

CIcExtInfo::CIcExtInfo() = default;
CIcExtInfo::CIcExtInfo(const char* ext_name, int file_size)
    : ext_name_(text_or_empty(ext_name)), file_size_(file_size) {}
CIcExtInfo::CIcExtInfo(const CIcExtInfo& other) = default;
CIcExtInfo& CIcExtInfo::operator=(const CIcExtInfo& other) = default;
CIcExtInfo::~CIcExtInfo() = default;

const char* CIcExtInfo::GetExtName() const { return ext_name_.c_str(); }
int CIcExtInfo::GetFileSize() const { return file_size_; }

CIcFileCopy::CIcFileCopy() = default;
CIcFileCopy::CIcFileCopy(const char* file_name, const char* temp_name, unsigned char status)
    : file_name_(text_or_empty(file_name)), temp_name_(text_or_empty(temp_name)), status_(status) {}
CIcFileCopy::CIcFileCopy(const CIcFileCopy& other) = default;
CIcFileCopy& CIcFileCopy::operator=(const CIcFileCopy& other) = default;
CIcFileCopy::~CIcFileCopy() = default;

void CIcFileCopy::AddExtInfo(const CIcExtInfo& info) { ext_infos_.push_back(info); }

const char* CIcFileCopy::GetFileName() const { return file_name_.c_str(); }
const char* CIcFileCopy::GetTempName() const { return temp_name_.c_str(); }
int CIcFileCopy::GetExtInfoSize() const { return static_cast<int>(ext_infos_.size()); }

CIcExtInfo CIcFileCopy::GetExtInfo(int j) const {
  // Negative or too-large indexes, such as 2 on an entry with two extensions, give an empty name
  // and kSkippedSize.
  if (j < 0 || static_cast<std::size_t>(j) >= ext_infos_.size()) return CIcExtInfo("", kSkippedSize);
  return ext_infos_[static_cast<std::size_t>(j)];
}

unsigned char CIcFileCopy::GetStatus() const { return status_; }
void CIcFileCopy::SetStatus(unsigned char status) { status_ = status; }

IcCopyList::IcCopyList() = default;
IcCopyList::IcCopyList(const IcCopyList& other) = default;
IcCopyList& IcCopyList::operator=(const IcCopyList& other) = default;
IcCopyList::~IcCopyList() = default;

int IcCopyList::GetSize() const { return static_cast<int>(entries_.size()); }

CIcFileCopy IcCopyList::GetAt(int i) const {
  // Any index outside the list gives a default entry with empty names and no extensions.
  if (i < 0 || static_cast<std::size_t>(i) >= entries_.size()) return CIcFileCopy();
  return entries_[static_cast<std::size_t>(i)];
}

void IcCopyList::SetAtGrow(int i, const CIcFileCopy& entry) {
  if (i < 0) return;
  const auto index = static_cast<std::size_t>(i);
  // Setting index 3 on a one-entry list resizes it to four, filling indexes 1 and 2 with default
  // entries.
  if (index >= entries_.size()) entries_.resize(index + 1);
  entries_[index] = entry;
}

int IcCopyList::Add(const CIcFileCopy& entry) {
  entries_.push_back(entry);
  // The new entry's index is the size after the push minus one.
  return static_cast<int>(entries_.size()) - 1;
}
