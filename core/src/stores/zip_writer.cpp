/*
 * Builds a zip archive in one in-memory string. Opening an entry writes its local header with zero
 * CRC and sizes; write adds stored or raw-deflated bytes while the CRC and size accumulate; ending
 * the entry patches the header. finish, which consumes the writer, appends one central record per
 * entry in the order added, then the end record, with a Zip64 end record only when the entry count
 * needs it. Opening an entry closes the one before it, and names must be unique. Offsets and sizes
 * are checked against kZip32Limit.
 */
#include "stores/zip_writer.h"

#include <algorithm>
#include <utility>

namespace tessary {
namespace {

// Record signatures, written little-endian by put32.
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;

// The 30 bytes are: 4 signature, 2 version, 2 flags, 2 method, 2 time and 2 date (14, where the
// CRC starts), then 4 CRC, 4 and 4 sizes, 2 name length and 2 extra length.
constexpr size_t kLocalHeaderSize = 30;
// Where the CRC-32 and the two sizes sit in a local header; filled in when the entry ends.
constexpr size_t kLocalCrcOffset = 14;

// Made by Unix (3) at format version 2.0, so readers take the high half of the external
// attributes as the entry's mode.
constexpr uint16_t kVersionMadeBy = (3 << 8) | 20;
// The version needed to extract, in tenths: 10 for a plain stored file, 20 for deflate or a
// folder, and 45 for Zip64 records.
constexpr uint16_t kVersionStored = 10;
constexpr uint16_t kVersionDeflatedOrFolder = 20;
constexpr uint16_t kVersionZip64 = 45;
// General purpose bit 11: the name is UTF-8.
constexpr uint16_t kFlagUtf8Name = 1 << 11;
// The DOS directory bit, placed in the low byte of the external attributes beside the Unix mode in
// the high half.
constexpr uint32_t kDosFolderAttribute = 0x10;
// The 16-bit count field of the classic end record holds at most this; from this count on, the
// Zip64 end record carries the real count.
constexpr uint16_t kMaxClassicEntries = 0xFFFF;
// Each deflate round grows the output by 256 KiB and then trims the part that was not used.
constexpr size_t kDeflateChunk = 256 * 1024;
// zlib counts its input in 32-bit units.
constexpr size_t kMaxDeflateInput = 1u << 30;

// Low byte first: 0x1234 is written as 0x34, 0x12.
void put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v & 0xFFFF));
  put16(out, static_cast<uint16_t>(v >> 16));
}

void put64(std::string& out, uint64_t v) {
  put32(out, static_cast<uint32_t>(v & 0xFFFF'FFFF));
  put32(out, static_cast<uint32_t>(v >> 32));
}

// Overwrites four bytes in place, low byte first; at + 3 must already be inside `out`.
void patch32(std::string& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Only a name with a byte of 0x80 or above gets the UTF-8 name flag.
bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

Error zip_error(ZipError code, std::string_view detail = {}) {
  return make_error(zip_message(code, detail));
}

// One switch for zlib's codes; nothing maps a failure to success.
Error deflate_failure(int code, const z_stream* stream) {
  // Each code, including an unlisted one, becomes an Io error; the default case uses zlib's
  // message when the stream has one.
  switch (code) {
    case Z_MEM_ERROR:
      return zip_error(ZipError::Io, "out of memory while compressing");
    case Z_STREAM_ERROR:
      return zip_error(ZipError::Io, "invalid compression state");
    default:
      return zip_error(ZipError::Io, stream != nullptr && stream->msg != nullptr
                                         ? stream->msg
                                         : "compression failed");
  }
}

}  // namespace

// Only the first "{}" is replaced, and a message without it ignores `detail`.
std::string zip_message(ZipError code, std::string_view detail) {
  std::string_view text = kZipMessages[static_cast<size_t>(code)].text;
  const size_t slot = text.find("{}");
  if (slot == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, slot));
  out += detail;
  out += text.substr(slot + 2);
  return out;
}

// Example: 2024-03-05 10:07:09 gives date (44 << 9) | (3 << 5) | 5 and time (10 << 11) | (7 << 5)
// | 4, since DOS time counts seconds in twos (4 stands for 8 s).
DosDateTime dos_date_time(Timestamp instant) {
  const CivilTime civil = to_civil(instant);
  // Years before 1980 cannot be encoded, so they get the default DosDateTime.
  if (civil.year < 1980) return DosDateTime{};
  // 2107 is 1980 + 127, the largest 7-bit year; later instants are clamped to 2107-12-31 23:59:58.
  if (civil.year > 2107) {
    return DosDateTime{.date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31),
                       .time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29)};
  }
  const unsigned second = std::min(civil.second, 59u);  // a leap second stays in its minute
  return DosDateTime{
      .date = static_cast<uint16_t>(((civil.year - 1980) << 9) | (civil.month << 5) | civil.day),
      .time = static_cast<uint16_t>((civil.hour << 11) | (civil.minute << 5) | (second / 2))};
}

// Frees zlib's internal state and then the z_stream itself, which prepare_deflate allocated with
// new.
void ZipWriter::DeflateEnd::operator()(z_stream* stream) const {
  deflateEnd(stream);
  delete stream;
}

ZipWriter::ZipWriter(ZipWriterOptions options) : options_(options) {}
ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter& ZipWriter::operator=(ZipWriter&&) noexcept = default;
ZipWriter::~ZipWriter() = default;

// One stream serves every deflated entry: it is created on first use and reset for each later
// entry.
Status ZipWriter::prepare_deflate() {
  if (deflate_) {
    const int rc = deflateReset(deflate_.get());
    if (rc != Z_OK) return deflate_failure(rc, deflate_.get());
    return Status::success();
  }
  auto stream = std::make_unique<z_stream>();
  // Raw Deflate (negative window bits): the zip entry carries no zlib header or trailer.
  const int rc = deflateInit2(stream.get(), options_.deflate_level, Z_DEFLATED, -MAX_WBITS, 8,
                              Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) return deflate_failure(rc, stream.get());
  deflate_ = DeflateStream(stream.release());
  return Status::success();
}

Status ZipWriter::begin_entry(std::string_view name, ZipMethod method, uint32_t unix_mode,
                              bool folder) {
  // Any open entry is finished first, so starting an entry also closes the previous one, and that
  // close can fail.
  if (auto ended = end_entry(); !ended) return ended;
  // Names are compared byte for byte, so "a/b" and "A/B" are different names.
  if (names_.contains(std::string(name))) return zip_error(ZipError::DuplicateFilename);
  // The name length goes into a 16-bit field, and the header offset into a 32-bit field in the
  // central record.
  if (name.size() > 0xFFFF || out_.size() > kZip32Limit) return zip_error(ZipError::LargeFile);
  if (method == ZipMethod::Deflated) {
    // Prepared before the name is recorded, so a compression failure leaves the name free.
    if (auto ready = prepare_deflate(); !ready) return ready;
  }
  names_.emplace(name);

  // The Unix mode goes into the high 16 bits of the external attributes; a folder also sets the
  // DOS directory bit.
  CentralEntry entry{
      .name = std::string(name),
      .method = method,
      .flags = is_ascii(name) ? uint16_t{0} : kFlagUtf8Name,
      .version_needed = method == ZipMethod::Stored && !folder ? kVersionStored
                                                               : kVersionDeflatedOrFolder,
      .external_attributes = (unix_mode << 16) | (folder ? kDosFolderAttribute : 0),
      .header_offset = out_.size(),
  };
  // The local header, laid out as described at kLocalHeaderSize.
  put32(out_, kLocalHeaderSignature);
  put16(out_, entry.version_needed);
  put16(out_, entry.flags);
  put16(out_, static_cast<uint16_t>(method));
  put16(out_, options_.modified.time);
  put16(out_, options_.modified.date);
  put32(out_, 0);  // CRC-32, compressed and uncompressed sizes: patched at the end
  put32(out_, 0);
  put32(out_, 0);
  // This cast cannot drop bits, because names over 0xFFFF bytes were rejected above.
  put16(out_, static_cast<uint16_t>(name.size()));
  put16(out_, 0);  // no extra field
  out_.append(name);

  entries_.push_back(std::move(entry));
  // An index, not a pointer, because entries_ may reallocate when later entries are added.
  open_entry_ = entries_.size() - 1;
  // The compressed size is later measured from here to the end of the output.
  data_start_ = out_.size();
  return Status::success();
}

Status ZipWriter::start_file(std::string_view name, ZipMethod method, uint32_t unix_mode) {
  return begin_entry(name, method, unix_mode, false);
}

Status ZipWriter::add_directory(std::string_view name, uint32_t unix_mode) {
  // A folder has no data, so it is ended at once with a zero CRC and zero sizes.
  if (auto begun = begin_entry(name, ZipMethod::Stored, unix_mode, true); !begun) return begun;
  return end_entry();
}

// Each round lets zlib write straight into the tail of out_ and then trims that tail to what was
// produced.
Status ZipWriter::deflate_into_archive(std::string_view input, int flush) {
  z_stream& z = *deflate_;
  // zlib's next_in is not const, but deflate only reads the input.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  z.avail_in = static_cast<uInt>(input.size());
  for (;;) {
    const size_t before = out_.size();
    out_.resize(before + kDeflateChunk);
    z.next_out = reinterpret_cast<Bytef*>(out_.data() + before);
    z.avail_out = static_cast<uInt>(kDeflateChunk);
    const int rc = deflate(&z, flush);
    // avail_out is the unused room, so the kept length is the chunk minus what is left over.
    out_.resize(before + kDeflateChunk - z.avail_out);
    // Returned only when flush is Z_FINISH, once the last block and its end marker are written.
    if (rc == Z_STREAM_END) return Status::success();
    // Z_BUF_ERROR only says that no progress was possible, which ends a Z_NO_FLUSH round.
    if (rc != Z_OK && rc != Z_BUF_ERROR) return deflate_failure(rc, &z);
    // A Z_NO_FLUSH round is done once all input is taken and zlib did not fill the chunk. A full
    // chunk may mean more pending output, so the loop goes round again.
    if (flush == Z_NO_FLUSH && z.avail_in == 0 && z.avail_out != 0) return Status::success();
  }
}

// Requires an open entry; bytes written after a folder or after end_entry are rejected.
Status ZipWriter::write(std::string_view bytes) {
  if (!open_entry_) return zip_error(ZipError::NoFileStarted);
  CentralEntry& entry = entries_[*open_entry_];
  // Written as a subtraction so that size plus input cannot overflow. Example: with a limit of 100
  // and 90 bytes written, 20 more are refused and 10 are accepted.
  if (bytes.size() > options_.max_entry_bytes - entry.size) {
    return zip_error(ZipError::LargeFile);
  }
  while (!bytes.empty()) {
    // Pieces of at most 1 GiB; a short input is a single piece.
    const std::string_view piece = bytes.substr(0, kMaxDeflateInput);
    // The CRC is continued across pieces in order, so it equals the CRC of the whole entry.
    entry.crc = static_cast<uint32_t>(
        crc32_z(entry.crc, reinterpret_cast<const Bytef*>(piece.data()), piece.size()));
    entry.size += piece.size();
    if (entry.method == ZipMethod::Deflated) {
      if (auto deflated = deflate_into_archive(piece, Z_NO_FLUSH); !deflated) return deflated;
    } else {
      out_.append(piece);
    }
    bytes.remove_prefix(piece.size());
  }
  return Status::success();
}

// Finishes the open entry, if any, and writes its CRC and sizes into the local header.
Status ZipWriter::end_entry() {
  if (!open_entry_) return Status::success();
  CentralEntry& entry = entries_[*open_entry_];
  // Cleared before any step that can fail, so a failed entry is never reopened by later calls.
  open_entry_.reset();
  if (entry.method == ZipMethod::Deflated) {
    // Z_FINISH with no new input flushes what zlib still holds and ends the raw stream.
    if (auto flushed = deflate_into_archive({}, Z_FINISH); !flushed) return flushed;
  }
  // This counts every byte after the header, whether stored or compressed.
  entry.compressed_size = out_.size() - data_start_;
  if (entry.compressed_size > kZip32Limit || entry.size > kZip32Limit) {
    return zip_error(ZipError::LargeFile);
  }
  // Points at the CRC field of this entry's local header, 14 bytes in, followed by the two sizes.
  const size_t at = entry.header_offset + kLocalCrcOffset;
  patch32(out_, at, entry.crc);
  patch32(out_, at + 4, static_cast<uint32_t>(entry.compressed_size));
  patch32(out_, at + 8, static_cast<uint32_t>(entry.size));
  return Status::success();
}

// Takes the writer as an rvalue, since the buffer is moved out at the end.
Result<std::string> ZipWriter::finish() && {
  if (auto ended = end_entry(); !ended) return std::move(ended).take_error();
  // The central directory starts right after the last entry's data.
  const uint64_t directory_offset = out_.size();
  // One central record per entry, in the order the entries were added, repeating the local
  // header's fields plus attributes and header offset.
  for (const CentralEntry& entry : entries_) {
    put32(out_, kCentralHeaderSignature);
    put16(out_, kVersionMadeBy);
    put16(out_, entry.version_needed);
    put16(out_, entry.flags);
    put16(out_, static_cast<uint16_t>(entry.method));
    put16(out_, options_.modified.time);
    put16(out_, options_.modified.date);
    put32(out_, entry.crc);
    put32(out_, static_cast<uint32_t>(entry.compressed_size));
    put32(out_, static_cast<uint32_t>(entry.size));
    put16(out_, static_cast<uint16_t>(entry.name.size()));
    put16(out_, 0);  // extra field
    put16(out_, 0);  // comment
    put16(out_, 0);  // disk number
    put16(out_, 0);  // internal attributes
    put32(out_, entry.external_attributes);
    // This fits in 32 bits, because begin_entry refused to open an entry past kZip32Limit.
    put32(out_, static_cast<uint32_t>(entry.header_offset));
    out_.append(entry.name);
  }
  const uint64_t directory_size = out_.size() - directory_offset;
  // Both values go into 32-bit fields of the classic end record, which is always written.
  if (directory_offset > kZip32Limit || directory_size > kZip32Limit) {
    return zip_error(ZipError::LargeFile);
  }
  const uint64_t count = entries_.size();
  // More entries than the classic end record can count: a Zip64 end record and its locator
  // carry the count, and the classic record says to look there.
  if (count >= kMaxClassicEntries) {
    // The locator below points at this offset so that readers can find the Zip64 end record.
    const uint64_t zip64_end_offset = out_.size();
    put32(out_, kZip64EndSignature);
    // 44 is the fixed record less its 4-byte signature and this 8-byte size: 2 + 2 + 4 + 4 + 8 + 8
    // + 8 + 8.
    put64(out_, 44);  // size of the rest of this record
    put16(out_, kVersionMadeBy);
    put16(out_, kVersionZip64);
    put32(out_, 0);  // this disk
    put32(out_, 0);  // disk of the central directory
    put64(out_, count);
    put64(out_, count);
    put64(out_, directory_size);
    put64(out_, directory_offset);
    put32(out_, kZip64LocatorSignature);
    put32(out_, 0);
    put64(out_, zip64_end_offset);
    put32(out_, 1);  // disks in all
  }
  // From 0xFFFF entries on, the classic fields hold 0xFFFF, which tells readers to use the Zip64
  // count.
  const uint16_t classic_count =
      count >= kMaxClassicEntries ? kMaxClassicEntries : static_cast<uint16_t>(count);
  put32(out_, kEndSignature);
  put16(out_, 0);
  put16(out_, 0);
  put16(out_, classic_count);
  put16(out_, classic_count);
  put32(out_, static_cast<uint32_t>(directory_size));
  put32(out_, static_cast<uint32_t>(directory_offset));
  put16(out_, 0);  // no comment
  // The finished archive is moved out, so the writer's buffer is no longer usable.
  return std::move(out_);
}

}  // namespace tessary
