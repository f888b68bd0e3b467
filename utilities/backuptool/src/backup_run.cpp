/*
 * Builds a backup in a work folder. make_backup packs the entries into a stored-only archive under
 * a reserved temporary name and writes one program file: the extractor's bytes, the archive and a
 * trailer. Then cut_into_parts splits a program larger than one part into numbered parts, with a
 * batch file and a shell script that join them again. Every output goes through publish, which
 * fills a pending file, sets kSetMode and only then publishes it under the final name. Failures
 * are gathered as "name: reason" strings rather than stopping the run; done is true only when none
 * were gathered, and only then is the restore message built.
 */
#include "backup_run.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "../extractor/self_extract.h"
#include "lha/archive_writer.h"
#include "platform/atomic_file.h"
#include "platform/text.h"

namespace backuptool {
namespace {

namespace fs = std::filesystem;

std::string name_with(const char* extension) { return std::string(kBaseName) + extension; }

// Zero-padded to at least three digits: 1 gives "001", 1000 gives "1000".
std::string three_digits(std::size_t k) {
  char text[24];
  std::snprintf(text, sizeof text, "%03zu", k);
  return text;
}

// Text that cannot be converted to code page 932 is kept as UTF-8.
std::string code_page(std::string_view utf8) {
  auto converted = platform::utf8_to_cp932(utf8);
  return converted ? *converted : std::string(utf8);
}

// Every file of one backup gets the same mode: the programs must run, and
// whoever may read the program may read its parts.
constexpr fs::perms kSetMode = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;

// Writes a new file `name` of `folder` from `fill` (which writes its bytes
// into the pending file); "" when it was made, else what failed.
template <typename Fill>
std::string publish(const fs::path& folder, const std::string& name, Fill fill) {
  auto pending = platform::atomic_file::PendingFile::create(folder, name);
  if (!pending) return name + ": " + pending.error().message;
  if (std::string failed = fill(*pending); !failed.empty()) return name + ": " + failed;
  std::error_code ec;
  // The mode is set before publishing, so the final name never shows the file with another mode.
  fs::permissions(pending->temporary_path(), kSetMode, ec);
  if (ec) return name + ": " + ec.message();
  auto published = pending->publish(name);
  if (!published) return name + ": " + published.error().message;
  // A false value means the name is taken; the file there is not replaced.
  if (!*published) return name + ": a file of that name is in the way";
  return "";
}

std::string publish_text(const fs::path& folder, const std::string& name, const std::string& text) {
  return publish(folder, name, [&](platform::atomic_file::PendingFile& file) {
    auto written = file.write(text);
    return written ? std::string() : written.error().message;
  });
}

// Copies the bytes [offset, offset + length) of `in` into `file` through
// one buffer of at most one part.
std::string copy_bytes(std::ifstream& in, std::uint64_t offset, std::uint64_t length,
                       platform::atomic_file::PendingFile& file, std::string& buffer) {
  // Clears the end and fail flags of an earlier copy, so one stream can be read part after part.
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  while (length > 0) {
    // Example: a length of 2.5 parts is copied as two full slices and one half slice, with the
    // buffer reused.
    const std::size_t slice = static_cast<std::size_t>(std::min<std::uint64_t>(length, kPartSize));
    buffer.resize(slice);
    // A file shorter than offset + length fails the copy.
    if (!in.read(buffer.data(), static_cast<std::streamsize>(slice))) return "cannot be read to its end";
    if (auto written = file.write(buffer); !written) return written.error().message;
    length -= slice;
  }
  return "";
}

// Removes the files an earlier run made (never a file of another name).
void remove_earlier_output(const fs::path& folder, std::vector<std::string>& failures) {
  // Besides these three, each name made of the base, a dot and exactly three digits is removed;
  // "base.1234" or "base.00a" stays.
  std::vector<std::string> names = {name_with(".exe"), name_with(".bat"), name_with(".sh")};
  std::error_code ec;
  // A folder that cannot be listed ends the scan, but the three fixed names are still tried.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string prefix = name_with(".");
    if (name.size() == prefix.size() + 3 && name.starts_with(prefix) &&
        name.find_first_not_of("0123456789", prefix.size()) == std::string::npos) {
      names.push_back(name);
    }
  }
  for (const std::string& name : names) {
    std::error_code remove_ec;
    // Removing a file that is not there is no error, so only real failures are reported.
    fs::remove(folder / name, remove_ec);
    if (remove_ec) failures.push_back(name + ": " + remove_ec.message());
  }
}

// Entries the backup cannot hold side by side: a second file of a name (in
// any case) would replace the first where they are written out.
std::vector<std::string> same_names(const std::vector<fs::path>& entries) {
  // File names, not paths, are compared with each earlier entry, ignoring case in code page 932;
  // each later duplicate is reported once, against its first earlier match.
  std::vector<std::string> clashes;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string name = entries[i].filename().string();
    for (std::size_t j = 0; j < i; ++j) {
      if (platform::iequals_cp932(entries[j].filename().string(), name)) {
        clashes.push_back(entries[i].string() + ": a file of this name is entered already (" + entries[j].string() +
                          "); a backup holds one file of a name");
        break;
      }
    }
  }
  return clashes;
}

}  // namespace

RestorePieces builtin_restore_pieces() {
  // Fifteen texts read by index in restore_message: 0 to 5 converted to code page 932, and 6 to 14
  // in English.
  return {code_page("の中の"),
          code_page(".batと"),
          code_page(".001-"),
          code_page("を転送先にコピーして"),
          code_page(".batを実行するとTAVROのデータファイルが展開されます。"),
          code_page("を転送先にコピーして実行するとTAVROのデータファイルが展開されます。"),
          "The following file is created in",
          ".bat,",
          ".001-",
          "Please copy upper file in the destinated folder.",
          "After",
          ".bat is executed, the data file of TAVRO is created.",
          "Please copy",
          "in destinated folder and execute.",
          "After that, the data file of TAVRO is created."};
}

std::size_t part_count(std::uint64_t size) {
  // 0 means the program stays whole; otherwise the count is rounded up. Exactly kPartSize bytes
  // gives 0, and one byte more gives 2.
  if (size <= kPartSize) return 0;
  return static_cast<std::size_t>((size + kPartSize - 1) / kPartSize);
}

std::string part_name(std::size_t k) { return std::string(kBaseName) + "." + three_digits(k); }

std::string restore_batch(std::size_t parts) {
  const std::string exe = name_with(".exe");
  // CRLF lines: the first part is copied to the program name, each later part is appended by copy
  // /b a+b, then the program runs. For 3 parts: copy .001, append .002, append .003, run.
  std::string text = "copy /b " + part_name(1) + " " + exe + "\r\n";
  for (std::size_t k = 2; k <= parts; ++k) text += "copy /b " + exe + "+" + part_name(k) + " " + exe + "\r\n";
  text += exe + "\r\n\r\n";
  return text;
}

std::string restore_script(std::size_t parts) {
  const std::string exe = name_with(".exe");
  // One cat of every part in order; set -e stops before the program runs if a part is missing.
  std::string text = "#!/bin/sh\n# Joins the parts into " + exe + " and runs it: the files come out here.\nset -e\ncat";
  for (std::size_t k = 1; k <= parts; ++k) text += " " + part_name(k);
  text += " > " + exe + "\nchmod +x " + exe + "\n./" + exe + "\n";
  return text;
}

std::string restore_message(bool japanese, const RestorePieces& p, const std::string& folder, std::size_t parts) {
  const std::string base = kBaseName;
  const std::string exe = folder + "/" + name_with(".exe");
  // Several parts use pieces 0 to 4 or 6 to 11, which name the script and the parts from .001 to
  // the last; a whole program uses piece 5 or 12 to 14 around its full path.
  if (parts > 1) {
    const std::string last = base + "." + three_digits(parts);
    // This system joins the parts with PCBackup.sh as the batch does
    // elsewhere; the pieces name only the batch, so a line says it.
    const std::string script = name_with(".sh");
    if (japanese) {
      return folder + p[0] + "\r\n" + base + p[1] + script + code_page("と") + base + p[2] + last + " " + p[3] +
             "\r\n" + base + p[4] + "\r\n" +
             code_page("このシステムでは、部品のフォルダで sh " + script + " を実行してください。");
    }
    return p[6] + " " + folder + "\r\n" + base + p[7] + script + "," + base + p[8] + last + " \r\n" + p[9] +
           "\r\n" + p[10] + " " + base + p[11] + "\r\n" + "On this system, run sh " + script +
           " in the folder of the parts instead.";
  }
  if (japanese) return exe + "\r\n" + p[5];
  return p[12] + " " + exe + " " + p[13] + "\r\n" + p[14];
}

BackupOutcome cut_into_parts(const fs::path& folder) {
  BackupOutcome outcome;
  const fs::path exe = folder / name_with(".exe");
  std::error_code ec;
  // When the size cannot be read, the outcome ends with parts 0 and the failure.
  const std::uint64_t size = fs::file_size(exe, ec);
  if (ec) {
    outcome.failures.push_back(name_with(".exe") + ": " + ec.message());
    return outcome;
  }
  outcome.parts = part_count(size);
  // Only a program larger than one part is cut; the .exe itself is not removed here.
  if (outcome.parts > 1) {
    for (const auto& [name, text] : {std::pair{name_with(".bat"), restore_batch(outcome.parts)},
                                     std::pair{name_with(".sh"), restore_script(outcome.parts)}}) {
      if (std::string failed = publish_text(folder, name, text); !failed.empty()) {
        outcome.failures.push_back(failed);
      }
    }
    std::ifstream in(exe, std::ios::binary);
    std::string buffer;
    for (std::size_t k = 1; k <= outcome.parts; ++k) {
      const std::uint64_t offset = (k - 1) * kPartSize;
      const std::uint64_t length = std::min<std::uint64_t>(kPartSize, size - offset);
      // Once the stream has failed, each remaining part is reported unreadable without a further
      // try.
      std::string failed = !in ? std::string("cannot be read")
                               : publish(folder, part_name(k), [&](platform::atomic_file::PendingFile& f) {
                                   return copy_bytes(in, offset, length, f, buffer);
                                 });
      // Failures from publish already start with the part name; others get it added in front.
      if (!failed.empty()) outcome.failures.push_back(failed.starts_with(part_name(k)) ? failed : part_name(k) + ": " + failed);
    }
  }
  outcome.done = outcome.failures.empty();
  return outcome;
}

BackupOutcome make_backup(const fs::path& folder, const std::vector<fs::path>& entries, const fs::path& extractor,
                          bool japanese, const RestorePieces& pieces) {
  BackupOutcome outcome;
  // Name clashes stop the run before anything is written.
  outcome.failures = same_names(entries);
  if (!outcome.failures.empty()) return outcome;
  // The archive is built under a name of this run's own, taken before it
  // is written, and goes when the run ends: a user's PCBackup.tvk stays.
  auto reserved = platform::atomic_file::PendingFile::create(folder, name_with(".tvk"));
  if (!reserved) {
    outcome.failures.push_back(name_with(".tvk") + ": " + reserved.error().message);
    return outcome;
  }
  // The archive is written to the reserved file's temporary path and never published under the
  // .tvk name.
  const fs::path archive = reserved->temporary_path();
  auto packed = lha::write_archive(archive, entries, lha::Packing::stored_only);
  if (!packed) {
    outcome.failures.push_back(name_with(".tvk") + ": " + packed.error().message);
    return outcome;
  }

  // Earlier output is removed only after packing succeeds, so a failed pack leaves the previous
  // backup in place.
  remove_earlier_output(folder, outcome.failures);
  std::ifstream program(extractor, std::ios::binary);
  std::ifstream packed_in(archive, std::ios::binary);
  std::error_code ec;
  const std::uint64_t program_size = fs::file_size(extractor, ec);
  // The archive's size is read only if the extractor's was, so ec holds the first failure.
  const std::uint64_t archive_size = ec ? 0 : fs::file_size(archive, ec);
  std::string made;
  if (ec || !program || !packed_in) {
    made = name_with(".exe") + ": the extractor " + extractor.string() + " or the archive cannot be read";
  } else {
    // Extractor bytes, archive bytes, then the trailer with archive_size: the layout archive_span
    // reads back from the last kTrailerSize bytes.
    made = publish(folder, name_with(".exe"), [&](platform::atomic_file::PendingFile& file) {
      std::string buffer;
      if (std::string failed = copy_bytes(program, 0, program_size, file, buffer); !failed.empty()) {
        return "the extractor " + failed;
      }
      if (std::string failed = copy_bytes(packed_in, 0, archive_size, file, buffer); !failed.empty()) {
        return "the archive " + failed;
      }
      char trailer[kTrailerSize];
      write_trailer(archive_size, trailer);
      auto written = file.write(std::string_view(trailer, kTrailerSize));
      return written ? std::string() : written.error().message;
    });
  }
  // The reading stream is closed before its file is removed; the temporary archive goes whether or
  // not the program was made.
  packed_in.close();
  fs::remove(archive, ec);
  if (!made.empty()) {
    outcome.failures.push_back(made);
    return outcome;
  }

  BackupOutcome cut = cut_into_parts(folder);
  outcome.parts = cut.parts;
  // Part failures are added to earlier ones, such as removals of old output, and any failure
  // withholds the restore message.
  outcome.failures.insert(outcome.failures.end(), cut.failures.begin(), cut.failures.end());
  outcome.done = outcome.failures.empty();
  if (outcome.done) outcome.message = restore_message(japanese, pieces, folder.string(), outcome.parts);
  return outcome;
}

}  // namespace backuptool
