// The file operations the stores and the migration need, behind one narrow seam so tests can
// make any of them fail with a chosen OS error. Every failure text is the OS wording alone
// ("{message} (os error {number})"); callers add the paths or the store's words around it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessary {

// What a removal found: the file was there and is gone, or there was nothing to remove.
enum class RemoveOutcome { Removed, WasAbsent };

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // True when the path's metadata can be read (a file or a folder, symbolic links followed).
  // Any failure, whatever its cause, counts as absent.
  virtual bool exists(const std::filesystem::path& path) = 0;
  // Whether the path is there: true when its metadata can be read, false only when the path
  // or a folder on the way does not exist (ENOENT, ENOTDIR); any other failure (access refused,
  // an I/O error, a loop of links) is an error, so a file that is there but unreadable is never
  // taken for a missing one and overwritten by the next save.
  virtual Result<bool> probe(const std::filesystem::path& path) = 0;
  virtual Result<uint64_t> file_size(const std::filesystem::path& path) = 0;
  // The whole file as bytes; no encoding check.
  virtual Result<std::string> read_file(const std::filesystem::path& path) = 0;
  // Creates the folder and every missing folder above it; an existing folder is success.
  virtual Status create_dir_all(const std::filesystem::path& path) = 0;
  // Copies a regular file's bytes and permission bits to `to`, replacing it. The copy appears
  // under `to` only once complete, so a failure never leaves a partial file behind.
  virtual Status copy_file(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Writes `contents` to a unique temporary file in the same folder, flushes it to disk and
  // renames it over `path`: a reader sees the old or the new content whole, never a mix. On
  // failure the temporary file is removed and `path` is untouched.
  virtual Status replace_file_atomically(const std::filesystem::path& path,
                                         std::string_view contents) = 0;
  virtual Result<RemoveOutcome> remove_file(const std::filesystem::path& path) = 0;
};

// The POSIX implementation used by the program.
class RealFileSystem final : public FileSystem {
 public:
  bool exists(const std::filesystem::path& path) override;
  Result<bool> probe(const std::filesystem::path& path) override;
  Result<uint64_t> file_size(const std::filesystem::path& path) override;
  Result<std::string> read_file(const std::filesystem::path& path) override;
  Status create_dir_all(const std::filesystem::path& path) override;
  Status copy_file(const std::filesystem::path& from, const std::filesystem::path& to) override;
  Status replace_file_atomically(const std::filesystem::path& path,
                                 std::string_view contents) override;
  Result<RemoveOutcome> remove_file(const std::filesystem::path& path) override;
};

// The process-wide real file system, for the program's own wiring; code that touches files
// takes a FileSystem& so that tests can pass a fake instead.
FileSystem& default_file_system();

// Prefix of every temporary file a save writes beside its target. A leading dot keeps it out
// of ordinary listings, and no data file name starts with it.
inline constexpr std::string_view kTempFilePrefix = ".tessary-tmp-";

}  // namespace tessary
