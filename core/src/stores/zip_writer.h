// A small writer of zip archives (PKWARE APPNOTE 6.3) into memory: Deflate and stored entries,
// Unix modes, one modification time for every entry, no encryption and no comment. Used to
// hand an unpacked book folder to the interface in the form of a packed EPUB.
//
//   ZipWriter zip(ZipWriterOptions{.modified = dos_date_time(now)});
//   zip.add_directory("OEBPS/", kZipFolderMode);
//   zip.start_file("OEBPS/content.opf", ZipMethod::Deflated, kZipFileMode);
//   zip.write(bytes);
//   Result<std::string> archive = std::move(zip).finish();
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/result.h"
#include "json/timestamp.h"

namespace tessary {

enum class ZipError : unsigned char { DuplicateFilename, LargeFile, NoFileStarted, Io, Count };

struct ZipErrorText {
  ZipError code;
  std::string_view text;
};

inline constexpr ZipErrorText kZipMessages[] = {
    {ZipError::DuplicateFilename, "invalid Zip archive: Duplicate filename"},
    // Entries and offsets are 32-bit: this writer has no Zip64 sizes.
    {ZipError::LargeFile, "Large file option has not been set"},
    {ZipError::NoFileStarted, "No file has been started"},
    {ZipError::Io, "i/o error: {}"},
};
static_assert(std::size(kZipMessages) == static_cast<size_t>(ZipError::Count));

// The text of a code, with "{}" filled by `detail` where it has one.
std::string zip_message(ZipError code, std::string_view detail = {});

enum class ZipMethod : uint16_t { Stored = 0, Deflated = 8 };

// A regular file readable by all and writable by the owner; a folder open to all.
inline constexpr uint32_t kZipFileMode = 0100644;
inline constexpr uint32_t kZipFolderMode = 040755;

inline constexpr uint64_t kZip32Limit = 0xFFFF'FFFF;

// MS-DOS date and time as the format stores them, with two-second resolution.
struct DosDateTime {
  uint16_t date = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
  uint16_t time = 0;
};

// The instant in UTC; instants before 1980 or after 2107, which the format cannot hold, are
// clamped to its first or last moment.
DosDateTime dos_date_time(Timestamp instant);

struct ZipWriterOptions {
  DosDateTime modified;
  int deflate_level = 6;
  // The most bytes one entry may hold before it is refused with "Large file option has not
  // been set"; the format's own limit unless a test lowers it.
  uint64_t max_entry_bytes = kZip32Limit;
};

class ZipWriter {
 public:
  explicit ZipWriter(ZipWriterOptions options = {});
  ZipWriter(ZipWriter&&) noexcept;
  ZipWriter& operator=(ZipWriter&&) noexcept;
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;
  ~ZipWriter();

  // Ends the entry before, then begins a file entry whose content follows by `write`.
  Status start_file(std::string_view name, ZipMethod method, uint32_t unix_mode);
  Status write(std::string_view bytes);
  // A folder entry: no content, stored. The name is used as given (it should end in "/").
  Status add_directory(std::string_view name, uint32_t unix_mode);
  // Ends the last entry and writes the central directory and its end record.
  Result<std::string> finish() &&;

  // Bytes of the archive written so far.
  size_t size() const { return out_.size(); }

 private:
  struct CentralEntry {
    std::string name;
    ZipMethod method;
    uint16_t flags;
    uint16_t version_needed;
    uint32_t external_attributes;
    uint32_t crc = 0;
    uint64_t compressed_size = 0;
    uint64_t size = 0;
    uint64_t header_offset = 0;
  };
  struct DeflateEnd {
    void operator()(z_stream* stream) const;
  };
  using DeflateStream = std::unique_ptr<z_stream, DeflateEnd>;

  Status begin_entry(std::string_view name, ZipMethod method, uint32_t unix_mode, bool folder);
  Status end_entry();
  Status deflate_into_archive(std::string_view input, int flush);
  Status prepare_deflate();

  ZipWriterOptions options_;
  std::string out_;
  std::vector<CentralEntry> entries_;
  std::unordered_set<std::string> names_;
  std::optional<size_t> open_entry_;  // index into entries_ of the file being written
  uint64_t data_start_ = 0;
  DeflateStream deflate_;
};

}  // namespace tessary
