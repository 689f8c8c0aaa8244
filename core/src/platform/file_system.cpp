/*
 * The POSIX implementation of FileSystem. Reads loop over 64 KiB chunks and retry calls
 * interrupted by a signal. Every write goes first to a mkostemp temporary in the target's folder,
 * which publish flushes, closes and renames over the target before syncing the folder. A TempFile
 * left uncommitted by an early return unlinks its temporary. Errors carry errno through os_error,
 * and default_file_system returns one process-wide instance.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "platform/os_error.h"
#include "platform/unique_fd.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// A bare file name has an empty parent; "." keeps the temporary and the folder sync in the current
// directory, so "a.json" gives ".".
fs::path folder_of(const fs::path& path) {
  fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

bool is_folder(const fs::path& path) {
  struct stat info {};
  // stat follows symbolic links, so a link to a folder also counts as a folder.
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Result<UniqueFd> open_for_reading(const fs::path& path) {
  int fd;
  do {
    // EINTR only means a signal arrived, so the open is retried. O_CLOEXEC keeps the descriptor
    // out of programs started with exec.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return os_error(errno);
  return UniqueFd(fd);
}

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    // write may accept fewer bytes than asked, so the view advances by what was written until
    // nothing is left.
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return Status::success();
}

// A temporary file beside its target. Until `commit` it is removed when the owner goes away,
// so no failure path can leave one behind.
class TempFile {
 public:
  TempFile(UniqueFd fd, fs::path path) : fd_(std::move(fd)), path_(std::move(path)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  // The moved-from TempFile is marked committed, so its destructor leaves alone the file the new
  // owner now holds, for example when the TempFile is moved out of a Result.
  TempFile(TempFile&& other) noexcept
      : fd_(std::move(other.fd_)),
        path_(std::move(other.path_)),
        committed_(std::exchange(other.committed_, true)) {}
  TempFile& operator=(TempFile&&) = delete;
  ~TempFile() {
    if (!committed_) {
      fd_ = UniqueFd();
      ::unlink(path_.c_str());
    }
  }

  int fd() const { return fd_.get(); }
  const fs::path& path() const { return path_; }
  UniqueFd& descriptor() { return fd_; }
  // Called only after a successful rename, when the temporary's name no longer exists.
  void commit() { committed_ = true; }

 private:
  UniqueFd fd_;
  fs::path path_;
  bool committed_ = false;
};

// mkostemp gives a fresh name with O_EXCL and mode 0600, so two saves of one file never
// share a temporary and the data stays private to the user while it is written.
Result<TempFile> create_temp_beside(const fs::path& target) {
  // The name is the folder, then kTempFilePrefix, then the target's file name, then "-XXXXXX".
  // Staying in the target's folder keeps the later rename on one file system, where it is atomic.
  std::string name = (folder_of(target) / kTempFilePrefix).string();
  name += target.filename().string();
  name += "-XXXXXX";
  // mkostemp overwrites the six X characters in place inside `name`, so `name` then holds the real
  // path.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return os_error(errno);
  return TempFile(UniqueFd(fd), fs::path(name));
}

Status sync_file(const TempFile& temp) {
  if (::fsync(temp.fd()) != 0) return os_error(errno);
  return Status::success();
}

Status close_file(TempFile& temp) {
  // A close failure fails the save before the rename, so the old file remains in place.
  const int error = temp.descriptor().close_checked();
  if (error != 0) return os_error(error);
  return Status::success();
}

Status rename_over(TempFile& temp, const fs::path& target) {
  // On failure the TempFile stays uncommitted, and its destructor removes the temporary.
  if (::rename(temp.path().c_str(), target.c_str()) != 0) return os_error(errno);
  temp.commit();
  return Status::success();
}

// Makes the rename itself durable. It runs after the new content is already in place, so a
// failure here cannot mean "the old file remains"; reporting the save as failed would mislead
// the user, hence best effort.
void sync_folder_best_effort(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  UniqueFd owner(fd);
  ::fsync(owner.get());
}

Status copy_bytes(int from_fd, int to_fd) {
  std::array<char, 64 * 1024> buffer;
  for (;;) {
    const ssize_t got = ::read(from_fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    // A read of zero bytes is end of file; each chunk read is written out fully before the next
    // read.
    if (got == 0) return Status::success();
    if (auto written = write_all(to_fd, std::string_view(buffer.data(), static_cast<size_t>(got)));
        !written) {
      return written;
    }
  }
}

// Moves a fully written temporary into place: flush, close, rename, then the folder entry.
Status publish(TempFile& temp, const fs::path& target) {
  // The fsync happens before the rename, so the target name never points at content still
  // unflushed. The close error is checked before the rename as well.
  if (auto synced = sync_file(temp); !synced) return synced;
  if (auto closed = close_file(temp); !closed) return closed;
  if (auto renamed = rename_over(temp, target); !renamed) return renamed;
  sync_folder_best_effort(folder_of(target));
  return Status::success();
}

}  // namespace

// Any stat failure reads as absent here, permission errors included; probe is the form that
// separates them.
bool RealFileSystem::exists(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

Result<bool> RealFileSystem::probe(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return true;
  // ENOENT, or ENOTDIR from a path component that is a file, means absent. Other errors, such as
  // EACCES, are reported.
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return os_error(errno);
}

Result<uint64_t> RealFileSystem::file_size(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return os_error(errno);
  return static_cast<uint64_t>(info.st_size);
}

Result<std::string> RealFileSystem::read_file(const fs::path& path) {
  auto fd = open_for_reading(path);
  if (!fd) return std::move(fd).take_error();
  std::string contents;
  struct stat info {};
  // The reserve is only a size hint for a non-empty regular file. The loop still reads to end of
  // file, so the result is whatever the file holds while it is read.
  if (::fstat(fd->get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    contents.reserve(static_cast<size_t>(info.st_size));
  }
  std::array<char, 64 * 1024> buffer;
  for (;;) {
    const ssize_t got = ::read(fd->get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (got == 0) return contents;
    contents.append(buffer.data(), static_cast<size_t>(got));
  }
}

Status RealFileSystem::create_dir_all(const fs::path& path) {
  if (path.empty()) return Status::success();
  // mkdir is tried first. Only ENOENT, meaning a missing parent, leads to the recursion. For
  // /h/.config/app with only /h present, /h/.config is created and then app.
  if (::mkdir(path.c_str(), 0700) == 0) return Status::success();
  int error = errno;
  if (error == ENOENT) {
    const fs::path parent = path.parent_path();
    // An empty parent or a root that is its own parent ends the recursion with the original
    // ENOENT.
    if (parent.empty() || parent == path) return os_error(error);
    if (auto made = create_dir_all(parent); !made) return made;
    if (::mkdir(path.c_str(), 0700) == 0) return Status::success();
    error = errno;
  }
  // Another writer may have made it meanwhile; what counts is that a folder is there.
  if (error == EEXIST && is_folder(path)) return Status::success();
  return os_error(error);
}

Status RealFileSystem::copy_file(const fs::path& from, const fs::path& to) {
  auto source = open_for_reading(from);
  if (!source) return std::move(source).take_error();
  struct stat info {};
  if (::fstat(source->get(), &info) != 0) return os_error(errno);
  // Folders and other non-regular files are refused before any temporary is created.
  if (S_ISDIR(info.st_mode)) return os_error(EISDIR);
  if (!S_ISREG(info.st_mode)) return os_error(EINVAL);

  auto temp = create_temp_beside(to);
  if (!temp) return std::move(temp).take_error();
  if (auto copied = copy_bytes(source->get(), temp->fd()); !copied) return copied;
  // mkostemp made the temporary 0600, so the source's permission bits, including setuid, setgid
  // and sticky, are set before the file is published.
  if (::fchmod(temp->fd(), info.st_mode & 07777) != 0) return os_error(errno);
  return publish(*temp, to);
}

// A failed write returns early, and the TempFile destructor removes the partial temporary; the
// target keeps its old content.
Status RealFileSystem::replace_file_atomically(const fs::path& path, std::string_view contents) {
  auto temp = create_temp_beside(path);
  if (!temp) return std::move(temp).take_error();
  if (auto written = write_all(temp->fd(), contents); !written) return written;
  return publish(*temp, path);
}

Result<RemoveOutcome> RealFileSystem::remove_file(const fs::path& path) {
  if (::unlink(path.c_str()) == 0) return RemoveOutcome::Removed;
  // An already missing file is reported as WasAbsent, not as an error.
  if (errno == ENOENT) return RemoveOutcome::WasAbsent;
  return os_error(errno);
}

FileSystem& default_file_system() {
  // The function-local static is built once, on the first call, and shared by every caller.
  static RealFileSystem instance;
  return instance;
}

}  // namespace tessary
