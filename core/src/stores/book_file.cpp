#include "stores/book_file.h"

#include <cerrno>
#include <utility>

#include "common/text.h"
#include "platform/local_files.h"
#include "platform/os_error.h"
#include "stores/folder_archive.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCloudFolderMarker = "/Library/Mobile Documents/";
constexpr size_t kProbeChunk = 64 * 1024;

Error too_large(std::string_view path_text) {
  return make_error(book_file_message(BookFileError::TooLarge,
                                      {path_text, std::to_string(kMaxBookBytes)}));
}

// Length of the well-formed UTF-8 sequence at the front of `s`, or 0 with `bad` set to the
// length of its maximal ill-formed subpart (at least 1).
size_t well_formed_prefix(std::string_view s, size_t& bad) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  bad = 1;
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the range allowed for the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= s.size()) {
      bad = i;
      return 0;
    }
    const unsigned char c = byte(i);
    const bool fits = i == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
    if (!fits) {
      bad = i;
      return 0;
    }
  }
  return length;
}

}  // namespace

std::string book_file_message(BookFileError code, std::initializer_list<std::string_view> args) {
  std::string_view text = kBookFileMessages[static_cast<size_t>(code)].text;
  std::string out;
  auto arg = args.begin();
  for (;;) {
    const size_t slot = text.find("{}");
    if (slot == std::string_view::npos || arg == args.end()) break;
    out += text.substr(0, slot);
    out += *arg++;
    text.remove_prefix(slot + 2);
  }
  out += text;
  return out;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    size_t bad = 0;
    const size_t good = well_formed_prefix(bytes, bad);
    if (good > 0) {
      out.append(bytes.substr(0, good));
      bytes.remove_prefix(good);
    } else {
      out.append("\xEF\xBF\xBD");
      bytes.remove_prefix(bad);
    }
  }
  return out;
}

std::string single_file_failure(std::string_view path_text, std::string_view cause) {
  // A file that iCloud Drive has not brought down yet times out on macOS; say what to do.
  if (cause == os_error_text(ETIMEDOUT) && path_text.find(kCloudFolderMarker) != std::string_view::npos) {
    return book_file_message(BookFileError::CloudTimeout);
  }
  return std::string(cause);
}

Result<std::string> read_book_single_file(const fs::path& path, std::string_view path_text) {
  const auto refuse = [&] {
    return make_error(book_file_message(BookFileError::NotFileOrFolder, {path_text}));
  };
  // Examined before it is opened: opening some devices already does something.
  const PathKind kind = path_kind(path, FollowLinks::Yes);
  if (kind == PathKind::Other) return refuse();

  auto opened = open_for_reading(path, FollowLinks::Yes);
  if (!opened) return make_error(single_file_failure(path_text, opened.error()));
  if (opened->kind == PathKind::Folder) return os_error(EISDIR);
  if (opened->kind != PathKind::File) return refuse();
  if (opened->size > kMaxBookBytes) return too_large(path_text);

  // Sized from the metadata, then read to the real end: a file may grow or shrink meanwhile.
  std::string bytes(static_cast<size_t>(opened->size), '\0');
  size_t filled = 0;
  std::string probe;
  for (;;) {
    if (filled < bytes.size()) {
      auto got = read_some(opened->fd, bytes.data() + filled, bytes.size() - filled);
      if (!got) return make_error(single_file_failure(path_text, got.error()));
      if (*got == 0) break;
      filled += *got;
      continue;
    }
    // At the size the metadata gave, which is most often the end: look past it in a small
    // buffer rather than growing the whole book.
    probe.resize(kProbeChunk);
    auto got = read_some(opened->fd, probe.data(), probe.size());
    if (!got) return make_error(single_file_failure(path_text, got.error()));
    if (*got == 0) break;
    if (filled + *got > kMaxBookBytes) return too_large(path_text);
    bytes.append(probe.data(), *got);
    filled += *got;
  }
  bytes.resize(filled);
  return bytes;
}

Result<std::string> read_book_file(std::string_view path_text, const Clock& clock) {
  // Used as sent: no trimming, no normalisation, no check of the extension.
  const fs::path path(path_text);
  if (path_kind(path, FollowLinks::Yes) == PathKind::Folder) {
    return pack_book_folder(path, path_text,
                            FolderArchiveOptions{.modified = clock.now(), .max_bytes = kMaxBookBytes});
  }
  return read_book_single_file(path, path_text);
}

}  // namespace tessary
