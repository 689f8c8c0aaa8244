// tessary-invoke: runs the program's commands without a window, for tests, benchmarks and
// end-to-end checks. JSON lines in on standard input, JSON lines out on standard output
// (commands/invoke_runner.h has the forms). At the end of the input it waits for every
// asynchronous answer, then exits 0.
//
// Like the program, it resolves the configuration folder from the environment and carries
// the legacy data over before the first command. The options below exist for tests only; the
// program itself reads none.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "commands/app_handle.h"
#include "commands/dispatch.h"
#include "commands/invoke_runner.h"
#include "json/timestamp.h"
#include "platform/clock.h"
#include "platform/config_dir.h"
#include "platform/file_system.h"
#include "platform/migration.h"
#include "platform/secret_store.h"

namespace {

constexpr std::string_view kUsage =
    "usage: tessary-invoke [options] < calls.jsonl\n"
    "  --config-dir DIR   use DIR as the configuration folder instead of resolving it\n"
    "  --now INSTANT      fix the clock at an RFC 3339 instant\n"
    "  --workers N        worker threads of the asynchronous commands (default 8)\n"
    "  --no-migration     do not carry legacy data over before the first command\n"
    "  --help             show this text\n";

struct Options {
  std::optional<std::filesystem::path> config_dir;
  std::optional<tessary::Timestamp> now;
  size_t workers = tessary::kDefaultWorkerThreads;
  bool migrate = true;
};

// Nothing on success; otherwise the reason, for standard error.
std::optional<std::string> parse_options(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--no-migration") {
      options.migrate = false;
    } else if (arg == "--config-dir" && has_value) {
      options.config_dir = std::filesystem::absolute(argv[++i]);
    } else if (arg == "--now" && has_value) {
      auto instant = tessary::parse_timestamp(argv[++i]);
      if (!instant) return "--now: " + instant.error();
      options.now = *instant;
    } else if (arg == "--workers" && has_value) {
      const std::string_view text = argv[++i];
      size_t n = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
      if (ec != std::errc() || end != text.data() + text.size() || n == 0) {
        return "--workers: expected a positive number, got " + std::string(text);
      }
      options.workers = n;
    } else {
      return "unknown or incomplete option " + std::string(arg);
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // Answers are written to std::cout from worker threads under the output's lock; a tied
  // std::cin would flush std::cout from this thread before each read, outside that lock, and
  // a reply could come out twice or torn.
  std::cin.tie(nullptr);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::cout << kUsage;
      return 0;
    }
  }
  Options options;
  if (auto problem = parse_options(argc, argv, options)) {
    std::cerr << "tessary-invoke: " << *problem << '\n' << kUsage;
    return 2;
  }

  const tessary::ConfigDirResolver config_dir =
      options.config_dir ? tessary::ConfigDirResolver(*options.config_dir)
                         : tessary::ConfigDirResolver();
  tessary::FileSystem& files = tessary::default_file_system();
  if (options.migrate) {
    tessary::Status migrated = tessary::migrate_legacy_app_data(config_dir, files);
    if (!migrated) {
      std::cerr << "tessary-invoke: " << migrated.error() << '\n';
      return 1;
    }
  }

  tessary::FixedClock fixed_clock(options.now.value_or(tessary::Timestamp{}));
  tessary::Clock& clock = options.now ? static_cast<tessary::Clock&>(fixed_clock)
                                      : tessary::system_clock();
  tessary::LocalSecretStore secrets = tessary::LocalSecretStore::for_current_user();
  tessary::JsonLineOutput output(std::cout);
  tessary::AppHandle app{config_dir, output, files, clock, secrets};

  tessary::CommandHandler handler(app, options.workers);
  tessary::run_command_lines(std::cin, output, handler);
  return 0;
}
