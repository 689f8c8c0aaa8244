// A file system for tests that does the real work but can be told to fail a chosen operation
// with a chosen OS error, so a test can show the exact text a user would see. It also keeps a
// log of the calls, so a test can show that nothing was copied or written.
#pragma once

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace tessary::test_support {

enum class FsOperation {
  Exists,
  Probe,
  FileSize,
  ReadFile,
  CreateDirAll,
  CopyFile,
  ReplaceFile,
  RemoveFile
};

struct FsFault {
  FsOperation operation;
  int os_error = EIO;
  // Fails only calls whose path (either path of a copy) contains this text; empty for all.
  std::string path_contains;
};

struct FsCall {
  FsOperation operation;
  std::filesystem::path path;  // the target of a copy
};

class FaultyFileSystem final : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& inner = default_file_system()) : inner_(inner) {}

  void fail(FsFault fault);
  void clear_faults();
  std::vector<FsCall> calls() const;
  // How many calls of one operation were made.
  size_t count(FsOperation operation) const;

  // A failed `exists` answers "absent"; a failed removal with ENOENT answers "was absent", as
  // the real calls do for those errors.
  bool exists(const std::filesystem::path& path) override;
  Result<bool> probe(const std::filesystem::path& path) override;
  Result<uint64_t> file_size(const std::filesystem::path& path) override;
  Result<std::string> read_file(const std::filesystem::path& path) override;
  Status create_dir_all(const std::filesystem::path& path) override;
  Status copy_file(const std::filesystem::path& from, const std::filesystem::path& to) override;
  Status replace_file_atomically(const std::filesystem::path& path,
                                 std::string_view contents) override;
  Result<RemoveOutcome> remove_file(const std::filesystem::path& path) override;

 private:
  // The errno of the first fault that matches the call, or 0.
  int record(FsOperation operation, const std::filesystem::path& path,
             const std::filesystem::path& other = {});

  FileSystem& inner_;
  mutable std::mutex mutex_;
  std::vector<FsFault> faults_;
  std::vector<FsCall> calls_;
};

}  // namespace tessary::test_support
