// The copy list of the memory-card list commands: one CIcFileCopy per base
// name, with one CIcExtInfo per extension (one file per extension), held by
// value in an IcCopyList. The commands read an entry as a copy and write the
// changed copy back to its place; entries and their copies are independent.
#pragma once

#include <string>
#include <vector>

#include "plcextlib/export.h"

// What a command writes back into an entry (GetStatus / SetStatus).
inline constexpr unsigned char kIcStatusDone = 0;          // every extension handled
inline constexpr unsigned char kIcStatusNotCopied = 1;     // skipped, or the call ended first
inline constexpr unsigned char kIcStatusFailed = 2;        // failed: the call returns the code
inline constexpr unsigned char kIcStatusAccessDenied = 3;  // the target cannot be replaced
// On input: show the entry with its first extension in the progress text.
inline constexpr unsigned char kIcStatusShowExtension = 16;

// The size that marks a file absent on the source side; sizes below it are
// skipped by the commands.
inline constexpr int kIcFileAbsent = -1;

class PLCEXTLIB_CXX_API CIcExtInfo {
 public:
  CIcExtInfo();
  // `ext_name` without the point; `file_size` in bytes, or kIcFileAbsent.
  CIcExtInfo(const char* ext_name, int file_size);
  CIcExtInfo(const CIcExtInfo& other);
  CIcExtInfo& operator=(const CIcExtInfo& other);
  ~CIcExtInfo();

  const char* GetExtName() const;
  int GetFileSize() const;

 private:
  std::string ext_name_;
  int file_size_ = 0;
};

class PLCEXTLIB_CXX_API CIcFileCopy {
 public:
  CIcFileCopy();
  // `file_name`: the card file's base name (before the point); `temp_name`:
  // the PC file's path without its extension.
  CIcFileCopy(const char* file_name, const char* temp_name, unsigned char status = 0);
  CIcFileCopy(const CIcFileCopy& other);
  CIcFileCopy& operator=(const CIcFileCopy& other);
  ~CIcFileCopy();

  // How a caller fills an entry: its extensions in order.
  void AddExtInfo(const CIcExtInfo& info);

  const char* GetFileName() const;
  const char* GetTempName() const;
  int GetExtInfoSize() const;
  // Extension j (from 0); outside 0 .. GetExtInfoSize() - 1 an empty one
  // whose size (below kIcFileAbsent) the commands skip.
  CIcExtInfo GetExtInfo(int j) const;
  unsigned char GetStatus() const;
  void SetStatus(unsigned char status);

 private:
  std::string file_name_;
  std::string temp_name_;
  std::vector<CIcExtInfo> ext_infos_;
  unsigned char status_ = 0;
};

// The caller's list: entries by value, indexed from 0.
class PLCEXTLIB_CXX_API IcCopyList {
 public:
  IcCopyList();
  IcCopyList(const IcCopyList& other);
  IcCopyList& operator=(const IcCopyList& other);
  ~IcCopyList();

  int GetSize() const;
  // A copy of entry i (an empty entry outside the list).
  CIcFileCopy GetAt(int i) const;
  // Puts a copy of `entry` at i, growing the list with empty entries when i
  // lies beyond its end; a negative i is ignored.
  void SetAtGrow(int i, const CIcFileCopy& entry);
  // Appends a copy of `entry`; its index.
  int Add(const CIcFileCopy& entry);

 private:
  std::vector<CIcFileCopy> entries_;
};
