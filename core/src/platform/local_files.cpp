/*
 * Implements the local-path helpers on raw POSIX calls: stat or lstat classifies a path, open then
 * fstat classifies what was actually opened, reads retry interrupted calls, readdir lists a
 * folder, realpath resolves links, and a component walk tests containment. Each failure becomes
 * the OS text through os_error, taken from errno right after the failing call. Descriptors are
 * owned by UniqueFd or DirHandle once wrapped, so early returns close them.
 */
#include "platform/local_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>

#include "platform/os_error.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

PathKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return PathKind::File;
  if (S_ISDIR(mode)) return PathKind::Folder;
  if (S_ISLNK(mode)) return PathKind::Link;
  return PathKind::Other;
}

// Frees what realpath(3) allocates.
struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

}  // namespace

PathKind path_kind(const fs::path& path, FollowLinks follow) {
  struct stat info {};
  const int rc = follow == FollowLinks::Yes ? ::stat(path.c_str(), &info)
                                            : ::lstat(path.c_str(), &info);
  if (rc != 0) return PathKind::Missing;
  return kind_of(info.st_mode);
}

Result<OpenedFile> open_for_reading(const fs::path& path, FollowLinks follow) {
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (follow == FollowLinks::No) flags |= O_NOFOLLOW;
  int fd;
  do {
    fd = ::open(path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return os_error(errno);
  OpenedFile opened{UniqueFd(fd)};
  struct stat info {};
  // Classifying through the open descriptor, not the path, describes the file actually opened even
  // if the path changed meanwhile.
  if (::fstat(opened.fd.get(), &info) != 0) return os_error(errno);
  opened.kind = kind_of(info.st_mode);
  // A negative st_size is reported as 0.
  opened.size = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
  return opened;
}

Result<size_t> read_some(const UniqueFd& fd, char* buffer, size_t capacity) {
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, capacity);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) return os_error(errno);
  }
}

Result<std::vector<std::string>> list_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return os_error(errno);
  DirHandle dir(::fdopendir(fd));
  if (!dir) {
    // errno is saved before close can overwrite it; the fd is closed by hand because no stream
    // took ownership of it.
    const int error = errno;
    ::close(fd);
    return os_error(error);
  }
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on failure; only a changed errno tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return os_error(errno);
      return names;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
}

Result<fs::path> real_path(const fs::path& path) {
  // With a null buffer realpath allocates the result, which FreeDeleter releases.
  std::unique_ptr<char, FreeDeleter> resolved(::realpath(path.c_str(), nullptr));
  if (!resolved) return os_error(errno);
  return fs::path(resolved.get());
}

bool is_within(const fs::path& folder, const fs::path& path) {
  auto folder_part = folder.begin();
  auto path_part = path.begin();
  for (; folder_part != folder.end(); ++folder_part, ++path_part) {
    // A trailing separator shows up as one empty last component.
    if (folder_part->empty() && std::next(folder_part) == folder.end()) break;
    if (path_part == path.end() || *folder_part != *path_part) return false;
  }
  return true;
}

}  // namespace tessary
