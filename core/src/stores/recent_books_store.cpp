/*
 * Keeps the recent-books list and the remembered titles in two data files. Each command that
 * changes the list takes the list file's lock, then loads and normalizes every entry, edits the
 * vector in memory and saves the whole list. Titles are written to the metadata file before the
 * list is saved, so a failed title write leaves the list file untouched. Reads take no lock and
 * sort and cap only the copy they return.
 */
#include "stores/recent_books_store.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/text.h"
#include "stores/store_lock.h"

namespace tessary {
namespace {

// Fallbacks handed to the loaders, giving an empty record in place of file content.
RecentBooksData no_books() { return RecentBooksData{}; }
CachedBookMetadataData no_titles() { return CachedBookMetadataData{}; }

// NaN and infinities fail the first test; finite values must lie in [0, 100].
bool is_valid_progress(float progress) {
  return std::isfinite(progress) && progress >= 0.0f && progress <= 100.0f;
}

// The pointer goes into `books` and must not be used after the vector is erased from or grows.
RecentBook* find_first(std::vector<RecentBook>& books, std::string_view id) {
  const auto at = std::find_if(books.begin(), books.end(),
                               [&](const RecentBook& book) { return book.id == id; });
  return at == books.end() ? nullptr : &*at;
}

}  // namespace

// Callers here pass it only a nonzero total. For example, 1 of 3 gives 0.33333334f × 100 =
// 33.333336.
float page_progress(uint32_t page, uint32_t total_pages) {
  const float ratio = static_cast<float>(page) / static_cast<float>(total_pages);
  return ratio * 100.0f;
}

// With 10 pages, page 0 becomes 1 and page 12 becomes 10; a NaN progress is then recomputed from
// that page. A valid progress is kept even if it disagrees with the page.
void normalize_recent_book(RecentBook& book) {
  if (book.total_pages > 0) {
    book.last_page = book.last_page == 0 ? 1 : std::min(book.last_page, book.total_pages);
    if (!is_valid_progress(book.progress)) {
      book.progress = page_progress(book.last_page, book.total_pages);
    }
  } else {
    if (book.last_page == 0) book.last_page = 1;
    if (!is_valid_progress(book.progress)) book.progress = 0.0f;
  }
}

// Loading never saves, so normalized values reach the file only when a command saves the list.
Result<std::vector<RecentBook>> load_recent_books(const DataFileContext& context) {
  auto data = load_data_file(context, kRecentBooksFile, deserialize_recent_books_data, no_books);
  if (!data) return std::move(data).take_error();
  std::vector<RecentBook> books = std::move(data->books);
  for (RecentBook& book : books) normalize_recent_book(book);
  return books;
}

Status save_recent_books(const DataFileContext& context, const std::vector<RecentBook>& books) {
  // The writer takes the wrapper record; the list is copied once into it.
  return save_data_file(context, kRecentBooksFile, RecentBooksData{books},
                        serialize_recent_books_data_pretty);
}

// Stability keeps entries opened at the same instant in their file order.
void sort_newest_first(std::vector<RecentBook>& books) {
  std::stable_sort(books.begin(), books.end(), [](const RecentBook& a, const RecentBook& b) {
    return a.last_opened_at > b.last_opened_at;
  });
}

// An entry matching either the id or the path goes, so a file reopened under a new id replaces its
// old entry.
void drop_recent_book_duplicates(std::vector<RecentBook>& books, std::string_view id,
                                 std::string_view file_path) {
  std::erase_if(books, [&](const RecentBook& book) {
    return book.id == id || book.file_path == file_path;
  });
}

void drop_recent_book(std::vector<RecentBook>& books, std::string_view id) {
  std::erase_if(books, [&](const RecentBook& book) { return book.id == id; });
}

Result<json::StringMap<CachedBookMetadata>> load_cached_book_metadata(
    const DataFileContext& context) {
  auto data = load_data_file(context, kBookMetadataFile, deserialize_cached_book_metadata_data,
                             no_titles);
  if (!data) return std::move(data).take_error();
  return std::move(data->books);
}

Status remember_book_title(const DataFileContext& context, std::string_view doc_id,
                           std::string_view title) {
  // Blank or whitespace-only titles stop here without opening the metadata file.
  const std::string_view kept = trim(title);
  if (kept.empty()) return Status::success();
  // The map holds at least this title afterwards, so the file is always written.
  return update_data_file(context, kBookMetadataFile, deserialize_cached_book_metadata_data,
                          no_titles, serialize_cached_book_metadata_data_pretty,
                          [&](CachedBookMetadataData& data) {
                            // A later title for the same document replaces the earlier one.
                            data.books.insert_or_assign(std::string(doc_id),
                                                        CachedBookMetadata{std::string(kept)});
                          });
}

// An entry in `recent_titles` wins even when its title is empty.
std::string book_display_title(std::string_view doc_id,
                               const json::StringMap<std::string>& recent_titles,
                               const json::StringMap<CachedBookMetadata>& remembered_titles) {
  const std::string key(doc_id);
  if (auto recent = recent_titles.find(key); recent != recent_titles.end()) return recent->second;
  if (auto remembered = remembered_titles.find(key); remembered != remembered_titles.end()) {
    return remembered->second.title;
  }
  // For example, id "abc" with no title anywhere gives "Book abc".
  return "Book " + key;
}

Status add_recent_book(const DataFileContext& context, const Clock& clock, NewRecentBook book) {
  // The lock is held from the load to the save, so a concurrent command cannot save the list in
  // between.
  DataFileLock lock(context, kRecentBooksFile);
  auto books = load_recent_books(context);
  if (!books) return std::move(books).take_error();
  // Old entries are dropped first, so the new entry is the only one with this id or path.
  drop_recent_book_duplicates(*books, book.id, book.file_path);
  // If the title cannot be written, the command returns before the list is saved.
  if (auto remembered = remember_book_title(context, book.id, book.title); !remembered) {
    return remembered;
  }
  // Reopening starts again at page 1 with progress 0, because any earlier entry was dropped above.
  books->push_back(RecentBook{
      .id = std::move(book.id),
      .file_path = std::move(book.file_path),
      .file_name = std::move(book.file_name),
      .file_type = std::move(book.file_type),
      .title = std::move(book.title),
      .author = std::move(book.author),
      .cover_image = std::move(book.cover_image),
      .total_pages = book.total_pages,
      .last_page = 1,
      .progress = 0.0f,
      .last_opened_at = clock.now(),
  });
  // A single entry needs no sorting or cap. With 51 entries, sorting then cutting drops the one
  // with the oldest last_opened_at.
  if (books->size() > 1) {
    sort_newest_first(*books);
    if (books->size() > kMaxRecentBooks) books->resize(kMaxRecentBooks);
  }
  return save_recent_books(context, *books);
}

// No lock is taken, since nothing is written.
Result<std::vector<RecentBook>> get_recent_books(const DataFileContext& context) {
  auto books = load_recent_books(context);
  // The error is passed back in the same Result type.
  if (!books) return books;
  // Shown in order and capped without rewriting the file; the next add puts it right.
  sort_newest_first(*books);
  if (books->size() > kMaxRecentBooks) books->resize(kMaxRecentBooks);
  return books;
}

Status remove_recent_book(const DataFileContext& context, std::string_view id) {
  DataFileLock lock(context, kRecentBooksFile);
  auto books = load_recent_books(context);
  if (!books) return std::move(books).take_error();
  // The title is read before the drop below, which would leave `listed` dangling.
  if (const RecentBook* listed = find_first(*books, id)) {
    // Remembered before it goes, so the cache summary can still name the book.
    if (auto remembered = remember_book_title(context, id, listed->title); !remembered) {
      return remembered;
    }
  }
  // The list is saved even when the id was not listed.
  drop_recent_book(*books, id);
  return save_recent_books(context, *books);
}

Status update_book_progress(const DataFileContext& context, const Clock& clock,
                            std::string_view id, uint32_t last_page) {
  DataFileLock lock(context, kRecentBooksFile);
  auto books = load_recent_books(context);
  if (!books) return std::move(books).take_error();
  // An unknown id changes nothing, yet the list is still saved.
  if (RecentBook* book = find_first(*books, id)) {
    if (book->total_pages > 0) {
      // With 200 pages, page 250 becomes 200 at progress 100, and page 0 becomes 1.
      book->last_page = last_page == 0 ? 1 : std::min(last_page, book->total_pages);
      book->progress = page_progress(book->last_page, book->total_pages);
    } else {
      // When the page count is unknown, the page is kept as given and progress stays 0.
      book->last_page = last_page == 0 ? 1 : last_page;
      book->progress = 0.0f;
    }
    book->last_opened_at = clock.now();
  }
  // Not re-sorted: the list order changes at the next add, the reply order at the next get.
  return save_recent_books(context, *books);
}

Status update_recent_book_location(const DataFileContext& context, const Clock& clock,
                                   MovedRecentBook moved) {
  // The title is written before the list lock is taken; a blank title writes nothing.
  if (auto remembered = remember_book_title(context, moved.id, moved.title); !remembered) {
    return remembered;
  }
  DataFileLock lock(context, kRecentBooksFile);
  auto books = load_recent_books(context);
  if (!books) return std::move(books).take_error();
  // An unknown id still leads to a save of the unchanged list.
  if (RecentBook* book = find_first(*books, moved.id)) {
    // The page may now lie beyond the new page count; the next load brings it into range.
    book->file_path = std::move(moved.file_path);
    book->file_name = std::move(moved.file_name);
    book->title = std::move(moved.title);
    book->total_pages = moved.total_pages;
    book->last_opened_at = clock.now();
  }
  return save_recent_books(context, *books);
}

}  // namespace tessary
