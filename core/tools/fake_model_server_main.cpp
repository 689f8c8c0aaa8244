// The fake model service for the end-to-end tests. It prints its address ("http://127.0.0.1:
// {port}") on one line once it listens, answers until SIGTERM or SIGINT, and is steered through
// its "/_control/" requests (see tests/support/fake_model_server.h).
//
//   fake-model-server [--echo] [--echo-delay-ms N]
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <string_view>

#include "support/fake_model_server.h"

int main(int argc, char** argv) {
  using tessary::test_support::FakeModelServer;
  using tessary::test_support::FakeServerOptions;

  FakeServerOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--echo") {
      options.echo = true;
    } else if (arg == "--echo-delay-ms" && i + 1 < argc) {
      const std::string_view value = argv[++i];
      long long ms = 0;
      if (std::from_chars(value.data(), value.data() + value.size(), ms).ec != std::errc{} || ms < 0) {
        std::fprintf(stderr, "fake-model-server: --echo-delay-ms takes a number of milliseconds\n");
        return 2;
      }
      options.echo_delay = std::chrono::milliseconds(ms);
    } else {
      std::fprintf(stderr, "usage: fake-model-server [--echo] [--echo-delay-ms N]\n");
      return 2;
    }
  }

  // Block the stop signals before any thread starts, so only sigwait below receives them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  FakeModelServer server(options);
  if (!server.failure().empty()) {
    std::fprintf(stderr, "fake-model-server: %s\n", server.failure().c_str());
    return 1;
  }
  std::printf("%s\n", server.origin().c_str());
  std::fflush(stdout);

  int received = 0;
  sigwait(&stop_signals, &received);
  server.stop();
  return 0;
}
