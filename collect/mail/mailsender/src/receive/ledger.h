// The ledger of handled received mails, Received.keys in the receive
// folder: one line per mail the receive pass accepted or refused, by its
// key on the server (its UIDL, or the SHA-256 of its text where the server
// has no UIDL). An accepted mail's key is recorded before its file becomes
// a received-mail file and before the server is told to delete it, so a
// mail is applied at most once whatever breaks off a pass.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace mailsender {

inline constexpr const char* kLedgerName = "Received.keys";
inline constexpr const char* kHashKeyPrefix = "sha256:";
// A key without UIDL stays at least this many days.
inline constexpr int kLedgerMinimumDays = 7;

struct LedgerEntry {
  bool accepted = false;
  std::int64_t recorded = 0;  // seconds since 1970
  std::string pending;        // an accepted mail's base name while its .$$$ waits; empty after
  bool operator==(const LedgerEntry&) const = default;
};

using LedgerEntries = std::map<std::string, LedgerEntry>;

// The key of a mail without UIDL.
std::string HashKey(std::string_view text);
// Whether `key` can stand in the ledger (printable ASCII without blanks).
bool ValidLedgerKey(std::string_view key);

// The file's lines: "A|R <seconds> <base or -> <key>". Lines that break
// the form are skipped, and counted in `damaged` when given (empty lines
// are not).
LedgerEntries ParseLedger(std::string_view bytes, std::size_t* damaged = nullptr);
std::string FormatLedger(const LedgerEntries& entries);

class Ledger {
 public:
  explicit Ledger(std::filesystem::path file) : file_(std::move(file)) {}

  // Reads the file (none: an empty ledger). Lines that break the form are
  // skipped; damaged_lines() tells how many.
  platform::Status load();
  std::size_t damaged_lines() const { return damaged_; }
  const std::filesystem::path& file() const { return file_; }
  // Replaces the file whole, owner-only.
  platform::Status save() const;

  const LedgerEntries& entries() const { return entries_; }
  const LedgerEntry* find(const std::string& key) const;
  void record(const std::string& key, LedgerEntry entry) { entries_[key] = std::move(entry); }
  void erase(const std::string& key) { entries_.erase(key); }
  // Forgets what the server no longer holds: a UIDL key missing from
  // `server_keys` (when the server lists them), and a key without UIDL
  // older than `days` (at least kLedgerMinimumDays) days. Pending ones stay.
  bool prune(const std::set<std::string>* server_keys, int days, std::int64_t now);

 private:
  std::filesystem::path file_;
  LedgerEntries entries_;
  std::size_t damaged_ = 0;
};

}  // namespace mailsender
