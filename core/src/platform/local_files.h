// Reading the user's own files and folders as books: what a path is, opening a file for
// reading without ever blocking on it, listing a folder in the file system's own order, and
// resolving a path through its links. Data files go through the FileSystem seam instead.
#pragma once

#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/unique_fd.h"

namespace tessary {

// What a path names. `Missing` covers every path whose metadata cannot be read.
enum class PathKind { Missing, File, Folder, Link, Other };

enum class FollowLinks : bool { No, Yes };

// With FollowLinks::No a link is `Link`; with Yes it is what it points to (`Missing` when
// broken). FIFOs, sockets and devices are `Other`.
PathKind path_kind(const std::filesystem::path& path, FollowLinks follow);

// A file opened for reading, with what it turned out to be once open and its size then.
struct OpenedFile {
  UniqueFd fd;
  PathKind kind = PathKind::Missing;
  uint64_t size = 0;
};

// Opens without blocking (a FIFO with no writer, a terminal) and without becoming the
// controlling terminal; the caller decides from `kind` whether to read. With FollowLinks::No
// a link in the last component fails with ELOOP's text. Failures are the OS text alone.
Result<OpenedFile> open_for_reading(const std::filesystem::path& path, FollowLinks follow);

// Up to `capacity` bytes into `buffer`, retrying interrupted reads; 0 at the end of the file.
Result<size_t> read_some(const UniqueFd& fd, char* buffer, size_t capacity);

// The one owner of a directory stream.
struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// The names directly in a folder (raw bytes, without "." and ".."), in the order the file
// system lists them. The last component is not followed when it is a link.
Result<std::vector<std::string>> list_folder(const std::filesystem::path& folder);

// The absolute path with every link, "." and ".." resolved (realpath(3)); the OS text when
// some part is missing or cannot be examined.
Result<std::filesystem::path> real_path(const std::filesystem::path& path);

// Whether `path` is `folder` itself or lies below it, compared by components. Both are
// expected to be resolved already.
bool is_within(const std::filesystem::path& folder, const std::filesystem::path& path);

}  // namespace tessary
