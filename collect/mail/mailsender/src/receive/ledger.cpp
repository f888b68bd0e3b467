/*
 * Keeps the ledger of handled mails as a text file with one line per key, and converts between
 * that file and an ordered map. ParseLedger splits the bytes into lines and parse_line checks each
 * one; FormatLedger writes the map back in key order with CR LF. Ledger::load and Ledger::save
 * move the whole map through platform::atomic_file. record, erase, find and prune act only on the
 * map in memory, so their changes reach the file only at the next save. HashKey builds the
 * "sha256:" keys, which prune ages by time rather than by the server's list.
 */
#include "receive/ledger.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/atomic_file.h"
#include "platform/folders.h"

namespace mailsender {
namespace {

// A key or base name longer than this makes its line damaged; a HashKey key is 7 + 64 = 71 bytes,
// so it fits.
constexpr std::size_t kKeyMax = 128;

// Returns the text up to the first blank and leaves `line` holding what follows it; with no blank
// the whole line is the word and `line` becomes empty. Two blanks in a row yield an empty word.
std::string_view next_word(std::string_view& line) {
  const std::size_t blank = line.find(' ');
  const std::string_view word = line.substr(0, blank);
  line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
  return word;
}

// One line of the file as its key and entry; nullopt when it breaks the
// form.
std::optional<std::pair<std::string, LedgerEntry>> parse_line(std::string_view line) {
  const std::string_view kind = next_word(line);
  const std::string_view seconds = next_word(line);
  const std::string_view base = next_word(line);
  // The key is everything after the third word, so a key holding a blank fails ValidLedgerKey and
  // the line counts as damaged.
  const std::string_view key = line;
  // At most 18 digits stay below the int64 maximum of about 9.2e18, so std::stoll below can
  // neither overflow nor throw. "-" passes ValidLedgerKey and stands for no pending base.
  if ((kind != "A" && kind != "R") || seconds.empty() || seconds.size() > 18 || base.empty() ||
      !ValidLedgerKey(key) || !ValidLedgerKey(base)) {
    return std::nullopt;
  }
  if (!std::all_of(seconds.begin(), seconds.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  LedgerEntry entry;
  entry.accepted = kind == "A";
  entry.recorded = std::stoll(std::string(seconds));
  if (base != "-") entry.pending = std::string(base);
  return std::pair{std::string(key), entry};
}

}  // namespace

std::string HashKey(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  std::string key = kHashKeyPrefix;
  char hex[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", digest[i]);
    key += hex;
  }
  return key;
}

// Only bytes 0x21 to 0x7E pass. Bytes from 0x80 up fail whether char is signed (they are negative)
// or unsigned (they are not below 0x7F).
bool ValidLedgerKey(std::string_view key) {
  if (key.empty() || key.size() > kKeyMax) return false;
  return std::all_of(key.begin(), key.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

// A final line without LF is still read. A later line with the same key overwrites the earlier
// one, so a duplicate is not counted as damaged.
LedgerEntries ParseLedger(std::string_view bytes, std::size_t* damaged) {
  LedgerEntries entries;
  std::size_t broken = 0;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (auto entry = parse_line(line)) {
      entries[std::move(entry->first)] = entry->second;
    } else {
      ++broken;
    }
  }
  if (damaged != nullptr) *damaged = broken;
  return entries;
}

// An empty pending is written as "-", the form parse_line reads back as empty, so a save followed
// by a load gives the same map.
std::string FormatLedger(const LedgerEntries& entries) {
  std::string out;
  for (const auto& [key, entry] : entries) {
    out += std::string(entry.accepted ? "A " : "R ") + std::to_string(entry.recorded) + " " +
           (entry.pending.empty() ? "-" : entry.pending) + " " + key + "\r\n";
  }
  return out;
}

// On a read error the old entries and count stay as they were. A missing file yields an empty
// optional and so an empty ledger.
platform::Status Ledger::load() {
  auto read = platform::atomic_file::read(file_);
  if (!read) return read.error();
  damaged_ = 0;
  entries_ = read->has_value() ? ParseLedger(**read, &damaged_) : LedgerEntries();
  return {};
}

platform::Status Ledger::save() const {
  // A new ledger is owner-only; a rewritten one keeps its mode.
  if (auto created = platform::create_private_file(file_); !created) return created;
  return platform::atomic_file::replace(file_, FormatLedger(entries_));
}

// The pointer stays valid until that key is erased or prune removes it.
const LedgerEntry* Ledger::find(const std::string& key) const {
  const auto found = entries_.find(key);
  return found == entries_.end() ? nullptr : &found->second;
}

// days below kLedgerMinimumDays are raised to it; for example days = 3 gives 7 × 86400 = 604800
// seconds. With server_keys null, no UIDL key is removed. Returns whether anything was erased, so
// the caller knows whether a save is needed.
bool Ledger::prune(const std::set<std::string>* server_keys, int days, std::int64_t now) {
  const std::int64_t keep = static_cast<std::int64_t>(std::max(days, kLedgerMinimumDays)) * 24 * 60 * 60;
  bool changed = false;
  for (auto it = entries_.begin(); it != entries_.end();) {
    const bool hashed = it->first.starts_with(kHashKeyPrefix);
    const bool gone = hashed ? now - it->second.recorded > keep
                             : server_keys != nullptr && server_keys->count(it->first) == 0;
    if (gone && it->second.pending.empty()) {
      it = entries_.erase(it);
      changed = true;
    } else {
      ++it;
    }
  }
  return changed;
}

}  // namespace mailsender
