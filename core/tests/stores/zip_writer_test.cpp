/*
 * Checks the Zip writer: its message catalogue, its conversion of instants to DOS date and time
 * fields, and the archives it builds, which are written to a temp file and read back by the unzip
 * program through a shell. A writer is filled with add_directory, start_file and write calls, then
 * consumed by finish, which yields the archive bytes or an error text.
 */
#include "stores/zip_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stores/books_support.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

using test_support::run_program;
using test_support::shell_quoted;
using test_support::TempDir;
using test_support::write_file;

// A text that does not parse fails the current test but still yields a default Timestamp, so the
// caller can carry on.
Timestamp at(std::string_view text) {
  auto instant = parse_timestamp(text);
  EXPECT_TRUE(instant) << text;
  return instant ? *instant : Timestamp{};
}

TEST(ZipMessages, TheCatalogueIsInCodeOrder) {
  // Each entry's code must equal its index, so a code can be used directly as an index into the
  // catalogue.
  for (size_t i = 0; i < std::size(kZipMessages); ++i) {
    EXPECT_EQ(static_cast<size_t>(kZipMessages[i].code), i) << kZipMessages[i].text;
  }
  EXPECT_EQ(zip_message(ZipError::Io, "disk full"), "i/o error: disk full");
}

struct DosCase {
  std::string_view instant;
  uint16_t date;
  uint16_t time;
};

class DosTimes : public ::testing::TestWithParam<DosCase> {};

// The date packs years since 1980 from bit 9, the month in bits 5 to 8 and the day below; the time
// packs hours from bit 11, minutes from bit 5 and seconds halved, so 59 seconds becomes 29. 01:00
// at +02:00 is 23:00 UTC on the day before, which is why it shares the first case's date. Instants
// before 1980 give the first DOS moment, and those past 1980+127 give the last, 31 December at
// 23:59:58.
TEST_P(DosTimes, AreUtcWithTwoSecondSteps) {
  const DosDateTime dos = dos_date_time(at(GetParam().instant));
  EXPECT_EQ(dos.date, GetParam().date) << GetParam().instant;
  EXPECT_EQ(dos.time, GetParam().time) << GetParam().instant;
}

INSTANTIATE_TEST_SUITE_P(
    Zip, DosTimes,
    ::testing::Values(
        // 2025-03-01 23:59:59.9 keeps 23:59:58: cut, never rounded into the next day.
        DosCase{"2025-03-01T23:59:59.900Z", (45 << 9) | (3 << 5) | 1, (23 << 11) | (59 << 5) | 29},
        DosCase{"2025-03-02T01:00:00+02:00", (45 << 9) | (3 << 5) | 1, (23 << 11)},
        DosCase{"1980-01-01T00:00:00Z", (0 << 9) | (1 << 5) | 1, 0},
        // Outside what the format can hold: its first and last moments.
        DosCase{"1970-01-01T00:00:00Z", (0 << 9) | (1 << 5) | 1, 0},
        DosCase{"2200-06-01T12:00:00Z", (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29}));

// Writes the archive to a file and asks unzip about it.
class ZipArchive : public ::testing::Test {
 protected:
  // Returns the path shell-quoted, ready to be pasted into an unzip command line.
  std::string save(const std::string& archive) {
    const auto path = dir_ / "archive.zip";
    write_file(path, archive);
    return shell_quoted(path.string());
  }

  TempDir dir_;
};

TEST_F(ZipArchive, EntriesReadBackWholeUnderTheirNames) {
  // Large enough to take several rounds of the compressor, and not compressible to nothing.
  std::string big;
  // A fixed-seed linear congruential sequence makes the same 3,000,000 letters, drawn from 'a' to
  // 'g', on every run.
  uint32_t seed = 12345;
  for (int i = 0; i < 3'000'000; ++i) {
    seed = seed * 1103515245 + 12345;
    big.push_back(static_cast<char>('a' + (seed >> 16) % 7));
  }
  ZipWriter zip;
  ASSERT_TRUE(zip.add_directory("OEBPS/", kZipFolderMode));
  ASSERT_TRUE(zip.start_file("OEBPS/big.txt", ZipMethod::Deflated, kZipFileMode));
  // The entry's data arrives in two writes, 1000 bytes and then the rest, so the read-back shows
  // they are joined in order.
  ASSERT_TRUE(zip.write(std::string_view(big).substr(0, 1000)));
  ASSERT_TRUE(zip.write(std::string_view(big).substr(1000)));
  // Starting the next file with no write in between leaves "empty" with zero bytes of content.
  ASSERT_TRUE(zip.start_file("empty", ZipMethod::Deflated, kZipFileMode));
  ASSERT_TRUE(zip.start_file("stored \xC3\xA9.txt", ZipMethod::Stored, kZipFileMode));
  ASSERT_TRUE(zip.write("plain"));
  auto archive = std::move(zip).finish();
  ASSERT_TRUE(archive) << archive.error();
  const std::string file = save(*archive);

  // unzip -tqq tests every entry quietly, -p prints an entry's content, and -Z1 lists names one
  // per line in archive order.
  EXPECT_EQ(run_program("unzip -tqq " + file).exit_code, 0);
  EXPECT_EQ(run_program("unzip -p " + file + " OEBPS/big.txt").output, big);
  const auto empty = run_program("unzip -p " + file + " empty");
  EXPECT_EQ(empty.exit_code, 0);
  EXPECT_EQ(empty.output, "");
  EXPECT_EQ(run_program("unzip -p " + file + " 'stored \xC3\xA9.txt'").output, "plain");
  EXPECT_EQ(run_program("unzip -Z1 " + file).output,
            "OEBPS/\nOEBPS/big.txt\nempty\nstored \xC3\xA9.txt\n");
}

TEST_F(ZipArchive, NoEntriesIsOnlyTheEndRecord) {
  auto archive = ZipWriter().finish();
  ASSERT_TRUE(archive);
  // With no entries, every count, size and offset in the end record is zero: its four-byte
  // signature and 18 zero bytes, 22 bytes in all.
  EXPECT_EQ(*archive, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

TEST_F(ZipArchive, MoreEntriesThanTheClassicCountCarryAZip64EndRecord) {
  ZipWriter zip;
  // 70,000 is above 65,535, the largest count the classic 16-bit end-record field can hold.
  constexpr int kEntries = 70'000;
  for (int i = 0; i < kEntries; ++i) {
    ASSERT_TRUE(zip.add_directory("d" + std::to_string(i) + "/", kZipFolderMode));
  }
  auto archive = std::move(zip).finish();
  ASSERT_TRUE(archive);
  const std::string file = save(*archive);
  EXPECT_EQ(run_program("unzip -tqq " + file).exit_code, 0);
  const auto listing = run_program("unzip -Z1 " + file).output;
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), kEntries);
}

TEST(ZipRefusals, NameTheFault) {
  // A limit of 4 bytes per entry lets "1234" through and refuses the fifth byte.
  ZipWriter zip(ZipWriterOptions{.max_entry_bytes = 4});
  EXPECT_EQ(zip.write("x").error(), "No file has been started");
  ASSERT_TRUE(zip.start_file("a", ZipMethod::Deflated, kZipFileMode));
  EXPECT_EQ(zip.start_file("a", ZipMethod::Deflated, kZipFileMode).error(),
            "invalid Zip archive: Duplicate filename");
  // Starting "b" after the refused duplicate still works, so a refusal leaves the writer usable.
  ASSERT_TRUE(zip.start_file("b", ZipMethod::Deflated, kZipFileMode));
  ASSERT_TRUE(zip.write("1234"));
  EXPECT_EQ(zip.write("5").error(), "Large file option has not been set");
}

}  // namespace
}  // namespace tessary
