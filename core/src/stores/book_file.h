// Reading a book for the interface, which never touches the file system itself: a PDF or
// EPUB file is handed over byte for byte, and a folder holding an unpacked book is packed
// into a zip archive in memory, the form of a packed EPUB. Nothing is written to disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>

#include "common/result.h"
#include "json/timestamp.h"
#include "platform/clock.h"

namespace tessary {

enum class BookFileError : unsigned char { NotFileOrFolder, TooLarge, CloudTimeout, Walk, Count };

struct BookFileErrorText {
  BookFileError code;
  std::string_view text;
};

// Each "{}" is filled in order by book_file_message.
inline constexpr BookFileErrorText kBookFileMessages[] = {
    // A FIFO, socket or device could block the window for ever, or never end.
    {BookFileError::NotFileOrFolder, "Cannot open {}: it is neither a regular file nor a folder."},
    {BookFileError::TooLarge, "Cannot open {}: a book may hold at most {} bytes."},
    {BookFileError::CloudTimeout,
     "This file is stored in iCloud Drive and macOS timed out before downloading it locally. In "
     "Finder, wait for the cloud download to finish or choose Download Now, then try again."},
    {BookFileError::Walk, "IO error for operation on {}: {}"},
};
static_assert(std::size(kBookFileMessages) == static_cast<size_t>(BookFileError::Count));

std::string book_file_message(BookFileError code, std::initializer_list<std::string_view> args = {});

// The reply carries every byte as up to four characters ("255,"), and a web view string holds
// at most 2^31 - 1 characters: the largest book, file or packed folder, whose reply still
// fits. A packed folder's files together may not hold more either, since the interface
// unpacks them in memory.
inline constexpr uint64_t kMaxBookBytes = ((uint64_t{1} << 31) - 1 - 1) / 4;

// The whole book at `path`, used as given: a folder (links followed) is packed with the
// clock's current time on every entry; anything else is read as a regular file.
[[nodiscard]] Result<std::string> read_book_file(std::string_view path, const Clock& clock);

// A single file's bytes; a FIFO, socket or device is refused without being read.
[[nodiscard]] Result<std::string> read_book_single_file(const std::filesystem::path& path,
                                                        std::string_view path_text);

// A failure to read a single file in the user's words: the iCloud advice for a timeout under
// "/Library/Mobile Documents/", else the cause's own text.
std::string single_file_failure(std::string_view path_text, std::string_view cause);

// Replaces each ill-formed part of the UTF-8 bytes by U+FFFD, one for every maximal
// subpart, as Unicode recommends (and as the standard libraries of most languages do).
std::string utf8_lossy(std::string_view bytes);

}  // namespace tessary
