// Sentence batches through the headless runner, the program's own command handler, with the
// fake model service as a custom preset: the answer, the cache across runs, and the order in
// which the interface hears of a failed fallback.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "stores/books_support.h"
#include "support/fake_model_server.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

#ifdef TESSARY_INVOKE_PATH
using test_support::FakeModelServer;
using test_support::json_reply;
using test_support::run_program;
using test_support::shell_quoted;
using test_support::TempDir;
using test_support::write_file;

// Runs the real program as a separate process per run, piping a file of JSON-line calls to its
// standard input, and talks to the fake model service over its base URL.
class RunnerTranslate : public ::testing::Test {
 protected:
  // A non-empty failure means the fake service did not start, so every test stops there.
  void SetUp() override { ASSERT_EQ(server_.failure(), ""); }

  // A save of two custom presets on the fake service, automatic fallback on.
  std::string save_settings_call() const {
    // Each preset's id equals its model name and its label is empty, so messages below name it as
    // "Custom · echo-a" or "Custom · echo-b".
    std::string presets;
    for (const char* model : {"echo-a", "echo-b"}) {
      if (!presets.empty()) presets += ',';
      presets += R"({"id":")" + std::string(model) +
                 R"(","label":"","providerKind":"openai-compatible","baseUrl":")" +
                 server_.base_url() + R"(","apiKey":"sk-fake","model":")" + model + "\"}";
    }
    // The save call has id 0 so that its reply line cannot be mistaken for the translate call's
    // reply with id 1.
    return R"({"id":0,"cmd":"save_app_settings","args":{"settings":{"theme":"system",)"
           R"("defaultLanguage":{"code":"de","label":"German"},"activePresetId":"echo-a",)"
           R"("autoFallbackEnabled":true,"presets":[)" +
           presets + "]}}}\n";
  }

  // Every output line of one run of the runner over these calls.
  std::string run(const std::string& calls) {
    // The calls go through a file because the runner reads them from standard input until end of
    // file.
    write_file(root_ / "calls.jsonl", calls);
    // XDG_STATE_HOME and --config-dir both point into the temporary root, so the state and cache
    // of one run are the only ones the next run in the same test sees.
    const auto ran = run_program(
        "XDG_STATE_HOME=" + shell_quoted((root_ / "state").string()) + " " +
        std::string(TESSARY_INVOKE_PATH) + " --no-migration --config-dir " +
        shell_quoted((root_ / "config").string()) + " < " +
        shell_quoted((root_ / "calls.jsonl").string()));
    // A non-zero exit is reported together with the output; the text is still returned so the
    // caller's own check can show it.
    EXPECT_EQ(ran.exit_code, 0) << ran.output;
    return ran.output;
  }

  TempDir root_;
  // In echo mode the expected answers show each sentence text coming back wrapped in "[[" and
  // "]]".
  FakeModelServer server_{{.echo = true}};
};

// The "model" field says "ignored" on purpose: the first test checks that the active preset's
// model goes out instead.
std::string translate_call(int id, const std::string& sentences) {
  return R"({"id":)" + std::to_string(id) +
         R"(,"cmd":"openrouter_translate","args":{"presetId":"echo-a","model":"ignored",)"
         R"("temperature":0,"targetLanguage":{"label":"German","code":"de"},"sentences":)" +
         sentences + R"(,"forceFreshIds":null,"requestId":"r1"}})" + "\n";
}

// Thirty sentences go in one call; the expected results are built in the same loop so that they
// keep the input order.
TEST_F(RunnerTranslate, ABatchIsTranslatedOnceAndThenAnsweredFromTheCache) {
  std::string sentences = "[";
  std::string results = "[";
  for (int i = 0; i < 30; ++i) {
    const std::string sid = "doc:p1:" + std::to_string(i);
    const std::string text = "Sentence " + std::to_string(i) + ".";
    // The comma operator appends a separator to both arrays before every item but the first.
    if (i > 0) sentences += ',', results += ',';
    sentences += R"({"sid":")" + sid + R"(","text":")" + text + "\"}";
    results += R"({"sid":")" + sid + R"(","translation":"[[)" + text + "]]\"}";
  }
  sentences += ']';
  results += ']';
  const std::string answer =
      R"({"id":1,"ok":{"results":)" + results +
      R"(,"fallbackTrace":{"requestedPresetId":"echo-a","finalPresetId":"echo-a",)"
      R"("usedFallback":false,"attemptedPresetIds":["echo-a"],"attemptCount":1}}})" "\n";

  // The first run saves settings and then translates. Its output begins with the save reply, so
  // only the ending is compared.
  const std::string first = run(save_settings_call() + translate_call(1, sentences));
  EXPECT_TRUE(first.ends_with(answer)) << first;
  // All thirty sentences travel in a single request to the service.
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_NE(server_.requests()[0].body.find(R"("model":"echo-a")"), std::string::npos)
      << "the preset's model is sent, not the call's";

  // The second run is a new process with no settings save. Its whole output is the same answer,
  // and the request count stays at one, so the cache written by the first process must have been
  // read back from disk.
  EXPECT_EQ(run(translate_call(1, sentences)), answer);
  EXPECT_EQ(server_.requests().size(), 1u) << "the second call asked a model";
}

// echo-a is answered 429 and echo-b 503. The interface must receive the progress event, then the
// failure event with its trace, and only then the error reply for id 1.
TEST_F(RunnerTranslate, TheFallbackEventsArriveBeforeTheRejection) {
  server_.push(json_reply(429, ""));
  server_.push(json_reply(503, ""));
  const std::string out =
      run(save_settings_call() + translate_call(1, R"([{"sid":"doc:p1:0","text":"Hi."}])"));
  const std::string tail =
      R"({"event":"translation-fallback-progress","payload":{"requestId":"r1","message":)"
      "\"Custom \u00B7 echo-a hit a rate limit. Trying Custom \u00B7 echo-b (2/2)...\"}}\n"
      R"({"event":"translation-fallback-failure","payload":{"requestId":"r1","trace":{)"
      R"("requestedPresetId":"echo-a","finalPresetId":"echo-b","usedFallback":true,)"
      R"("attemptedPresetIds":["echo-a","echo-b"],"attemptCount":2,"lastError":)"
      "\"Custom \u00B7 echo-b error: 503 Service Unavailable\"}}}\n"
      "{\"id\":1,\"error\":\"Custom \u00B7 echo-b error: 503 Service Unavailable\"}\n";
  EXPECT_TRUE(out.ends_with(tail)) << out;
  EXPECT_EQ(server_.requests().size(), 2u);
}
#endif

}  // namespace
}  // namespace tessary
