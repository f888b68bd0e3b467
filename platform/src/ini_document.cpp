/*
 * Keeps an INI file as a list of lines, each with its own line ending, so that render gives back
 * the bytes read apart from the lines that were edited. Nothing is parsed ahead of time: each
 * query runs parse_line over the stored text. Section and key names match through names_equal.
 * Reads and set_value use only the first matching section and key, while delete_key and
 * delete_section remove every match. New lines take the line ending of the first line read, and
 * edits leave blank and comment lines ahead of the next header in place.
 */
#include "ini_document.h"

#include <algorithm>

#include "platform/text.h"

namespace platform::ini {
namespace {

// other is any non-blank line that is not a comment or header and holds no '='; section_lines
// keeps these lines.
enum class Kind { blank, comment, header, key, other };

struct Parsed {
  Kind kind = Kind::blank;
  std::string_view name;   // section or key name, blanks dropped
  std::string_view value;  // key lines: the value as stored, blanks dropped
};

// The cast makes bytes 0x80 and above reach is_cp932_lead_byte as positive values instead of
// negative chars.
unsigned char byte_at(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]);
}

// Position of `c` in `text`, skipping the second byte of two-byte
// characters; npos when absent.
std::size_t find_single_byte(std::string_view text, char c, std::size_t from = 0) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == c) return i;
    // Skipping the byte after a lead byte means a trailing byte that equals `c` is never matched;
    // a lead byte at the very end has nothing to skip.
    if (is_cp932_lead_byte(byte_at(text, i)) && i + 1 < text.size()) ++i;
  }
  return std::string_view::npos;
}

std::string_view header_name(std::string_view trimmed) {
  // A closing bracket as a whole character first; a file in another
  // multi-byte encoding can hide it behind what looks like a lead byte, so
  // the last bracket of the line is the fallback.
  std::size_t close = find_single_byte(trimmed, ']', 1);
  if (close == std::string_view::npos) close = trimmed.rfind(']');
  // Without a closing bracket the rest of the line is the name, so "[Main" gives "Main"; "[ Main ]
  // ;x" gives "Main", dropping what follows the bracket.
  if (close == std::string_view::npos || close == 0) return trim(trimmed.substr(1));
  return trim(trimmed.substr(1, close - 1));
}

Parsed parse_line(std::string_view text) {
  const std::string_view t = trim(text);
  if (t.empty()) return {};
  // The checks run in this order, so a line starting with ';' or '[' is never a key even when it
  // holds '='.
  if (t.front() == ';') return {Kind::comment, {}, {}};
  if (t.front() == '[') return {Kind::header, header_name(t), {}};
  const std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return {Kind::other, t, {}};
  // The split is at the first '=', so "a=b=c" gives the name "a" and the value "b=c".
  return {Kind::key, trim(t.substr(0, eq)), trim(t.substr(eq + 1))};
}

// The names in their order, each once (its first spelling).
std::vector<std::string> once_each(const std::vector<std::string>& names) {
  std::vector<std::string> once;
  for (const std::string& name : names) {
    // A linear scan per name, so the cost grows with the square of the count; with "Port" then
    // "PORT" only "Port" is kept.
    const bool seen =
        std::any_of(once.begin(), once.end(), [&](const std::string& n) { return names_equal(n, name); });
    if (!seen) once.push_back(name);
  }
  return once;
}

bool has_line_break_or_nul(std::string_view text) {
  // The explicit length 3 puts the NUL into the set; a view built from the literal alone would end
  // at that NUL.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

bool names_equal(std::string_view a, std::string_view b) { return iequals_cp932(a, b); }

std::string_view unquote(std::string_view raw_value) {
  std::string_view v = trim(raw_value);
  // Only a matching pair is stripped: 'x' gives x, while "x' and a lone quote of size 1 stay as
  // they are.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return v;
}

Status check_section_name(std::string_view section) {
  const std::string_view name = trim(section);
  if (name.empty()) return make_error("empty section name");
  // A ']' inside the name would end the header early when read back; it is searched for as a whole
  // character, so a trail byte with that value is allowed.
  if (has_line_break_or_nul(name) || find_single_byte(name, ']') != std::string_view::npos) {
    return make_error("section name holds a line break or ']': " + std::string(name));
  }
  return {};
}

Status check_key_name(std::string_view key) {
  const std::string_view name = trim(key);
  if (name.empty()) return make_error("empty key name");
  // An '=' would move the split point, and a leading '[' or ';' would make the stored line read as
  // a header or a comment.
  if (has_line_break_or_nul(name) || name.find('=') != std::string_view::npos ||
      name.front() == '[' || name.front() == ';') {
    return make_error("key name cannot be stored as given: " + std::string(name));
  }
  return {};
}

Status check_value(std::string_view value) {
  if (has_line_break_or_nul(value)) return make_error("value holds a line break");
  return {};
}

Document::Document(std::string_view bytes) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // The mark is remembered so that render writes it back.
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    byte_order_mark_ = true;
    bytes.remove_prefix(kByteOrderMark.size());
  }
  bool eol_known = false;
  while (!bytes.empty()) {
    // A line ends in CR LF, LF or a CR alone, as files written elsewhere
    // end theirs.
    const std::size_t end = bytes.find_first_of("\r\n");
    Line line;
    if (end == std::string_view::npos) {
      line.text = std::string(bytes);
      bytes = {};
    } else {
      line.text = std::string(bytes.substr(0, end));
      // A CR at the very end of the input, or one not followed by LF, is a line ending of its own;
      // "a\r\nb" gives "a" with "\r\n", then "b" with an empty ending.
      const bool crlf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
      line.eol = crlf ? "\r\n" : std::string(1, bytes[end]);
      bytes.remove_prefix(end + line.eol.size());
      // Only the first ending found is kept in eol_; if the input has no ending at all, eol_ keeps
      // its initial value.
      if (!eol_known) {
        eol_ = line.eol;
        eol_known = true;
      }
    }
    lines_.push_back(std::move(line));
  }
}

std::string Document::render() const {
  std::string out = byte_order_mark_ ? "\xEF\xBB\xBF" : "";
  for (const Line& line : lines_) {
    out += line.text;
    out += line.eol;
  }
  return out;
}

std::size_t Document::section_end(std::size_t header) const {
  for (std::size_t i = header + 1; i < lines_.size(); ++i) {
    // A section runs to the next header line or to the end of the file, so two sections of the
    // same name each get their own range.
    if (parse_line(lines_[i].text).kind == Kind::header) return i;
  }
  return lines_.size();
}

std::vector<Document::Range> Document::all_sections(std::string_view section) const {
  const std::string_view wanted = trim(section);
  std::vector<Range> found;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Parsed p = parse_line(lines_[i].text);
    if (p.kind == Kind::header && names_equal(p.name, wanted)) found.push_back({i, section_end(i)});
  }
  return found;
}

std::optional<Document::Range> Document::find_section(std::string_view section) const {
  const std::string_view wanted = trim(section);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Parsed p = parse_line(lines_[i].text);
    if (p.kind == Kind::header && names_equal(p.name, wanted)) return Range{i, section_end(i)};
  }
  return std::nullopt;
}

std::optional<std::size_t> Document::find_key(const Range& range, std::string_view key) const {
  const std::string_view wanted = trim(key);
  // Only the first matching key of the range is found, so a later duplicate is invisible to reads
  // and set_value.
  for (std::size_t i = range.header + 1; i < range.end; ++i) {
    const Parsed p = parse_line(lines_[i].text);
    if (p.kind == Kind::key && names_equal(p.name, wanted)) return i;
  }
  return std::nullopt;
}

std::size_t Document::body_end_before_trailer(const Range& range) const {
  // In the last section every line belongs to it. Otherwise blank and comment lines just before
  // the next header stay with that header: header 2, key 3, blank 4, comment 5, header 6 gives 4.
  if (range.end == lines_.size()) return range.end;
  std::size_t i = range.end;
  while (i > range.header + 1) {
    const Kind kind = parse_line(lines_[i - 1].text).kind;
    if (kind != Kind::blank && kind != Kind::comment) break;
    --i;
  }
  return i;
}

void Document::insert_line(std::size_t at, std::string text) {
  // The last line of the file may have no ending; it is given one first, or the new line would be
  // joined onto it.
  if (at > 0 && lines_[at - 1].eol.empty()) lines_[at - 1].eol = eol_;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), eol_});
}

void Document::append_line(std::string text) {
  insert_line(lines_.size(), std::move(text));
}

std::optional<std::string_view> Document::raw_value(std::string_view section,
                                                    std::string_view key) const {
  const auto range = find_section(section);
  if (!range) return std::nullopt;
  const auto line = find_key(*range, key);
  if (!line) return std::nullopt;
  // The view points into the stored line and is valid only until the document is changed; quotes
  // are kept, and unquote removes them.
  return parse_line(lines_[*line].text).value;
}

bool Document::has_section(std::string_view section) const {
  return find_section(section).has_value();
}

std::vector<std::string> Document::section_names_as_written() const {
  std::vector<std::string> names;
  for (const Line& line : lines_) {
    const Parsed p = parse_line(line.text);
    if (p.kind == Kind::header) names.emplace_back(p.name);
  }
  return names;
}

std::vector<std::string> Document::key_names_as_written(std::string_view section) const {
  std::vector<std::string> names;
  const auto range = find_section(section);
  if (!range) return names;
  for (std::size_t i = range->header + 1; i < range->end; ++i) {
    const Parsed p = parse_line(lines_[i].text);
    if (p.kind == Kind::key) names.emplace_back(p.name);
  }
  return names;
}

std::vector<std::string> Document::section_names() const { return once_each(section_names_as_written()); }

std::vector<std::string> Document::section_lines(std::string_view section) const {
  std::vector<std::string> out;
  const auto range = find_section(section);
  if (!range) return out;
  for (std::size_t i = range->header + 1; i < range->end; ++i) {
    const Parsed p = parse_line(lines_[i].text);
    // Comment and blank lines are dropped, and key lines are rebuilt, so "a = b" comes back as
    // "a=b".
    if (p.kind == Kind::key) {
      out.push_back(std::string(p.name) + "=" + std::string(p.value));
    } else if (p.kind == Kind::other) {
      out.emplace_back(p.name);
    }
  }
  return out;
}

std::vector<std::string> Document::key_names(std::string_view section) const {
  return once_each(key_names_as_written(section));
}

bool Document::set_value(std::string_view section, std::string_view key, std::string_view value) {
  const auto range = find_section(section);
  if (!range) {
    append_line("[" + std::string(trim(section)) + "]");
    append_line(std::string(trim(key)) + "=" + std::string(value));
    return true;
  }
  // The key's spelling as written is kept. The line is rebuilt without blanks, so setting "a = b"
  // to "b" still rewrites it as "a=b" and returns true.
  if (const auto line = find_key(*range, key)) {
    std::string text = std::string(parse_line(lines_[*line].text).name) + "=" + std::string(value);
    if (text == lines_[*line].text) return false;
    lines_[*line].text = std::move(text);
    return true;
  }
  // After the last entry of the section, ahead of comments and blank lines
  // that lead into whatever follows.
  std::size_t at = range->header + 1;
  for (std::size_t i = range->header + 1; i < range->end; ++i) {
    const Kind kind = parse_line(lines_[i].text).kind;
    // The insertion point follows the last key or other line, so with header 2, key 3, blank 4,
    // the new key goes to 4, ahead of the blank.
    if (kind == Kind::key || kind == Kind::other) at = i + 1;
  }
  insert_line(at, std::string(trim(key)) + "=" + std::string(value));
  return true;
}

bool Document::delete_key(std::string_view section, std::string_view key) {
  const auto range = find_section(section);
  if (!range) return false;
  // Every line of that name goes, so that a duplicate never comes to light
  // after the key was deleted.
  bool changed = false;
  // Walking backward keeps the indices not yet visited valid as lines are erased.
  for (std::size_t i = range->end; i > range->header + 1; --i) {
    const Parsed p = parse_line(lines_[i - 1].text);
    if (p.kind == Kind::key && names_equal(p.name, trim(key))) {
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i - 1));
      changed = true;
    }
  }
  return changed;
}

bool Document::delete_section(std::string_view section) {
  const auto ranges = all_sections(section);
  // Ranges are erased from the last to the first so that the earlier ones keep their indices; each
  // header goes too, but the lines before the next header stay.
  for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
    const std::size_t end = body_end_before_trailer(*it);
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(it->header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return !ranges.empty();
}

bool Document::replace_section(std::string_view section, const std::vector<std::string>& lines) {
  // Change is judged on the whole rendering, so replacing a section by identical lines returns
  // false.
  const std::string before = render();
  const auto range = find_section(section);
  std::size_t at = 0;
  if (!range) {
    append_line("[" + std::string(trim(section)) + "]");
    at = lines_.size();
  } else {
    const std::size_t end = body_end_before_trailer(*range);
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range->header + 1),
                 lines_.begin() + static_cast<std::ptrdiff_t>(end));
    at = range->header + 1;
  }
  // The given lines are inserted as they are, with no name or value checks.
  for (const std::string& line : lines) insert_line(at++, line);
  return render() != before;
}

bool Document::ensure_section(std::string_view section) {
  if (find_section(section)) return false;
  append_line("[" + std::string(trim(section)) + "]");
  return true;
}

}  // namespace platform::ini
