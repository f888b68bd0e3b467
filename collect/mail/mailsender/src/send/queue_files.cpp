/*
 * Lists, reads and moves the send-mail files of the queue. QueuedFiles gathers the folder's .msd
 * regular files in name order; ReadSendMailFile reads one whole under the size cap, decodes it and
 * adds a SHA-256 hex digest of its raw bytes. MoveToFreeName tries a list of names in turn, each
 * through MoveWithoutReplacing, whose link-then-remove never overwrites a file.
 * RemoveDeadWritersFiles hands the sweep of "Send" temporary files to the pending-file code.
 */
#include "send/queue_files.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/text.h"

namespace mailsender {
namespace {

namespace fs = std::filesystem;

constexpr int kSerialsMax = 999;

// "Send<14 digits><3 digits>": the stem of a queued mail's name.
bool queue_stem(const std::string& stem) {
  // 21 characters: "Send", a 14-digit stamp, then a 3-digit serial; every one of the last 17 must
  // be a digit.
  if (stem.size() != 4 + 14 + 3 || stem.rfind("Send", 0) != 0) return false;
  return std::all_of(stem.begin() + 4, stem.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::vector<fs::path> QueuedFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // The extension is compared without regard to case, so ".MSD" counts too; an entry whose type
    // cannot be read is left out.
    if (platform::iequals(it->path().extension().string(), ".msd") && it->is_regular_file(ec)) {
      files.push_back(it->path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

platform::Result<QueuedMail> ReadSendMailFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return platform::make_error("cannot be opened");
  const std::streamoff size = in.tellg();
  if (size < 0) return platform::make_error("cannot be read");
  // Checked before the buffer is allocated, so an oversized file is refused without being read.
  if (static_cast<std::uintmax_t>(size) > mailfiles::kSendMailFileMax) {
    return platform::make_error("the file is " + std::to_string(size) + " bytes, more than the " +
                                std::to_string(mailfiles::kSendMailFileMax) + " a send-mail file may hold");
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), size)) return platform::make_error("cannot be read");
  auto mail = mailfiles::decode_send_mail_file(bytes);
  if (!mail) return mail.error();
  QueuedMail queued{std::move(*mail), {}};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  // Each byte becomes two lowercase hex digits: 32 SHA-256 bytes give 64 characters.
  for (unsigned int i = 0; i < length; ++i) {
    queued.digest += kHex[digest[i] >> 4];
    queued.digest += kHex[digest[i] & 0xF];
  }
  return queued;
}

bool MoveWithoutReplacing(const fs::path& file, const fs::path& target) {
  std::error_code ec;
  // A hard link takes the name only when it is free; then the old name
  // goes. A crash in between leaves the file under both names, never none.
  fs::create_hard_link(file, target, ec);
  // An existing target makes the link fail, so a taken name gives false and the file stays where
  // it was.
  if (ec) return false;
  fs::remove(file, ec);
  return true;
}

platform::Result<fs::path> MoveToFreeName(const fs::path& file, const fs::path& folder) {
  const std::string stem = file.stem().string();
  const std::string extension = file.extension().string();
  std::vector<std::string> names = {file.filename().string()};
  if (queue_stem(stem)) {
    for (int serial = 1; serial <= kSerialsMax; ++serial) {
      char digits[8];
      std::snprintf(digits, sizeof digits, "%03d", serial);
      // The first 18 characters keep "Send" and the stamp, and only the serial changes: if
      // "Send…007.msd" is taken, "Send…001.msd" is tried first, then 002 and so on.
      names.push_back(stem.substr(0, 18) + digits + extension);
    }
  }
  // Any stem, queue-shaped or not, then tries "stem-2" through "stem-999".
  for (int n = 2; n <= kSerialsMax; ++n) names.push_back(stem + "-" + std::to_string(n) + extension);
  for (const std::string& name : names) {
    if (MoveWithoutReplacing(file, folder / name)) return folder / name;
  }
  return platform::make_error("no free name for " + file.filename().string() + " in " + folder.string());
}

int RemoveDeadWritersFiles(const fs::path& folder) {
  return platform::atomic_file::PendingFile::remove_left_by_dead_writers(folder, "Send");
}

}  // namespace mailsender
