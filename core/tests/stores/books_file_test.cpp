/*
 * Tests read_book_file, which returns a single book file's bytes or packs a folder into an
 * in-memory zip archive. It also tests the helpers for error messages and for lossy UTF-8 names.
 * Single-file tests cover exact bytes, missing paths, FIFOs and devices, and the size limit.
 * Folder tests save the archive and inspect it with the unzip tool, whose verbose listing is
 * parsed into a method, mode and DOS time for each entry. The FixedClock supplies the entry times.
 * A last test, built only when TESSARY_INVOKE_PATH is defined, drives the command runner end to
 * end.
 */
#include "stores/book_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os_error.h"
#include "stores/books_support.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using test_support::run_program;
using test_support::shell_quoted;
using test_support::TempDir;
using test_support::write_file;

Timestamp at(std::string_view text) {
  auto instant = parse_timestamp(text);
  EXPECT_TRUE(instant) << text;
  return instant ? *instant : Timestamp{};
}

TEST(BookFileMessages, TheCatalogueIsInCodeOrder) {
  // The entry at index i must be the one with code i, so adding a code out of order fails here.
  for (size_t i = 0; i < std::size(kBookFileMessages); ++i) {
    EXPECT_EQ(static_cast<size_t>(kBookFileMessages[i].code), i) << kBookFileMessages[i].text;
  }
  // The Walk message fills the path and the system text into its template.
  EXPECT_EQ(book_file_message(BookFileError::Walk, {"/books/a", "Permission denied (os error 13)"}),
            "IO error for operation on /books/a: Permission denied (os error 13)");
}

// --- a single file ----------------------------------------------------------------------

class BookSingleFile : public ::testing::Test {
 protected:
  TempDir dir_;
  FixedClock clock_{at("2025-03-01T12:00:00Z")};
};

TEST_F(BookSingleFile, ComesBackByteForByte) {
  std::string bytes;
  // All 256 byte values, including zero and bytes that are not valid UTF-8, must come back
  // unchanged.
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  write_file(dir_ / "book.pdf", bytes);
  auto read = read_book_file((dir_ / "book.pdf").string(), clock_);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, bytes);

  write_file(dir_ / "empty.epub", "");
  // An empty file reads as an empty string, not as an error.
  EXPECT_EQ(read_book_file((dir_ / "empty.epub").string(), clock_).value(), "");
}

TEST_F(BookSingleFile, AMissingPathFailsWithTheSystemText) {
  EXPECT_EQ(read_book_file((dir_ / "gone.pdf").string(), clock_).error(),
            "No such file or directory (os error 2)");
  // A link to a missing target fails with the same system text as the missing path itself.
  fs::create_symlink(dir_ / "gone.pdf", dir_ / "broken.pdf");
  EXPECT_EQ(read_book_file((dir_ / "broken.pdf").string(), clock_).error(),
            "No such file or directory (os error 2)");
}

// A FIFO without a writer would block the window for ever, and a device may never end: both
// are refused before anything is read.
TEST_F(BookSingleFile, FifosAndDevicesAreRefusedAtOnce) {
  const fs::path fifo = dir_ / "book.pdf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, dir_ / "link.pdf");
  // The link is judged by what it points at, and /dev/zero is a character device, so all three get
  // the same refusal.
  for (const fs::path& path : {fifo, dir_ / "link.pdf", fs::path("/dev/zero")}) {
    EXPECT_EQ(read_book_file(path.string(), clock_).error(),
              "Cannot open " + path.string() + ": it is neither a regular file nor a folder.");
  }
}

TEST_F(BookSingleFile, AFileLargerThanAReplyCanCarryIsRefusedUnread) {
  // Sparse: as large as it claims without taking the disk space.
  const fs::path huge = dir_ / "huge.pdf";
  write_file(huge, "");
  // One byte over the limit. The message gives the limit as digits, so changing kMaxBookBytes
  // means changing this expected text.
  fs::resize_file(huge, kMaxBookBytes + 1);
  EXPECT_EQ(read_book_file(huge.string(), clock_).error(),
            "Cannot open " + huge.string() + ": a book may hold at most 536870911 bytes.");
}

struct FailureCase {
  std::string_view path;
  int os_error;
  bool cloud_advice;
};

class SingleFileFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SingleFileFailures, AdviseOnlyOnACloudTimeout) {
  const std::string cause = os_error_text(GetParam().os_error);
  const std::string expected =
      GetParam().cloud_advice ? book_file_message(BookFileError::CloudTimeout) : cause;
  // The cause is replaced by the cloud advice only when the case says so; otherwise the system
  // text comes back unchanged.
  EXPECT_EQ(single_file_failure(GetParam().path, cause), expected) << GetParam().path;
}

// Advice is given only for a timeout under the cloud folder path written with its exact case. A
// timeout elsewhere, a lower-cased path or another errno keeps the system text.
INSTANTIATE_TEST_SUITE_P(
    Books, SingleFileFailures,
    ::testing::Values(
        FailureCase{"/Users/a/Library/Mobile Documents/com~apple~CloudDocs/b.pdf", ETIMEDOUT, true},
        FailureCase{"/Users/a/Documents/b.pdf", ETIMEDOUT, false},
        FailureCase{"/Users/a/library/mobile documents/b.pdf", ETIMEDOUT, false},
        FailureCase{"/Users/a/Library/Mobile Documents/b.pdf", ENOENT, false}));

struct LossyCase {
  std::string_view bytes;
  std::string_view text;
};

class LossyNames : public ::testing::TestWithParam<LossyCase> {};

TEST_P(LossyNames, ReplaceEachIllFormedPartOnce) {
  EXPECT_EQ(utf8_lossy(GetParam().bytes), GetParam().text);
}

// Valid text passes unchanged, including a four-byte sequence. Each ill-formed piece becomes the
// three-byte replacement sequence, with counts as the comments below state.
INSTANTIATE_TEST_SUITE_P(
    Books, LossyNames,
    ::testing::Values(LossyCase{"caf\xC3\xA9", "caf\xC3\xA9"},
                      LossyCase{"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
                      // A truncated sequence is one maximal subpart: one replacement.
                      LossyCase{"\xE2\x82" "x", "\xEF\xBF\xBDx"},
                      // Surrogates and overlong forms are not UTF-8: one per byte.
                      LossyCase{"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                      LossyCase{"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                      LossyCase{"\xF0\x9F\x93\x96", "\xF0\x9F\x93\x96"}));

// --- a folder ---------------------------------------------------------------------------

struct ListedEntry {
  // Compression method as unzip prints it, such as "deflated".
  std::string method;
  // Unix mode in octal, including the file-type bits.
  std::string mode;
  // DOS date and time as unzip prints it, e.g. "2025 Mar 1 23:59:58".
  std::string modified;
};

// Name to method, octal mode and DOS time, from `unzip -Zv`, plus the names in archive order.
struct Listing {
  std::map<std::string, ListedEntry> entries;
  // Names in the order they appear, used to check that folders precede their contents.
  std::vector<std::string> order;
};

// Returns the text after label with leading spaces removed; callers pass only lines already found
// to contain label.
std::string value_after(const std::string& line, std::string_view label) {
  std::string value = line.substr(line.find(label) + label.size());
  value.erase(0, value.find_first_not_of(' '));
  return value;
}

// Parses unzip -Zv output. A line starting with "Central directory entry #" is followed by a
// dashes line and then the indented name. Later field lines fill in the most recent name.
Listing list_archive(const std::string& zip_path) {
  const auto run = run_program("unzip -Zv " + shell_quoted(zip_path));
  EXPECT_EQ(run.exit_code, 0) << run.output;
  Listing listing;
  std::istringstream lines(run.output);
  std::string line;
  std::string current;
  bool expect_name = false;
  while (std::getline(lines, line)) {
    if (line.rfind("Central directory entry #", 0) == 0) {
      std::getline(lines, line);  // the dashes
      expect_name = true;
    } else if (expect_name && !line.empty()) {
      current = line.substr(line.find_first_not_of(' '));
      listing.order.push_back(current);
      // operator[] creates the entry, so a name with none of the fields below still counts toward
      // the size.
      listing.entries[current];
      expect_name = false;
    } else if (line.find("compression method:") != std::string::npos) {
      listing.entries[current].method = value_after(line, "compression method:");
    } else if (line.find("(DOS date/time):") != std::string::npos) {
      listing.entries[current].modified = value_after(line, "(DOS date/time):");
    } else if (line.find("Unix file attributes (") != std::string::npos) {
      // Takes the first word inside the parentheses as the octal mode.
      const size_t open = line.find('(') + 1;
      listing.entries[current].mode = line.substr(open, line.find(' ', open) - open);
    }
  }
  return listing;
}

class BookFolder : public ::testing::Test {
 protected:
  // Packs through the same entry point as the command and saves the archive for unzip.
  std::string pack(const fs::path& folder) {
    auto archive = read_book_file(folder.string(), clock_);
    EXPECT_TRUE(archive) << archive.error();
    const std::string zip = (dir_ / "packed.zip").string();
    // On failure an empty file is written, so the test reports the read error above instead of
    // failing in the file write.
    write_file(zip, archive ? *archive : "");
    return zip;
  }

  TempDir dir_;
  FixedClock clock_{at("2025-03-01T23:59:59.900Z")};
};

TEST_F(BookFolder, PacksFilesAndFoldersButNoLinkLeavingIt) {
  const fs::path book = dir_ / "book";
  fs::create_directories(book / "META-INF");
  fs::create_directories(book / "OEBPS");
  fs::create_directories(book / "empty");
  write_file(book / "mimetype", "application/epub+zip");
  write_file(book / "META-INF" / "container.xml", "<container/>");
  write_file(book / "OEBPS" / "content.opf", "<package/>");
  write_file(dir_ / "private.txt", "the user's own file");
  fs::create_symlink("OEBPS/content.opf", book / "inside-link");
  fs::create_symlink("../book/mimetype", book / "out-and-back-link");
  fs::create_symlink("../private.txt", book / "outside-link");
  fs::create_symlink(dir_ / "private.txt", book / "absolute-outside-link");
  fs::create_symlink("..", book / "parent-link");
  fs::create_symlink("nowhere", book / "broken-link");
  fs::create_symlink("OEBPS", book / "folder-link");
  ASSERT_EQ(::mkfifo((book / "pipe").c_str(), 0600), 0);

  // inside-link and out-and-back-link resolve within the book and are packed with their target's
  // content, and folder-link is packed as a folder. Links leaving the book, the parent link, the
  // broken link and the FIFO are all left out.
  const std::string zip = pack(book);
  const Listing listing = list_archive(zip);
  // The clock's 23:59:59.900 shows as 23:59:58 because DOS time counts only even seconds and drops
  // the rest. Files are deflated with mode 100644, while folders are stored with mode 040755.
  const ListedEntry file{"deflated", "100644", "2025 Mar 1 23:59:58"};
  const ListedEntry folder{"none (stored)", "040755", "2025 Mar 1 23:59:58"};
  const std::map<std::string, ListedEntry> expected = {
      {"mimetype", file},        {"META-INF/", folder},      {"META-INF/container.xml", file},
      {"OEBPS/", folder},        {"OEBPS/content.opf", file}, {"empty/", folder},
      {"inside-link", file},     {"out-and-back-link", file}, {"folder-link/", folder},
  };
  // Checking the count makes any extra entry fail, such as a leaked outside link or the FIFO.
  ASSERT_EQ(listing.entries.size(), expected.size());
  for (const auto& [name, want] : expected) {
    ASSERT_TRUE(listing.entries.contains(name)) << name;
    const ListedEntry& got = listing.entries.at(name);
    EXPECT_EQ(got.method, want.method) << name;
    EXPECT_EQ(got.mode, want.mode) << name;
    EXPECT_EQ(got.modified, want.modified) << name;
  }
  // Each folder before the entries inside it.
  const auto position = [&](const std::string& name) {
    return std::find(listing.order.begin(), listing.order.end(), name) - listing.order.begin();
  };
  EXPECT_LT(position("META-INF/"), position("META-INF/container.xml"));
  EXPECT_LT(position("OEBPS/"), position("OEBPS/content.opf"));

  // unzip -tqq checks every entry's checksum. -p prints a link entry's content, which must be its
  // target's bytes.
  EXPECT_EQ(run_program("unzip -tqq " + shell_quoted(zip)).exit_code, 0);
  EXPECT_EQ(run_program("unzip -p " + shell_quoted(zip) + " inside-link").output, "<package/>");
  EXPECT_EQ(run_program("unzip -p " + shell_quoted(zip) + " out-and-back-link").output,
            "application/epub+zip");
}

TEST_F(BookFolder, GivenThroughALinkIsJudgedWhereItResolves) {
  fs::create_directories(dir_ / "real");
  write_file(dir_ / "real" / "chapter.xhtml", "<html/>");
  fs::create_symlink(dir_ / "real" / "chapter.xhtml", dir_ / "real" / "again.xhtml");
  fs::create_symlink(dir_ / "real", dir_ / "shortcut");
  // The folder is given through a symlink, yet both names inside still resolve within the real
  // folder, so both are packed as files.
  const Listing listing = list_archive(pack(dir_ / "shortcut"));
  EXPECT_EQ(listing.entries.size(), 2u);
  EXPECT_TRUE(listing.entries.contains("chapter.xhtml"));
  EXPECT_TRUE(listing.entries.contains("again.xhtml"));
}

TEST_F(BookFolder, AnEmptyFolderIsOnlyTheEndRecord) {
  fs::create_directories(dir_ / "nothing");
  auto archive = read_book_file((dir_ / "nothing").string(), clock_);
  ASSERT_TRUE(archive) << archive.error();
  // An empty folder gives 22 bytes: the 4-byte end-record signature followed by 18 zero bytes for
  // the counts, sizes, offset and comment length.
  EXPECT_EQ(*archive, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

TEST_F(BookFolder, NamesThatMeetAfterReplacementAreDuplicates) {
  fs::create_directories(dir_ / "book");
  // Both invalid bytes become the same replacement, so the two names collide and packing fails as
  // a duplicate.
  write_file(dir_ / "book" / "a\xFF", "one");
  write_file(dir_ / "book" / "a\xFE", "two");
  EXPECT_EQ(read_book_file((dir_ / "book").string(), clock_).error(),
            "invalid Zip archive: Duplicate filename");
}

TEST_F(BookFolder, AFileLargerThanAReplyCanCarryIsRefusedUnread) {
  fs::create_directories(dir_ / "book");
  write_file(dir_ / "book" / "small.xhtml", "<html/>");
  write_file(dir_ / "book" / "huge.xhtml", "");
  // One oversized file fails the whole folder, with the folder's path in the message, before any
  // content is read.
  fs::resize_file(dir_ / "book" / "huge.xhtml", kMaxBookBytes + 1);  // sparse
  EXPECT_EQ(read_book_file((dir_ / "book").string(), clock_).error(),
            "Cannot open " + (dir_ / "book").string() +
                ": a book may hold at most 536870911 bytes.");
}

#ifdef TESSARY_INVOKE_PATH
TEST(BookRunner, AThreeByteFileRepliesItsBytes) {
  TempDir dir;
  write_file(dir / "tiny.pdf", "PDF");
  // Writes one JSON call line that asks read_pdf_file for the three-byte file; it is fed to the
  // runner on stdin.
  write_file(dir / "calls.jsonl",
             "{\"id\":1,\"cmd\":\"read_pdf_file\",\"args\":{\"path\":\"" +
                 (dir / "tiny.pdf").string() + "\"}}\n");
  // --config-dir keeps the runner's state inside the temporary folder.
  const auto run = run_program(std::string(TESSARY_INVOKE_PATH) + " --no-migration --config-dir " +
                               shell_quoted((dir / "config").string()) + " < " +
                               shell_quoted((dir / "calls.jsonl").string()));
  EXPECT_EQ(run.exit_code, 0);
  // The reply carries the file's bytes as a number array: 'P', 'D' and 'F' give 80, 68 and 70.
  EXPECT_EQ(run.output, "{\"id\":1,\"ok\":[80,68,70]}\n");
}
#endif

}  // namespace
}  // namespace tessary
