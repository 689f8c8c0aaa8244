/*
 * Wraps another FileSystem: each operation first calls record, which logs the call under the mutex
 * and looks for a matching fault. A nonzero errno becomes the operation's failure; zero passes the
 * call through to the inner file system. Faults stay queued until clear_faults, so a matching
 * fault fails every later call, and when several match, the one added first wins.
 */
#include "support/faulty_file_system.h"

#include <algorithm>

#include "platform/os_error.h"

namespace tessary::test_support {

void FaultyFileSystem::fail(FsFault fault) {
  std::scoped_lock lock{mutex_};
  faults_.push_back(std::move(fault));
}

void FaultyFileSystem::clear_faults() {
  std::scoped_lock lock{mutex_};
  faults_.clear();
}

std::vector<FsCall> FaultyFileSystem::calls() const {
  std::scoped_lock lock{mutex_};
  return calls_;
}

size_t FaultyFileSystem::count(FsOperation operation) const {
  std::scoped_lock lock{mutex_};
  // Scans the whole log under the lock; calls() returns a copy, so a test can read it while other
  // threads keep calling.
  return static_cast<size_t>(std::count_if(calls_.begin(), calls_.end(), [&](const FsCall& call) {
    return call.operation == operation;
  }));
}

int FaultyFileSystem::record(FsOperation operation, const std::filesystem::path& path,
                             const std::filesystem::path& other) {
  std::scoped_lock lock{mutex_};
  // The call is logged before faults are checked, so failed calls are counted too.
  calls_.push_back(FsCall{operation, path});
  for (const FsFault& fault : faults_) {
    if (fault.operation != operation) continue;
    // Matching is a plain substring test on the path text; for a copy, other holds the source, so
    // a fault can name either end.
    const bool matches = fault.path_contains.empty() ||
                         path.string().find(fault.path_contains) != std::string::npos ||
                         other.string().find(fault.path_contains) != std::string::npos;
    if (matches) return fault.os_error;
  }
  return 0;
}

bool FaultyFileSystem::exists(const std::filesystem::path& path) {
  if (record(FsOperation::Exists, path) != 0) return false;
  return inner_.exists(path);
}

Result<bool> FaultyFileSystem::probe(const std::filesystem::path& path) {
  if (const int error = record(FsOperation::Probe, path)) {
    // For probe, ENOENT and ENOTDIR mean "not there", so they answer false rather than an error.
    if (error == ENOENT || error == ENOTDIR) return false;
    return os_error(error);
  }
  return inner_.probe(path);
}

Result<uint64_t> FaultyFileSystem::file_size(const std::filesystem::path& path) {
  if (const int error = record(FsOperation::FileSize, path)) return os_error(error);
  return inner_.file_size(path);
}

Result<std::string> FaultyFileSystem::read_file(const std::filesystem::path& path) {
  if (const int error = record(FsOperation::ReadFile, path)) return os_error(error);
  return inner_.read_file(path);
}

Status FaultyFileSystem::create_dir_all(const std::filesystem::path& path) {
  if (const int error = record(FsOperation::CreateDirAll, path)) return os_error(error);
  return inner_.create_dir_all(path);
}

Status FaultyFileSystem::copy_file(const std::filesystem::path& from,
                                   const std::filesystem::path& to) {
  // The target is recorded as the main path, so calls() shows where a copy would have written.
  if (const int error = record(FsOperation::CopyFile, to, from)) return os_error(error);
  return inner_.copy_file(from, to);
}

Status FaultyFileSystem::replace_file_atomically(const std::filesystem::path& path,
                                                 std::string_view contents) {
  if (const int error = record(FsOperation::ReplaceFile, path)) return os_error(error);
  return inner_.replace_file_atomically(path, contents);
}

Result<RemoveOutcome> FaultyFileSystem::remove_file(const std::filesystem::path& path) {
  if (const int error = record(FsOperation::RemoveFile, path)) {
    if (error == ENOENT) return RemoveOutcome::WasAbsent;
    return os_error(error);
  }
  return inner_.remove_file(path);
}

}  // namespace tessary::test_support
