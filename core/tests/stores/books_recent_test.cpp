/*
 * Tests the recent-books store against a real temporary config folder: adding, removing, moving
 * and updating the progress of books, the cap on listed books, remembered titles, how loading
 * brings stored pages and progress into range, and book_display_title. The RecentBooks fixture
 * builds a DataFileContext on the default file system over that folder, plus a FixedClock that
 * each add() moves on by one second, so every added book gets a distinct opening time. listed()
 * shows the order get_recent_books returns and in_file_order() the order stored in the file, and
 * several tests compare the two. The parameterised suites reuse the fixture with tables of stored
 * or updated values and their expected results.
 */
#include "stores/recent_books_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// Parses a fixed instant for the tests; a parse failure is recorded against the test and a default
// Timestamp is returned, so the fixture still builds and the failure shows up as a test error.
Timestamp at(std::string_view text) {
  auto instant = parse_timestamp(text);
  EXPECT_TRUE(instant) << text;
  return instant ? *instant : Timestamp{};
}

// Builds the input for add_recent_book with no author or cover; only the id, path, title and page
// count vary between tests, so file_name and file_type are the same for every book made here.
NewRecentBook new_book(std::string id, std::string path, std::string title = "A Title",
                       uint32_t total_pages = 10) {
  return NewRecentBook{.id = std::move(id),
                       .file_path = std::move(path),
                       .file_name = "book.pdf",
                       .file_type = "pdf",
                       .title = std::move(title),
                       .author = std::nullopt,
                       .cover_image = std::nullopt,
                       .total_pages = total_pages};
}

// Reduces a list to its ids so order checks can compare whole sequences in one expectation.
std::vector<std::string> ids_of(const std::vector<RecentBook>& books) {
  std::vector<std::string> ids;
  for (const RecentBook& book : books) ids.push_back(book.id);
  return ids;
}

class RecentBooks : public ::testing::Test {
 protected:
  // On a load error, records the message as a failure and returns an empty list, so later index
  // checks fail cleanly instead of touching an empty Result.
  std::vector<RecentBook> listed() {
    auto books = get_recent_books(context_);
    EXPECT_TRUE(books) << books.error();
    return books ? *books : std::vector<RecentBook>{};
  }
  // Reads the list as stored, without the reordering that get_recent_books applies; the progress
  // and move tests use it to show that updates leave a book's place in the file unchanged.
  std::vector<RecentBook> in_file_order() {
    auto books = load_recent_books(context_);
    EXPECT_TRUE(books) << books.error();
    return books ? *books : std::vector<RecentBook>{};
  }
  // Moving the clock on first gives each add a later timestamp than the one before. The ASSERT
  // only returns from this helper, so the calling test goes on after a failed add.
  void add(NewRecentBook book) {
    clock_.advance(std::chrono::seconds(1));
    Status added = add_recent_book(context_, clock_, std::move(book));
    ASSERT_TRUE(added) << added.error();
  }
  // Loads the remembered-title map, which outlives removal and eviction from the recent list.
  json::StringMap<CachedBookMetadata> titles() {
    auto remembered = load_cached_book_metadata(context_);
    EXPECT_TRUE(remembered) << remembered.error();
    return remembered ? *remembered : json::StringMap<CachedBookMetadata>{};
  }
  fs::path file(std::string_view name) const { return config_ / name; }

  // The order of these members matters: config_ is built from root_, resolver_ from config_ and
  // context_ from resolver_, and members are initialised in declaration order.
  TempDir root_;
  fs::path config_ = root_ / "com.qel.tessary";
  ConfigDirResolver resolver_{config_};
  DataFileContext context_{resolver_, default_file_system()};
  FixedClock clock_{at("2025-03-01T10:00:00Z")};
};

// Reading with no file creates nothing, while progress updates and removals of an unknown id both
// write an empty list in two-space indented form, even after the file has been deleted in between.
TEST_F(RecentBooks, NoFileListsNothingAndOnlyChangesCreateIt) {
  EXPECT_TRUE(listed().empty());
  EXPECT_FALSE(fs::exists(config_));
  ASSERT_TRUE(update_book_progress(context_, clock_, "nobody", 3));
  EXPECT_EQ(read_file(file(kRecentBooksFile)), "{\n  \"books\": []\n}");
  fs::remove(file(kRecentBooksFile));
  ASSERT_TRUE(remove_recent_book(context_, "nobody"));
  EXPECT_EQ(read_file(file(kRecentBooksFile)), "{\n  \"books\": []\n}");
}

// Covers three rules of add: the new book goes first, an entry for the same path under another id
// is replaced, and re-adding an id resets it to page 1 with zero progress.
TEST_F(RecentBooks, AddingPutsTheBookFirstFreshAndReplacesItsPath) {
  add(new_book("a", "/books/a.pdf"));
  add(new_book("b", "/books/b.pdf"));
  ASSERT_TRUE(update_book_progress(context_, clock_, "a", 7));
  // The same file under another id replaces the book listed for it.
  add(new_book("c", "/books/b.pdf"));
  EXPECT_EQ(ids_of(listed()), (std::vector<std::string>{"c", "a"}));
  // Added again: first, back at page 1 with no progress.
  add(new_book("a", "/books/a.pdf"));
  const auto books = listed();
  ASSERT_EQ(ids_of(books), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(books[0].last_page, 1u);
  EXPECT_EQ(books[0].progress, 0.0f);
  EXPECT_EQ(books[0].last_opened_at, clock_.now());
}

// With 51 distinct adds, doc50 is newest and doc0 oldest; the list keeps kMaxRecentBooks entries
// with doc1 last, so doc0 was evicted, yet its title remains in the metadata file.
TEST_F(RecentBooks, TheFiftyFirstBookPushesOutTheOldestWhoseTitleStays) {
  for (int i = 0; i < 51; ++i) {
    add(new_book("doc" + std::to_string(i), "/books/" + std::to_string(i), "Title " + std::to_string(i)));
  }
  const auto books = listed();
  ASSERT_EQ(books.size(), kMaxRecentBooks);
  EXPECT_EQ(books.front().id, "doc50");
  EXPECT_EQ(books.back().id, "doc1");
  EXPECT_EQ(titles().at("doc0").title, "Title 0");
}

// A title made only of whitespace, including non-ASCII spaces, creates no metadata file. Other
// titles are remembered with the surrounding spaces trimmed, the trailing no-break space included,
// while the list keeps the title exactly as given.
TEST_F(RecentBooks, TitlesAreRememberedTrimmedAndBlankOnesNotAtAll) {
  add(new_book("blank", "/books/blank", " \t\xE3\x80\x80 "));  // ideographic space too
  EXPECT_FALSE(fs::exists(file(kBookMetadataFile)));
  add(new_book("spaced", "/books/spaced", "  Moby Dick\xC2\xA0"));
  EXPECT_EQ(titles().at("spaced").title, "Moby Dick");
  EXPECT_EQ(listed().front().title, "  Moby Dick\xC2\xA0");

  // Removed books keep their title; moved books remember the new one.
  ASSERT_TRUE(remove_recent_book(context_, "spaced"));
  EXPECT_EQ(ids_of(listed()), (std::vector<std::string>{"blank"}));
  EXPECT_EQ(titles().at("spaced").title, "Moby Dick");
  // The id "elsewhere" was never listed, yet the move still records its title.
  ASSERT_TRUE(update_recent_book_location(
      context_, clock_,
      MovedRecentBook{.id = "elsewhere", .file_path = "/x", .file_name = "x", .title = "New"}));
  EXPECT_EQ(titles().at("elsewhere").title, "New");
}

// progress is kept as text so values such as "100.5" or "-1" go into the JSON exactly as written;
// want_page and want_progress are what the load should give.
struct StoredBook {
  uint32_t last_page;
  uint32_t total_pages;
  std::string_view progress;  // as written in the file
  uint32_t want_page;
  float want_progress;
};

class RecentBookLoading : public RecentBooks, public ::testing::WithParamInterface<StoredBook> {};

// Writes one stored book by hand and loads it, checking the range rules without going through add.
TEST_P(RecentBookLoading, BringsPageAndProgressIntoRange) {
  const StoredBook& c = GetParam();
  fs::create_directories(config_);
  write_file(file(kRecentBooksFile),
             "{\"books\": [{\"id\": \"a\", \"file_path\": \"/a\", \"file_name\": \"a\", "
             "\"file_type\": \"pdf\", \"title\": \"A\", \"total_pages\": " +
                 std::to_string(c.total_pages) + ", \"last_page\": " + std::to_string(c.last_page) +
                 ", \"progress\": " + std::string(c.progress) +
                 ", \"last_opened_at\": \"2025-01-01T00:00:00Z\"}]}");
  const std::string before = read_file(file(kRecentBooksFile));
  const auto books = in_file_order();
  ASSERT_EQ(books.size(), 1u);
  EXPECT_EQ(books[0].last_page, c.want_page);
  EXPECT_EQ(books[0].progress, c.want_progress);
  EXPECT_EQ(read_file(file(kRecentBooksFile)), before);  // the load rewrites nothing
}

// Worked cases: page 0 is raised to 1 and an out-of-range 250 is replaced by 1 of 10 pages, giving
// 10. A progress of 30 stays even though the page implies 10. Page 12 of 10 drops to 10, and -1
// becomes 10/10, giving 100. 100.5 on page 1 of 3 gives 33.333336 in float. With 0 total pages,
// the page is only raised to at least 1 and progress becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Books, RecentBookLoading,
    ::testing::Values(StoredBook{0, 10, "250", 1, 10.0f},  // out of range: from the page
                      StoredBook{0, 10, "30", 1, 30.0f},   // in range: kept as it is
                      StoredBook{12, 10, "-1", 10, 100.0f},
                      StoredBook{1, 3, "100.5", 1, 33.333336f},  // 32-bit arithmetic
                      StoredBook{7, 0, "-5", 7, 0.0f},
                      StoredBook{0, 0, "250", 1, 0.0f}));

struct ProgressCase {
  uint32_t total_pages;
  uint32_t last_page;
  uint32_t want_page;
  float want_progress;
};

// Same fixture, parameterised over a total page count and the page passed to update_book_progress.
class RecentBookProgress : public RecentBooks, public ::testing::WithParamInterface<ProgressCase> {};

// "read" is added first and "newer" second, so "read" sits last in the file; the update must set
// its page and timestamp without moving it there, while listed() then puts it first.
TEST_P(RecentBookProgress, FollowsFromThePageInListOrder) {
  const ProgressCase& c = GetParam();
  add(new_book("read", "/books/read", "Read", c.total_pages));
  add(new_book("newer", "/books/newer"));
  // Makes the update's timestamp strictly later than the add of "newer", so listed() has a clear
  // winner.
  clock_.advance(std::chrono::seconds(1));
  ASSERT_TRUE(update_book_progress(context_, clock_, "read", c.last_page));
  const auto stored = in_file_order();
  ASSERT_EQ(ids_of(stored), (std::vector<std::string>{"newer", "read"}));  // not re-sorted
  EXPECT_EQ(stored[1].last_page, c.want_page);
  EXPECT_EQ(stored[1].progress, c.want_progress);
  EXPECT_EQ(stored[1].last_opened_at, clock_.now());
  EXPECT_EQ(ids_of(listed()), (std::vector<std::string>{"read", "newer"}));
}

// Worked cases: page 12 of 10 is capped at 10 for 100; page 0 is raised to 1 for 10; page 1 of 3
// gives 33.333336; with 0 pages, page 5 is kept and progress is 0.
INSTANTIATE_TEST_SUITE_P(Books, RecentBookProgress,
                         ::testing::Values(ProgressCase{10, 12, 10, 100.0f},
                                           ProgressCase{10, 0, 1, 10.0f},
                                           ProgressCase{3, 1, 1, 33.333336f},
                                           ProgressCase{0, 5, 5, 0.0f}));

// The file holds the shortest text that reads back as the same 32-bit float, 33.333336, followed
// by a comma because more fields come after it.
TEST_F(RecentBooks, ProgressIsWrittenInThirtyTwoBitForm) {
  add(new_book("a", "/books/a", "A", 3));
  ASSERT_TRUE(update_book_progress(context_, clock_, "a", 1));
  EXPECT_NE(read_file(file(kRecentBooksFile)).find("\"progress\": 33.333336,"), std::string::npos);
}

// MovedRecentBook carries no file type, so the type "pdf" from the add survives the move. The
// stored page 8 stays in the file above the new total of 4 and is only capped when loaded. The
// move's timestamp puts "a" first in listed() but not in the file.
TEST_F(RecentBooks, AMoveKeepsPlaceTypeAndPage) {
  add(new_book("a", "/books/a.pdf", "A", 10));
  ASSERT_TRUE(update_book_progress(context_, clock_, "a", 8));
  add(new_book("b", "/books/b.pdf"));
  clock_.advance(std::chrono::seconds(5));
  ASSERT_TRUE(update_recent_book_location(
      context_, clock_,
      MovedRecentBook{
          .id = "a", .file_path = "/moved/a.pdf", .file_name = "a.pdf", .title = " A ", .total_pages = 4}));
  const auto stored = in_file_order();
  ASSERT_EQ(ids_of(stored), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(stored[1].file_path, "/moved/a.pdf");
  EXPECT_EQ(stored[1].title, " A ");
  EXPECT_EQ(stored[1].file_type, "pdf");
  EXPECT_EQ(stored[1].total_pages, 4u);
  EXPECT_EQ(stored[1].last_page, 4u);  // brought into range when loaded
  EXPECT_NE(read_file(file(kRecentBooksFile)).find("\"last_page\": 8,"), std::string::npos);
  EXPECT_EQ(ids_of(listed()), (std::vector<std::string>{"a", "b"}));
}

// The metadata file "{}" lacks the books field, so the add fails with the parser's message and the
// recent list file stays byte for byte as before.
TEST_F(RecentBooks, AnUnreadableTitleFileStopsTheAddBeforeTheListIsWritten) {
  add(new_book("a", "/books/a"));
  write_file(file(kBookMetadataFile), "{}");
  const std::string before = read_file(file(kRecentBooksFile));
  const Status added = add_recent_book(context_, clock_, new_book("b", "/books/b"));
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error(), "missing field `books` at line 1 column 2");
  EXPECT_EQ(read_file(file(kRecentBooksFile)), before);
  // A blank title never reads the title file, so it still goes through.
  EXPECT_TRUE(add_recent_book(context_, clock_, new_book("c", "/books/c", "  ")));
}

// One malformed entry makes every command fail with the same located parse error and leaves the
// file as written, so nothing overwrites data that could not be read.
TEST_F(RecentBooks, AMalformedListFailsEveryCommandAndStaysAsItIs) {
  fs::create_directories(config_);
  write_file(file(kRecentBooksFile), "{\"books\": [1]}");
  const std::string message = get_recent_books(context_).error();
  EXPECT_NE(message.find(" at line 1 column "), std::string::npos) << message;
  EXPECT_EQ(add_recent_book(context_, clock_, new_book("a", "/a")).error(), message);
  EXPECT_EQ(remove_recent_book(context_, "a").error(), message);
  EXPECT_EQ(update_book_progress(context_, clock_, "a", 1).error(), message);
  EXPECT_EQ(read_file(file(kRecentBooksFile)), "{\"books\": [1]}");
}

struct DisplayCase {
  std::string_view doc_id;
  std::string_view want;
};

// book_display_title takes plain maps, so this suite needs no files or fixture.
class BookDisplayTitles : public ::testing::TestWithParam<DisplayCase> {};

// The recent map wins, even with an empty title or when a remembered one also exists. Next comes
// the remembered title; otherwise the result is "Book " plus the id. Lookups are case-sensitive,
// so "Gone" falls through to "Book Gone".
TEST_P(BookDisplayTitles, PreferTheListThenTheRememberedTitle) {
  const json::StringMap<std::string> recent = {{"listed", "Listed"}, {"untitled", ""}};
  const json::StringMap<CachedBookMetadata> remembered = {{"listed", {"Old"}}, {"gone", {"Gone"}}};
  EXPECT_EQ(book_display_title(GetParam().doc_id, recent, remembered), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Books, BookDisplayTitles,
                         ::testing::Values(DisplayCase{"listed", "Listed"},
                                           DisplayCase{"untitled", ""},
                                           DisplayCase{"gone", "Gone"},
                                           DisplayCase{"Gone", "Book Gone"},
                                           DisplayCase{"pdf-1a2b", "Book pdf-1a2b"}));

}  // namespace
}  // namespace tessary
