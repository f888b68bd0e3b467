/*
 * Reads a regular file's metadata with stat in two shapes. file_stamp gives the size, the
 * owner-write bit and the modification time split into local calendar fields. file_identity gives
 * the size, the modification time to the nanosecond, the device and the inode as raw numbers. Both
 * return nullopt when stat fails or the path is not a regular file, so directories and devices are
 * never reported.
 */
#include "platform/file_stamp.h"

#include <sys/stat.h>

#include <ctime>

namespace platform {

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::tm parts{};
  const std::time_t seconds = info.st_mtime;
  // The seconds are converted in the local time zone; a time that cannot be converted yields
  // nullopt rather than a stamp with zeroed fields.
  if (localtime_r(&seconds, &parts) == nullptr) return std::nullopt;
  FileStamp stamp;
  stamp.size = static_cast<std::int64_t>(info.st_size);
  // tm_year counts from 1900 and tm_mon from 0, so tm_mon 0 becomes month 1; day_of_week keeps
  // tm_wday's 0 for Sunday.
  stamp.modified.year = parts.tm_year + 1900;
  stamp.modified.month = parts.tm_mon + 1;
  stamp.modified.day = parts.tm_mday;
  stamp.modified.hour = parts.tm_hour;
  stamp.modified.minute = parts.tm_min;
  stamp.modified.second = parts.tm_sec;
  stamp.modified.day_of_week = parts.tm_wday;
  stamp.owner_may_write = (info.st_mode & S_IWUSR) != 0;
  return stamp;
}

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  FileIdentity identity;
  identity.size = static_cast<std::int64_t>(info.st_size);
  identity.modified_seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  identity.modified_nanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  identity.device = static_cast<std::uint64_t>(info.st_dev);
  identity.inode = static_cast<std::uint64_t>(info.st_ino);
  return identity;
}

}  // namespace platform
