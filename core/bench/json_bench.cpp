// Reading and writing a generated translation-cache file of about 30 MB (100,000 entries, keys
// of about 110 bytes, CJK values): our reader and writer beside nlohmann-json doing the same
// work, and simdjson (read only) filling the same map. Prints MB/s and the ratios.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "json/record.h"
#include "records/caches.h"

namespace {

using tessary::CachedTranslations;
using Map = tessary::json::StringMap<std::string>;

// Keys of about 110 bytes: a 12-digit hex doc shared by 400 consecutive entries, page i / 40 + 1
// and sentence i % 97, then a 64-digit hex hash; e.g. i = 401 gives page 11, sentence 13.
std::string make_key(int i) {
  char doc[16];
  std::snprintf(doc, sizeof doc, "%012x", 0x5a17c0de + i / 400);
  char hash[72];
  std::snprintf(hash, sizeof hash, "%016llx%016llx%016llx%016llx", 0x9e3779b97f4a7c15ull * (i + 1),
                0xbf58476d1ce4e5b9ull * (i + 7), 0x94d049bb133111ebull * (i + 3), 0x2545f4914f6cdd1dull * (i + 5));
  return std::string(doc) + "|" + doc + ":p" + std::to_string(i / 40 + 1) + ":" + std::to_string(i % 97) +
         "f3a9|" + hash + "|zh-CN|sentence-v1";
}

std::string make_value(int i) {
  static const char* const kWords[] = {"这是", "一个", "关于", "翻译", "的句子", "，", "阅读", "书籍", "「引用」", "。"};
  std::string v;
  // Picks 25 of the ten fragments by (i + 7k) % 10, so neighbouring values differ in order.
  for (int k = 0; k < 25; ++k) v += kWords[(i + k * 7) % 10];
  if (i % 50 == 0) v += "\\ \"quoted\" \n";  // a few values need escapes
  return v;
}

// Built once and shared by every benchmark and the round-trip check, so all of them work on the
// same 100,000 entries.
const CachedTranslations& sample_cache() {
  static const CachedTranslations cache = [] {
    CachedTranslations c;
    c.entries.reserve(100'000);
    for (int i = 0; i < 100'000; ++i) c.entries.emplace(make_key(i), make_value(i));
    return c;
  }();
  return cache;
}

const std::string& sample_text() {
  // Written once by our writer; it is the input of all three readers and the byte count of both
  // writers, so every MB/s figure uses the same size.
  static const std::string text = tessary::json::write_pretty(sample_cache());
  return text;
}

void BM_ReadTessary(benchmark::State& state) {
  const std::string& text = sample_text();
  for (auto _ : state) {
    auto cache = tessary::json::read_text<CachedTranslations>(text);
    if (!cache.ok() || cache->entries.size() != 100'000) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(cache);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ReadNlohmann(benchmark::State& state) {
  const std::string& text = sample_text();
  for (auto _ : state) {
    Map map;
    // Parses the whole document into a tree first, then copies each entry into the same map type
    // ours fills.
    auto doc = nlohmann::json::parse(text);
    for (auto& [k, v] : doc["entries"].items()) map.emplace(k, v.get<std::string>());
    benchmark::DoNotOptimize(map);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ReadSimdjson(benchmark::State& state) {
  // The padded copy and the parser are made once outside the loop; each iteration only walks the
  // document and fills a fresh map.
  const simdjson::padded_string padded(sample_text());
  simdjson::ondemand::parser parser;
  for (auto _ : state) {
    Map map;
    auto doc = parser.iterate(padded);
    for (auto member : doc["entries"].get_object()) {
      std::string_view key = member.unescaped_key();
      std::string_view value = member.value().get_string();
      map.emplace(key, value);
    }
    benchmark::DoNotOptimize(map);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample_text().size()));
}

void BM_WriteTessary(benchmark::State& state) {
  const CachedTranslations& cache = sample_cache();
  // Lives outside the loop and is cleared each time, so every iteration appends into the same
  // string.
  std::string out;
  for (auto _ : state) {
    out.clear();
    tessary::json::append_pretty(out, cache);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample_text().size()));
}

void BM_WriteNlohmann(benchmark::State& state) {
  const CachedTranslations& cache = sample_cache();
  for (auto _ : state) {
    nlohmann::json doc;
    auto& entries = doc["entries"] = nlohmann::json::object();
    for (const auto& [k, v] : cache.entries) entries[k] = v;
    std::string out = doc.dump(2);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample_text().size()));
}

// Keeps each run's throughput so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Keeps each run's bytes_per_second under its name, then prints the usual console output.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end()) rates_[run.benchmark_name()] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // A benchmark left out by a filter reads as 0.
    auto rate = [&](const char* name) { return rates_.count(name) ? rates_[name] : 0.0; };
    const double read = rate("BM_ReadTessary"), write = rate("BM_WriteTessary");
    std::printf("\nfile: %.1f MB, 100000 entries\n", sample_text().size() / 1e6);
    std::printf("read:  tessary %.0f MB/s, nlohmann %.0f MB/s (%.1fx), simdjson %.0f MB/s (simdjson/tessary %.2f)\n",
                read / 1e6, rate("BM_ReadNlohmann") / 1e6, read / rate("BM_ReadNlohmann"),
                rate("BM_ReadSimdjson") / 1e6, rate("BM_ReadSimdjson") / read);
    std::printf("write: tessary %.0f MB/s, nlohmann %.0f MB/s (%.1fx)\n", write / 1e6,
                rate("BM_WriteNlohmann") / 1e6, write / rate("BM_WriteNlohmann"));
    // The round trip the cache relies on: read, write, read again, equal.
    auto first = tessary::json::read_text<CachedTranslations>(sample_text());
    const std::string again = tessary::json::write_pretty(*first);
    auto second = tessary::json::read_text<CachedTranslations>(again);
    std::printf("round trip: %s\n", second.ok() && second->entries == sample_cache().entries ? "equal" : "DIFFERENT");
  }

 private:
  std::map<std::string, double> rates_;
};

}  // namespace

BENCHMARK(BM_ReadTessary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadNlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSimdjson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTessary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteNlohmann)->Unit(benchmark::kMillisecond);

// Its own main instead of BENCHMARK_MAIN so the ratio reporter is used; Initialize still takes the
// usual benchmark flags.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
