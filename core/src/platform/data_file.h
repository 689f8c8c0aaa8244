// The rules every store shares for its file in the configuration folder. A store keeps nothing
// in memory between commands: it loads its file, works on the record, and saves the whole file
// again. Only the cache stores wrap a failure in their own words; every other store answers the
// cause's text alone, and folder and serialisation failures are never wrapped.
//
//   auto books = load_data_file(ctx, "recent_books.json", read_recent_books_data,
//                               [] { return RecentBooksData{}; });
//   save_data_file(ctx, "recent_books.json", *books, write_recent_books_data_pretty);
//
// A load-modify-save of one file holds that file's lock throughout (platform/file_locks.h).
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "common/result.h"
#include "platform/config_dir.h"
#include "platform/file_locks.h"
#include "platform/file_system.h"

namespace tessary {

// A store's words around a failure; "{}" stands for the cause's text. Checked when compiled,
// so a wording can never drop its cause.
class ErrorWording {
 public:
  consteval ErrorWording(const char* text) : text_(text) {  // NOLINT: implicit by design
    if (text_.find("{}") == std::string_view::npos) throw "an error wording needs {} for its cause";
  }
  std::string apply(std::string_view cause) const;
  std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

inline constexpr ErrorWording kCauseAlone{"{}"};

// Load covers the read and parse of the text; save covers the final replace of the file.
struct DataFileWording {
  ErrorWording load = kCauseAlone;
  ErrorWording save = kCauseAlone;
};

inline constexpr DataFileWording kPlainWording{};
// The user interface and the translation engine's fallback rule match these texts ("could not
// read the local translation cache" stops the fallback), so they are part of the interface.
inline constexpr DataFileWording kTranslationCacheWording{
    .load = "tessary could not read the local translation cache: {}",
    .save = "tessary could not save the local translation cache: {}"};
inline constexpr DataFileWording kExtractionCacheWording{
    .load = "tessary could not read the local extraction cache: {}",
    .save = "tessary could not save the local extraction cache: {}"};

inline constexpr std::string_view kInvalidUtf8 = "stream did not contain valid UTF-8";

// Where the data files are and how they are touched. Both are resolved afresh by every load
// and save, so a store never holds on to a folder.
struct DataFileContext {
  const ConfigDirResolver& config_dir;
  FileSystem& files;
};

// The configuration folder joined with the file name, or the folder's resolution text.
Result<std::filesystem::path> data_file_path(const DataFileContext& context,
                                             std::string_view file_name);

// The file's whole text; nothing when its metadata cannot be read (the file counts as missing,
// and nothing is created); or the read or UTF-8 failure in the load wording.
Result<std::optional<std::string>> read_data_file_text(const DataFileContext& context,
                                                       std::string_view file_name,
                                                       const DataFileWording& wording);

// Resolves the path and creates its folder with every missing parent (the OS text, unwrapped).
Result<std::filesystem::path> prepare_data_file_save(const DataFileContext& context,
                                                     std::string_view file_name);

// Replaces the file whole and atomically with `text`; a failure in the save wording.
Status replace_data_file(FileSystem& files, const std::filesystem::path& path,
                         std::string_view text, const DataFileWording& wording);

// Deletes the file; one that does not exist is no error; any other failure is the OS text.
Status remove_file_if_present(FileSystem& files, const std::filesystem::path& path);

// The same for a data file by name (the folder's resolution text when it cannot be found).
Status remove_data_file_if_present(const DataFileContext& context, std::string_view file_name);

// Writes text that is already in its stored form (the key file's protected key).
Status save_data_file_text(const DataFileContext& context, std::string_view file_name,
                           std::string_view text, const DataFileWording& wording = kPlainWording);

namespace data_file_detail {

template <class R>
struct ResultValue;
template <class T>
struct ResultValue<Result<T>> {
  using type = T;
};

template <class Reader>
using ReaderValue =
    typename ResultValue<std::decay_t<std::invoke_result_t<Reader&, std::string_view>>>::type;

// The "missing" value may be given as a value, a function returning it, or a function that
// can itself fail (settings derived from the provider accounts).
template <class T, class Missing>
Result<T> missing_value(Missing&& missing) {
  if constexpr (std::is_invocable_v<Missing&>) {
    return std::invoke(missing);
  } else {
    return T(std::forward<Missing>(missing));
  }
}

// A writer returns the text, or a Result of it when serialising (or protecting keys) can fail.
template <class Writer, class T>
Result<std::string> written_text(Writer& write, const T& record) {
  return std::invoke(write, record);
}

}  // namespace data_file_detail

// Loads a record: the file's "missing" value when the file is absent; otherwise the whole text
// handed to `read` (a function `Result<T>(std::string_view)`), whose failure, like a read or
// UTF-8 failure, comes back in the load wording.
template <class Reader, class Missing>
Result<data_file_detail::ReaderValue<Reader>> load_data_file(
    const DataFileContext& context, std::string_view file_name, Reader&& read, Missing&& missing,
    const DataFileWording& wording = kPlainWording) {
  using T = data_file_detail::ReaderValue<Reader>;
  auto text = read_data_file_text(context, file_name, wording);
  if (!text) return std::move(text).take_error();
  if (!text->has_value()) {
    return data_file_detail::missing_value<T>(std::forward<Missing>(missing));
  }
  Result<T> record = std::invoke(read, std::string_view(**text));
  if (!record) return make_error(wording.load.apply(record.error()));
  return record;
}

// Saves a record whole: the folder is created first, then `write` (`std::string(const T&)` or
// `Result<std::string>(const T&)`) gives the pretty text, which replaces the file atomically.
template <class T, class Writer>
Status save_data_file(const DataFileContext& context, std::string_view file_name, const T& record,
                      Writer&& write, const DataFileWording& wording = kPlainWording) {
  auto path = prepare_data_file_save(context, file_name);
  if (!path) return std::move(path).take_error();
  auto text = data_file_detail::written_text(write, record);
  if (!text) return std::move(text).take_error();
  return replace_data_file(context.files, *path, *text, wording);
}

// The cache stores' save: a record with no entries is not written; its file is removed.
template <class T, class Writer>
Status save_or_remove_data_file(const DataFileContext& context, std::string_view file_name,
                                const T& record, bool has_entries, Writer&& write,
                                const DataFileWording& wording = kPlainWording) {
  if (!has_entries) return remove_data_file_if_present(context, file_name);
  return save_data_file(context, file_name, record, std::forward<Writer>(write), wording);
}

namespace data_file_detail {

// A change returns nothing (always save), a bool (save only when true: the change found
// something to do), a Status, or a Result of a value the caller wants back (the stored
// record, say); a failed change saves nothing.
template <class Outcome>
struct ChangeResult {
  using type = Outcome;
};
template <>
struct ChangeResult<void> {
  using type = Status;
};
template <>
struct ChangeResult<bool> {
  using type = Status;
};

template <class Change, class T>
using ChangeOutcome = typename ChangeResult<std::invoke_result_t<Change&, T&>>::type;

template <class Reader, class Missing, class Writer, class Change, class Save>
ChangeOutcome<Change, ReaderValue<Reader>> locked_update(
    const DataFileContext& context, std::string_view file_name, Reader& read, Missing&& missing,
    Change& change, const DataFileWording& wording, Save&& save) {
  using Returned = std::invoke_result_t<Change&, ReaderValue<Reader>&>;
  auto path = data_file_path(context, file_name);
  if (!path) return std::move(path).take_error();
  std::scoped_lock lock{file_lock(*path)};
  auto record = load_data_file(context, file_name, read, std::forward<Missing>(missing), wording);
  if (!record) return std::move(record).take_error();
  if constexpr (std::is_void_v<Returned>) {
    std::invoke(change, *record);
    return save(*record);
  } else if constexpr (std::is_same_v<Returned, bool>) {
    if (!std::invoke(change, *record)) return Status::success();
    return save(*record);
  } else {
    auto outcome = std::invoke(change, *record);
    if (!outcome) return outcome;
    if (Status saved = save(*record); !saved) return std::move(saved).take_error();
    return outcome;
  }
}

}  // namespace data_file_detail

// One load-modify-save of a data file, holding the file's lock (platform/file_locks.h) from
// the load to the save so that two writers in the process never save over each other's
// changes and no clear is undone. `change` edits the loaded record in place; when it fails,
// nothing is saved. Never hold the lock across a network request: do the slow work first,
// then merge its result in here.
//
//   update_data_file(ctx, "translation_cache.json", read_cache, [] { return Cache{}; },
//                    write_cache_pretty, [&](Cache& cache) { cache.entries[key] = text; },
//                    kTranslationCacheWording);
template <class Reader, class Missing, class Writer, class Change>
auto update_data_file(const DataFileContext& context, std::string_view file_name, Reader&& read,
                      Missing&& missing, Writer&& write, Change&& change,
                      const DataFileWording& wording = kPlainWording) {
  using T = data_file_detail::ReaderValue<Reader>;
  return data_file_detail::locked_update<Reader, Missing, Writer, Change>(
      context, file_name, read, std::forward<Missing>(missing), change, wording,
      [&](const T& record) { return save_data_file(context, file_name, record, write, wording); });
}

// The same for the caches: a record left with no entries (`has_entries(record)` false) is
// not written; its file is removed instead.
template <class Reader, class Missing, class Writer, class HasEntries, class Change>
auto update_or_remove_data_file(const DataFileContext& context, std::string_view file_name,
                                Reader&& read, Missing&& missing, Writer&& write,
                                HasEntries&& has_entries, Change&& change,
                                const DataFileWording& wording = kPlainWording) {
  using T = data_file_detail::ReaderValue<Reader>;
  return data_file_detail::locked_update<Reader, Missing, Writer, Change>(
      context, file_name, read, std::forward<Missing>(missing), change, wording,
      [&](const T& record) {
        return save_or_remove_data_file(context, file_name, record,
                                        static_cast<bool>(std::invoke(has_entries, record)),
                                        write, wording);
      });
}

}  // namespace tessary
