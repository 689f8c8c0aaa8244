// The recent books ("recent_books.json", at most 50, newest first) and the titles remembered
// for every document ever added ("cached_book_metadata.json"), which name a book in the cache
// summary after it has left the list. Ids and paths are compared byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "json/record.h"
#include "platform/clock.h"
#include "platform/data_file.h"
#include "records/library.h"

namespace tessary {

inline constexpr std::string_view kRecentBooksFile = "recent_books.json";
inline constexpr std::string_view kBookMetadataFile = "cached_book_metadata.json";
inline constexpr size_t kMaxRecentBooks = 50;

// What the interface sends when it opens a book.
struct NewRecentBook {
  std::string id;
  std::string file_path;
  std::string file_name;
  std::string file_type;
  std::string title;
  std::optional<std::string> author;
  std::optional<std::string> cover_image;
  uint32_t total_pages = 0;
};

// Where a book's file was found again.
struct MovedRecentBook {
  std::string id;
  std::string file_path;
  std::string file_name;
  std::string title;
  uint32_t total_pages = 0;
};

// The books in file order, each brought into range: `last_page` at least 1 and at most
// `total_pages` when that is known, `progress` a finite percentage. The file is not rewritten.
[[nodiscard]] Result<std::vector<RecentBook>> load_recent_books(const DataFileContext& context);
Status save_recent_books(const DataFileContext& context, const std::vector<RecentBook>& books);

// Brings one loaded book into range (see load_recent_books).
void normalize_recent_book(RecentBook& book);

// `page` of `total_pages` in percent, worked out in 32-bit floating point as the interface
// shows it (page 1 of 3 is 33.333336).
float page_progress(uint32_t page, uint32_t total_pages);

// Stable, later `last_opened_at` first (to the nanosecond); equal instants keep their order.
void sort_newest_first(std::vector<RecentBook>& books);

void drop_recent_book_duplicates(std::vector<RecentBook>& books, std::string_view id,
                                 std::string_view file_path);
void drop_recent_book(std::vector<RecentBook>& books, std::string_view id);

[[nodiscard]] Result<json::StringMap<CachedBookMetadata>> load_cached_book_metadata(
    const DataFileContext& context);
// Keeps the title trimmed of white space; a blank title is not remembered and touches no file.
Status remember_book_title(const DataFileContext& context, std::string_view doc_id,
                           std::string_view title);

// The title a listed book has (even an empty one), else the remembered one, else
// "Book {docId}".
std::string book_display_title(std::string_view doc_id,
                               const json::StringMap<std::string>& recent_titles,
                               const json::StringMap<CachedBookMetadata>& remembered_titles);

// The commands.
Status add_recent_book(const DataFileContext& context, const Clock& clock, NewRecentBook book);
[[nodiscard]] Result<std::vector<RecentBook>> get_recent_books(const DataFileContext& context);
Status remove_recent_book(const DataFileContext& context, std::string_view id);
// The stored progress always follows from the page; the interface's own figure is not used.
Status update_book_progress(const DataFileContext& context, const Clock& clock,
                            std::string_view id, uint32_t last_page);
Status update_recent_book_location(const DataFileContext& context, const Clock& clock,
                                   MovedRecentBook book);

}  // namespace tessary
