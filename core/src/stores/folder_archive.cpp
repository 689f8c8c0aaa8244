/*
 * Packs a folder into an in-memory zip through FolderPacker, which walks the tree with an explicit
 * stack of Frames instead of recursion. run takes the next name from the top frame and pack_entry
 * acts on the entry's kind, judged without following links. A folder's zip entry is added before
 * its frame is pushed, so its contents follow it. Links are resolved and packed only when their
 * target lies within the resolved root. options_.max_bytes bounds both the file content read,
 * counted in content_bytes_, and the archive size, checked after each write and again after
 * finish.
 */
#include "stores/folder_archive.h"

#include <utility>
#include <vector>

#include "platform/local_files.h"
#include "stores/book_file.h"
#include "stores/zip_writer.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// Files are read in 256 KiB pieces into one reused buffer, so reading needs no more than this
// beyond what the zip writer keeps.
constexpr size_t kReadChunk = 256 * 1024;

// One folder of the walk: its names read whole when it was entered, so no directory stream
// stays open however deep the walk goes.
struct Frame {
  fs::path real_folder;
  std::string relative;  // raw bytes, components joined by "/"; empty for the top folder
  std::vector<std::string> names;
  // Index of the next name to pack. When it reaches names.size(), run pops the frame.
  size_t next = 0;
};

class FolderPacker {
 public:
  FolderPacker(fs::path root, std::string_view shown_path, const FolderArchiveOptions& options)
      : root_(std::move(root)),
        shown_path_(shown_path),
        options_(options),
        zip_(ZipWriterOptions{.modified = dos_date_time(options.modified)}) {}

  Result<std::string> run() {
    if (auto entered = enter(root_, ""); !entered) return std::move(entered).take_error();
    while (!stack_.empty()) {
      // pack_entry may push a frame and reallocate stack_, so everything taken from frame is
      // copied into entry and relative before that call.
      Frame& frame = stack_.back();
      if (frame.next == frame.names.size()) {
        stack_.pop_back();
        continue;
      }
      const std::string& name = frame.names[frame.next++];
      fs::path entry = frame.real_folder / name;
      // Example: relative "OEBPS" and name "text" give "OEBPS/text"; at the top folder the name
      // stands alone.
      std::string relative = frame.relative.empty() ? name : frame.relative + "/" + name;
      if (auto packed = pack_entry(entry, std::move(relative)); !packed) {
        return std::move(packed).take_error();
      }
    }
    auto archive = std::move(zip_).finish();
    // Checked again after finish, since the per-write checks ran before the archive was closed.
    if (archive && archive->size() > options_.max_bytes) return too_large();
    return archive;
  }

 private:
  std::string shown(std::string_view relative) const {
    std::string text(shown_path_);
    if (!relative.empty()) {
      // Adds one "/" unless the shown path already ends with it: "books/x" or "books/x/" with
      // "a.html" both give "books/x/a.html", and an empty shown path gives "/a.html".
      if (text.empty() || text.back() != '/') text.push_back('/');
      text += relative;
    }
    return text;
  }

  Error walk_error(std::string_view relative, std::string_view cause) const {
    return make_error(book_file_message(BookFileError::Walk, {shown(relative), cause}));
  }

  Error too_large() const {
    return make_error(book_file_message(BookFileError::TooLarge,
                                        {shown_path_, std::to_string(options_.max_bytes)}));
  }

  Status enter(const fs::path& real_folder, std::string relative) {
    auto names = list_folder(real_folder);
    if (!names) return walk_error(relative, names.error());
    stack_.push_back(Frame{real_folder, std::move(relative), std::move(names).value()});
    return Status::success();
  }

  Status pack_entry(const fs::path& entry, std::string relative) {
    // The kind is taken without following links, so a link reaches the Link case and is judged by
    // pack_link instead of being packed as its target.
    switch (path_kind(entry, FollowLinks::No)) {
      case PathKind::File:
        return pack_file(entry, relative);
      case PathKind::Folder:
        // The folder's own entry goes in before its frame is pushed, so it precedes its contents
        // in the archive.
        if (auto added = add_folder(relative); !added) return added;
        return enter(entry, std::move(relative));
      case PathKind::Link:
        return pack_link(entry, relative);
      case PathKind::Missing:  // gone since the folder was listed
      case PathKind::Other:    // FIFOs, sockets, devices: never part of a book
        return Status::success();
    }
    return Status::success();
  }

  // Followed only to a target inside the folder; a link to a folder is not walked into.
  Status pack_link(const fs::path& link, const std::string& relative) {
    auto target = real_path(link);
    // A link whose target cannot be resolved, or resolves outside root_, is left out without
    // failing the packing.
    if (!target || !is_within(root_, *target)) return Status::success();
    // The resolved target is judged without following further. A folder target only yields an
    // entry under the link's name and is not entered.
    switch (path_kind(*target, FollowLinks::No)) {
      case PathKind::File:
        return pack_file(*target, relative);
      case PathKind::Folder:
        return add_folder(relative);
      default:
        return Status::success();
    }
  }

  Status add_folder(const std::string& relative) {
    // utf8_lossy turns the raw name bytes into an entry name; the trailing "/" marks the entry as
    // a folder.
    return zip_.add_directory(utf8_lossy(relative) + "/", kZipFolderMode);
  }

  Status pack_file(const fs::path& file, const std::string& relative) {
    // The entry is started before the file is opened, so a file that fails to open, or is no
    // longer a regular file, fails the whole packing instead of being skipped.
    if (auto started = zip_.start_file(utf8_lossy(relative), ZipMethod::Deflated, kZipFileMode);
        !started) {
      return started;
    }
    auto opened = open_for_reading(file, FollowLinks::No);
    if (!opened) return std::move(opened).take_error();
    // The path may have changed since path_kind looked at it; anything but a regular file now ends
    // the packing.
    if (opened->kind != PathKind::File) {
      return make_error(book_file_message(BookFileError::NotFileOrFolder, {shown(relative)}));
    }
    // Subtracting instead of adding keeps the test from overflowing, and content_bytes_ never
    // exceeds max_bytes, so the subtraction cannot wrap. Example: a limit of 100 with 60 already
    // read rejects a 50-byte file before reading it.
    if (opened->size > options_.max_bytes - content_bytes_) return too_large();
    buffer_.resize(kReadChunk);
    for (;;) {
      auto got = read_some(opened->fd, buffer_.data(), buffer_.size());
      if (!got) return std::move(got).take_error();
      if (*got == 0) return Status::success();
      // Checked per chunk as well, since the file may grow after its size was taken.
      if (*got > options_.max_bytes - content_bytes_) return too_large();
      content_bytes_ += *got;
      if (auto written = zip_.write(std::string_view(buffer_.data(), *got)); !written) {
        return written;
      }
      // The archive itself can pass the limit even while the content read stays under it.
      if (zip_.size() > options_.max_bytes) return too_large();
    }
  }

  fs::path root_;
  std::string_view shown_path_;
  const FolderArchiveOptions& options_;
  ZipWriter zip_;
  std::vector<Frame> stack_;
  std::string buffer_;
  // File bytes read across all files so far. It is only increased after the check against the
  // remaining allowance.
  uint64_t content_bytes_ = 0;
};

}  // namespace

Result<std::string> pack_book_folder(const fs::path& folder, std::string_view shown_path,
                                     const FolderArchiveOptions& options) {
  // The folder itself is followed when it is a link; what lies inside is judged against the
  // place it resolves to.
  auto root = real_path(folder);
  if (!root) {
    return make_error(book_file_message(BookFileError::Walk, {shown_path, root.error()}));
  }
  // root_ holds the resolved path, so the is_within checks in pack_link compare resolved targets
  // against a resolved root.
  return FolderPacker(std::move(root).value(), shown_path, options).run();
}

}  // namespace tessary
