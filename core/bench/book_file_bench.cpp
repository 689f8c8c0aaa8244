// Handing a book to the interface: reading a generated 50 MB PDF-like file, writing its reply
// (the JSON array of byte values the command answers with), both together, and packing an
// unpacked book folder of 200 chapters (about 12 MB) into a zip archive. Prints MB/s of input
// and the process's peak memory; FreshReplyBuffer shows how much of the reply's time is only
// the first touch of its new memory. The runner's end-to-end figure is read_pdf_file_runner.sh.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/reply.h"
#include "platform/clock.h"
#include "stores/book_file.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kBookBytes = 50u * 1000 * 1000;

// Bytes that look like a PDF's mix of text and compressed streams: all 256 values appear.
std::string book_bytes(size_t size) {
  std::string bytes(size, '\0');
  uint64_t state = 0x9e3779b97f4a7c15ull;
  for (size_t i = 0; i < size; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const bool text = (i / 4096) % 2 == 0;
    bytes[i] = text ? static_cast<char>(' ' + (state >> 58)) : static_cast<char>(state >> 56);
  }
  return bytes;
}

struct Fixture {
  fs::path dir;
  fs::path book;
  fs::path folder;
  std::string bytes;

  Fixture() {
    std::string pattern = (fs::temp_directory_path() / "tessary-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    book = dir / "book.pdf";
    bytes = book_bytes(kBookBytes);
    std::ofstream(book, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    folder = dir / "unpacked";
    fs::create_directories(folder / "META-INF");
    fs::create_directories(folder / "OEBPS" / "text");
    std::ofstream(folder / "mimetype") << "application/epub+zip";
    std::ofstream(folder / "META-INF" / "container.xml") << "<container/>";
    const std::string chapter = [] {
      std::string page;
      while (page.size() < 60'000) page += "<p>It was the best of times, it was the worst of times.</p>\n";
      return page;
    }();
    for (int i = 0; i < 200; ++i) {
      std::ofstream(folder / "OEBPS" / "text" / ("chapter" + std::to_string(i) + ".xhtml")) << chapter;
    }
  }
  ~Fixture() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

uint64_t folder_bytes(const fs::path& folder) {
  uint64_t total = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) total += entry.file_size();
  }
  return total;
}

void report_peak_memory(benchmark::State& state) {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ReadBookFile(benchmark::State& state) {
  const std::string path = fixture().book.string();
  for (auto _ : state) {
    auto bytes = tessary::read_book_file(path, tessary::system_clock());
    if (!bytes) state.SkipWithError(bytes.error().c_str());
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBookBytes));
  report_peak_memory(state);
}

void BM_EncodeReply(benchmark::State& state) {
  const std::string& bytes = fixture().bytes;
  for (auto _ : state) {
    std::string reply = tessary::encode_byte_array(bytes);
    benchmark::DoNotOptimize(reply);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBookBytes));
  report_peak_memory(state);
}

// What the encoder cannot avoid: a fresh reply buffer of four characters per byte, zeroed
// and so faulted in page by page. EncodeReply less this is the encoding proper.
void BM_FreshReplyBuffer(benchmark::State& state) {
  for (auto _ : state) {
    std::string buffer(kBookBytes * 4 + 2, '\0');
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBookBytes));
}

// The command's whole work on one book: read, then reply.
void BM_ReadPdfFileReply(benchmark::State& state) {
  const std::string path = fixture().book.string();
  for (auto _ : state) {
    auto bytes = tessary::read_book_file(path, tessary::system_clock());
    if (!bytes) state.SkipWithError(bytes.error().c_str());
    std::string reply = tessary::encode_byte_array(*bytes);
    benchmark::DoNotOptimize(reply);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBookBytes));
  report_peak_memory(state);
}

void BM_PackBookFolder(benchmark::State& state) {
  const std::string path = fixture().folder.string();
  const uint64_t input = folder_bytes(fixture().folder);
  size_t archive_size = 0;
  for (auto _ : state) {
    auto archive = tessary::read_book_file(path, tessary::system_clock());
    if (!archive) state.SkipWithError(archive.error().c_str());
    archive_size = archive->size();
    benchmark::DoNotOptimize(archive);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input));
  state.counters["archive_MB"] = static_cast<double>(archive_size) / 1e6;
  report_peak_memory(state);
}

BENCHMARK(BM_ReadBookFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshReplyBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeReply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPdfFileReply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackBookFolder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
