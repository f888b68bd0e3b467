/*
 * Turns mail definitions into the bytes of the mail data file and back again. The image is a
 * MailDataHeader, then an index table with one MailDataIndexEntry per definition, then one data
 * block per definition; each entry holds its block's offset from the start of the file.
 * BlockWriter appends little-endian 16-bit words, counted texts and zero-padded fixed texts.
 * BlockReader reads the same fields in the same order and fails once any field would run past the
 * end. fits must accept every definition before encoding, because the writer relies on it for
 * lengths.
 */
#include "mail_data_codec.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "mail_data_layout.h"

namespace csvexport::mail {
namespace {

// Appends the fields of a data block in file order.
class BlockWriter {
 public:
  explicit BlockWriter(std::string& out) : out_(out) {}

  // Low byte first: 0x1234 becomes the bytes 0x34 then 0x12.
  void u16(std::uint16_t value) {
    out_.push_back(static_cast<char>(value & 0xFF));
    out_.push_back(static_cast<char>(value >> 8));
  }
  void i16(std::int16_t value) { u16(static_cast<std::uint16_t>(value)); }
  void flag(bool on) { u16(on ? 1 : 0); }
  // A 16-bit length and then the bytes, with no terminator; an empty text is just the two zero
  // bytes of its length.
  void counted(const std::string& text) {
    u16(static_cast<std::uint16_t>(text.size()));  // checked to fit before
    out_ += text;
  }
  // The text, then NULs up to width. A text exactly width long gets no NUL, which
  // BlockReader::fixed allows for.
  void fixed(const std::string& text, std::size_t width) {
    out_ += text;
    out_.append(width - text.size(), '\0');  // checked to fit before
  }
  void zeros(std::size_t count) { out_.append(count, '\0'); }

 private:
  std::string& out_;
};

// Reads the fields of a data block; every read must find its bytes inside
// the file, else the reader fails and stays failed.
class BlockReader {
 public:
  // ok_ starts false when the block offset lies past the end, so every later read fails. This also
  // keeps at_ no greater than the size, which the subtraction in take relies on.
  BlockReader(std::string_view bytes, std::size_t at) : bytes_(bytes), at_(at) {
    ok_ = at <= bytes.size();
  }
  bool ok() const { return ok_; }

  std::uint16_t u16() {
    const auto b = take(2);
    if (!b) return 0;
    return static_cast<std::uint16_t>(static_cast<unsigned char>((*b)[0]) |
                                      (static_cast<unsigned char>((*b)[1]) << 8));
  }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  bool flag() { return u16() == 1; }  // only exactly 1 is on
  // A length that runs past the end fails the reader and gives an empty text.
  std::string counted() {
    const std::uint16_t size = u16();
    const auto b = take(size);
    return b ? std::string(*b) : std::string();
  }
  std::string fixed(std::size_t width) {
    const auto b = take(width);
    if (!b) return {};
    // All width bytes are taken and the text before the first NUL is kept. With no NUL, find gives
    // npos and min keeps all width bytes.
    return std::string(b->substr(0, std::min(width, b->find('\0'))));
  }

 private:
  std::optional<std::string_view> take(std::size_t count) {
    // Written as size minus at_, not at_ plus count, so a large count cannot wrap around. at_
    // never passes the size.
    if (!ok_ || bytes_.size() - at_ < count) {
      ok_ = false;
      return std::nullopt;
    }
    const std::string_view piece = bytes_.substr(at_, count);
    at_ += count;
    return piece;
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
  bool ok_ = false;
};

// Covers the fields write_block writes as counted or fixed. Each counted text may have at most
// kMailCountedTextMax bytes, and the sheet name and cells at most their field widths; otherwise
// the length word or fixed's padding count would be wrong.
bool fits(const CMailData& d) {
  for (const std::string& text : {d.GetComment(), d.GetSubject(), d.GetAddress(0), d.GetAddress(1),
                                  d.GetAddress(2), d.GetMessageText(), d.GetAttachFileName()}) {
    if (text.size() > kMailCountedTextMax) return false;
  }
  return d.GetSheetName().size() <= kMailSheetNameBytes &&
         d.GetCell(0).size() <= kMailCellBytes && d.GetCell(1).size() <= kMailCellBytes;
}

// The field order must match read_block exactly. The trailing reserved bytes are written as zeros.
void write_block(const CMailData& d, std::string& out) {
  BlockWriter w(out);
  w.counted(d.GetComment());
  w.counted(d.GetSubject());
  w.counted(d.GetAddress(0));
  w.counted(d.GetAddress(1));
  w.counted(d.GetAddress(2));
  w.counted(d.GetMessageText());
  w.flag(d.GetCellData());
  w.fixed(d.GetSheetName(), kMailSheetNameBytes);
  w.fixed(d.GetCell(0), kMailCellBytes);
  w.fixed(d.GetCell(1), kMailCellBytes);
  w.flag(d.GetAttachBook(0));
  w.flag(d.GetAttachBook(1));
  w.flag(d.GetAttachFile());
  w.counted(d.GetAttachFileName());
  w.flag(d.GetCompress());
  w.flag(d.GetInformRelay());
  const CMailData::RelayDevice relay = d.GetRelayDevice();
  w.i16(relay.node);
  w.i16(relay.kind);
  w.i16(relay.number);
  w.flag(d.GetInformEvent());
  w.i16(d.GetEventNo());
  w.zeros(kMailDataReservedBytes);
}

// The fields of one data block into `d`; false when the file ends first.
bool read_block(std::string_view bytes, std::size_t at, CMailData& d) {
  BlockReader r(bytes, at);
  d.SetComment(r.counted());
  d.SetSubject(r.counted());
  d.SetAddress(0, r.counted());
  d.SetAddress(1, r.counted());
  d.SetAddress(2, r.counted());
  d.SetMessageText(r.counted());
  d.SetCellData(r.flag());
  d.SetSheetName(r.fixed(kMailSheetNameBytes));
  std::string start = r.fixed(kMailCellBytes);
  std::string end = r.fixed(kMailCellBytes);
  d.SetCellArea(std::move(start), std::move(end));
  d.SetAttachBook(0, r.flag());
  d.SetAttachBook(1, r.flag());
  const bool attach = r.flag();
  d.SetAttachFile(attach, r.counted());
  d.SetCompress(r.flag());
  d.SetInformRelay(r.flag());
  const std::int16_t node = r.i16();
  const std::int16_t kind = r.i16();
  const std::int16_t number = r.i16();
  d.SetRelayDevice(node, kind, number);
  d.SetInformEvent(r.flag());
  d.SetEventNo(r.i16());
  // The reserved bytes are not looked at, but they belong to the block.
  for (std::size_t i = 0; i < kMailDataReservedBytes / 2; ++i) r.u16();
  return r.ok();
}

// Copies a whole record out of the bytes, so the record need not be aligned in the buffer. Callers
// check that sizeof(Record) bytes lie at the offset.
template <typename Record>
Record record_at(std::string_view bytes, std::size_t at) {
  Record record;
  std::memcpy(&record, bytes.data() + at, sizeof record);
  return record;
}

}  // namespace

EncodedMailData encode_mail_data(bool execute_mail, const CMailDataArray& array) {
  EncodedMailData encoded;
  // Fewer than kMailDefinitionCount definitions fails, and any beyond that count are not written.
  // Every copy passes fits before a byte is produced, so a failure gives no bytes.
  if (array.GetSize() < kMailDefinitionCount) {
    encoded.result = kWriteMailDataDoesNotFit;
    return encoded;
  }
  std::vector<CMailData> definitions;
  definitions.reserve(kMailDefinitionCount);
  for (int i = 0; i < kMailDefinitionCount; ++i) {
    definitions.push_back(array.GetAt(i));
    if (!fits(definitions.back())) {
      encoded.result = kWriteMailDataDoesNotFit;
      return encoded;
    }
  }

  MailDataHeader header{};
  std::memcpy(header.magic, kMailDataMagic, sizeof header.magic);
  std::memcpy(header.version_text, kMailDataVersionText, sizeof kMailDataVersionText);
  header.version_word = kMailDataVersionWord;
  // The index table starts right after the header.
  header.table_offset = sizeof(MailDataHeader);
  header.count = kMailDefinitionCount;
  header.execute_mail = execute_mail ? 1 : 0;

  std::string blocks;
  std::vector<MailDataIndexEntry> table(kMailDefinitionCount);
  const std::size_t first_block = sizeof(MailDataHeader) + sizeof(MailDataIndexEntry) * table.size();
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    const CMailData& d = definitions[i];
    MailDataIndexEntry& entry = table[i];
    entry = MailDataIndexEntry{};
    entry.execute = d.GetExecute() ? 1 : 0;
    entry.trigger_kind = d.GetTriggerKind();
    entry.trigger_no = d.GetTriggerNo();
    // The offset is taken before write_block appends, so it points at this block's first byte.
    // Entry 0 gets first_block; entry 1 gets first_block plus the size of block 0.
    entry.data_offset = static_cast<std::uint32_t>(first_block + blocks.size());
    write_block(d, blocks);
  }

  encoded.bytes.reserve(first_block + blocks.size());
  encoded.bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
  encoded.bytes.append(reinterpret_cast<const char*>(table.data()),
                       sizeof(MailDataIndexEntry) * table.size());
  encoded.bytes += blocks;
  return encoded;
}

DecodedMailData decode_mail_data(std::string_view bytes) {
  DecodedMailData decoded;
  // Checked before record_at copies the header.
  if (bytes.size() < sizeof(MailDataHeader)) {
    decoded.result = kReadMailDataTruncated;
    return decoded;
  }
  const auto header = record_at<MailDataHeader>(bytes, 0);
  if (std::memcmp(header.magic, kMailDataMagic, sizeof header.magic) != 0) {
    decoded.result = kReadMailDataNotPlc;
    return decoded;
  }
  // The version text and the zero byte after it: the text before the
  // first NUL of those five bytes.
  const std::string_view version_field(bytes.data() + offsetof(MailDataHeader, version_text), 5);
  const std::string_view version = version_field.substr(0, version_field.find('\0'));
  if (version != kMailDataVersionText) {
    decoded.result = kReadMailDataVersionText;
    decoded.version = std::string(version);
    return decoded;
  }
  // A newer version word is refused; equal or older ones are read with this layout.
  if (header.version_word > kMailDataVersionWord) {
    decoded.result = kReadMailDataVersionWord;
    return decoded;
  }
  // The file holds the 100 definitions; a larger count is damage, and
  // would let every index entry hand out the same block of large texts
  // again and again.
  if (header.count > kMailDefinitionCount) {
    decoded.result = kReadMailDataTruncated;
    return decoded;
  }
  decoded.execute_mail = header.execute_mail == 1;

  for (std::size_t i = 0; i < header.count; ++i) {
    // table_offset comes from the file, so each entry is checked to lie whole inside the bytes
    // before it is copied.
    const std::size_t at = std::size_t{header.table_offset} + sizeof(MailDataIndexEntry) * i;
    if (at > bytes.size() || bytes.size() - at < sizeof(MailDataIndexEntry)) {
      decoded.result = kReadMailDataTruncated;
      return decoded;
    }
    const auto entry = record_at<MailDataIndexEntry>(bytes, at);
    CMailData d;
    // Definitions are numbered from 1 by table position; the number itself is not stored in the
    // file.
    d.SetNumber(static_cast<std::int16_t>(i + 1));
    d.SetExecute(entry.execute != 0);
    d.SetTriggerKind(entry.trigger_kind);
    d.SetTriggerNo(entry.trigger_no);
    // The block offset comes from the file and is checked only by BlockReader, so a block past the
    // end ends the decode as truncated.
    if (!read_block(bytes, entry.data_offset, d)) {
      decoded.result = kReadMailDataTruncated;
      return decoded;
    }
    decoded.definitions.push_back(std::move(d));
  }
  return decoded;
}

}  // namespace csvexport::mail
