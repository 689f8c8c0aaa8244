// Sentence batches end to end through the headless runner, against the fake model service in
// echo mode with no delay: 300 batches of 30 sentences, one after another, each waited for
// before the next is sent, with the sentence cache filled beforehand with 0, 20,000 and
// 100,000 entries. Every batch is new, so each call reads the cache, asks the model and
// stores 30 entries. Prints the time per call (p50, p95) and the bytes the runner read and
// wrote per call, beside the floor: one read, parse and write of the cache file at that size.
// Never fails a build: it only prints.
//
//   translate_bench [path/to/tessary-invoke] [path/to/fake-model-server]
//
// Both default to the programs built beside this one.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/config_dir.h"
#include "platform/data_file.h"
#include "platform/file_system.h"
#include "records/caches.h"
#include "stores/sentence_cache.h"

extern char** environ;

namespace tessary {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kBatches = 300;
constexpr int kSentencesPerBatch = 30;
constexpr int kCacheSizes[] = {0, 20'000, 100'000};
constexpr int kFloorRuns = 5;
constexpr std::string_view kBook = "0123456789ab";

// A child process with its standard input and output on pipes.
struct Child {
  pid_t pid = -1;
  int in = -1;   // we write its standard input here
  int out = -1;  // and read its standard output here
  std::string pending;

  // The next whole line of its output; none at its end.
  std::optional<std::string> read_line() {
    for (;;) {
      if (size_t end = pending.find('\n'); end != std::string::npos) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        return line;
      }
      char buffer[64 * 1024];
      const ssize_t got = ::read(out, buffer, sizeof buffer);
      if (got <= 0) return std::nullopt;
      pending.append(buffer, static_cast<size_t>(got));
    }
  }

  bool write_all(std::string_view text) const {
    while (!text.empty()) {
      const ssize_t put = ::write(in, text.data(), text.size());
      if (put <= 0) return false;
      text.remove_prefix(static_cast<size_t>(put));
    }
    return true;
  }

  // Closes its input and waits for it to end.
  void finish() {
    if (in >= 0) ::close(in);
    in = -1;
    while (read_line()) {
    }
    if (out >= 0) ::close(out);
    out = -1;
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
};

std::optional<Child> spawn(const std::vector<std::string>& argv) {
  int to_child[2];
  int from_child[2];
  // Close-on-exec, so no later child keeps these pipes open; dup2 clears it on 0 and 1.
  if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) {
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, to_child[1]);
  posix_spawn_file_actions_addclose(&actions, from_child[0]);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(to_child[0]);
  ::close(from_child[1]);
  if (failed != 0) {
    ::close(to_child[1]);
    ::close(from_child[0]);
    return std::nullopt;
  }
  return Child{pid, to_child[1], from_child[0], {}};
}

// The bytes a process has read and written through system calls so far (files, pipes and
// sockets alike), from /proc/{pid}/io.
struct IoCounters {
  uint64_t read = 0;
  uint64_t written = 0;
};

IoCounters io_counters(pid_t pid) {
  IoCounters counters;
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  uint64_t value = 0;
  while (io >> name >> value) {
    if (name == "rchar:") counters.read = value;
    if (name == "wchar:") counters.written = value;
  }
  return counters;
}

std::string sentence_text(int batch, int index) {
  return "Sentence " + std::to_string(index) + " of batch " + std::to_string(batch) +
         ", long enough to stand for a line of a book page as readers see it.";
}

std::string sid_of(int batch, int index) {
  return std::string(kBook) + ":p" + std::to_string(batch + 1) + ":" + std::to_string(index);
}

// Entries of other pages of the same book, each about the size of a real one.
void fill_sentence_cache(const DataFileContext& data, int entries) {
  CachedTranslations cache;
  for (int i = 0; i < entries; ++i) {
    const std::string sid = std::string(kBook) + ":p" + std::to_string(1000 + i / 30) + ":" +
                            std::to_string(i % 30);
    cache.entries.emplace(sentence_cache_key(sid, "Cached sentence " + std::to_string(i), "de"),
                          "Zwischengespeicherter Satz " + std::to_string(i) +
                              ", so lang wie eine Zeile einer Buchseite.");
  }
  Status saved = save_translation_cache(data, SentenceCache(std::move(cache)));
  if (!saved) std::printf("  could not fill the cache: %s\n", saved.error().c_str());
}

// The floor: one read and parse of the cache file, then one write of it, in milliseconds.
double floor_ms(const DataFileContext& data) {
  std::vector<double> runs;
  for (int run = 0; run < kFloorRuns; ++run) {
    const auto start = Clock::now();
    auto cache = load_translation_cache(data);
    if (cache) static_cast<void>(save_translation_cache(data, *cache));
    runs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

std::string settings_json(const std::string& origin) {
  return R"({"theme":"system","defaultLanguage":{"code":"de","label":"German"},)"
         R"("activePresetId":"echo","presets":[{"id":"echo","label":"","providerKind":)"
         R"("openai-compatible","baseUrl":")" + origin + R"(/v1","apiKey":"sk-bench",)"
         R"("model":"echo-model"}]})";
}

std::string batch_call(int batch) {
  std::string sentences = "[";
  for (int i = 0; i < kSentencesPerBatch; ++i) {
    if (i > 0) sentences += ',';
    sentences += R"({"sid":")" + sid_of(batch, i) + R"(","text":")" + sentence_text(batch, i) +
                 "\"}";
  }
  sentences += ']';
  return R"({"id":)" + std::to_string(batch) +
         R"(,"cmd":"openrouter_translate","args":{"presetId":"echo","model":"echo-model",)"
         R"("temperature":0,"targetLanguage":{"label":"German","code":"de"},"sentences":)" +
         sentences + "}}\n";
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * values.size()));
  return values[at];
}

void run_size(const std::string& runner, const std::string& origin, int entries) {
  const fs::path root =
      fs::temp_directory_path() / ("translate_bench_" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path config = root / "config";
  fs::create_directories(config);
  std::ofstream(config / "app_settings.json") << settings_json(origin);
  const ConfigDirResolver config_dir(config);
  const DataFileContext data{config_dir, default_file_system()};
  fill_sentence_cache(data, entries);
  const double floor_at_start = floor_ms(data);

  ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
  auto child = spawn({runner, "--no-migration", "--workers", "1", "--config-dir", config.string()});
  if (!child) {
    std::printf("translate_bench: could not start %s\n", runner.c_str());
    return;
  }
  std::vector<double> times;
  uint64_t read = 0;
  uint64_t written = 0;
  int failures = 0;
  for (int batch = 0; batch < kBatches; ++batch) {
    const std::string call = batch_call(batch);
    const IoCounters before = io_counters(child->pid);
    const auto start = Clock::now();
    if (!child->write_all(call)) break;
    const std::optional<std::string> answer = child->read_line();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    const IoCounters after = io_counters(child->pid);
    read += after.read - before.read;
    written += after.written - before.written;
    if (!answer) break;
    if (answer->find("\"ok\":") == std::string::npos) {
      if (failures++ == 0) {
        std::printf("  call %d failed: %.300s\n", batch, answer->c_str());
      }
    }
  }
  child->finish();
  const uint64_t file_bytes = fs::exists(config / kSentenceCacheFile)
                                  ? fs::file_size(config / kSentenceCacheFile)
                                  : 0;
  const double floor = floor_ms(data);
  fs::remove_all(root);
  if (times.empty()) return;

  const double calls = static_cast<double>(times.size());
  const double p95 = percentile(times, 0.95);
  std::printf(
      "%7d entries at the start (%5.1f MB file at the end): p50 %7.2f ms  p95 %7.2f ms  "
      "per call read %6.2f MB, written %6.2f MB;  one read+parse+write %7.2f ms (%.2f at the "
      "start), p95 %.2fx of it%s\n",
      entries, file_bytes / 1e6, percentile(times, 0.5), p95, read / calls / 1e6,
      written / calls / 1e6, floor, floor_at_start, floor > 0 ? p95 / floor : 0.0,
      failures > 0 ? "  (some calls failed)" : "");
  std::fflush(stdout);
}

}  // namespace
}  // namespace tessary

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path here = fs::canonical("/proc/self/exe").parent_path();
  const std::string runner = argc > 1 ? argv[1] : (here / "tools" / "tessary-invoke").string();
  const std::string server = argc > 2 ? argv[2] : (here / "fake-model-server").string();
  for (const std::string& program : {runner, server}) {
    if (::access(program.c_str(), X_OK) != 0) {
      std::printf("translate_bench: no program at %s (build it first)\n", program.c_str());
      return 0;
    }
  }
  auto fake = tessary::spawn({server, "--echo"});
  const std::optional<std::string> origin = fake ? fake->read_line() : std::nullopt;
  if (!origin || !origin->starts_with("http://127.0.0.1:")) {
    std::printf("translate_bench: the fake model server did not start\n");
    if (fake) {
      ::kill(fake->pid, SIGTERM);
      fake->finish();
    }
    return 0;
  }
  std::printf("%d sequential batches of %d new sentences through %s, echo model at %s\n",
              tessary::kBatches, tessary::kSentencesPerBatch, runner.c_str(), origin->c_str());
  std::fflush(stdout);
  for (int entries : tessary::kCacheSizes) tessary::run_size(runner, *origin, entries);
  ::kill(fake->pid, SIGTERM);
  fake->finish();
  return 0;
}
