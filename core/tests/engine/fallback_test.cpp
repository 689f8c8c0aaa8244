// Moving a request from one preset to the next: which presets are tried, which failures may
// move on, how the move is told, and what the trace and the events say.
#include <gtest/gtest.h>

#include <mutex>

#include "engine/error_phrases.h"
#include "engine/fallback.h"

namespace tessary {
namespace {

// Every event lands in the same log as the attempts and the final answer, so a test sees them
// in the order they happened.
struct Log {
  // Each entry is either an event rendered as its name, a space and its JSON payload, or a line
  // the test pushes itself ("attempt x", "answered ...", "rejected ...").
  std::vector<std::string> lines;
};

// Turns each emitted event into one log line, so progress and failure events sit between the
// attempts that caused them.
class RecordingEmitter final : public EventEmitter {
 public:
  explicit RecordingEmitter(Log& log) : log_(log) {}
  // The mutex serialises concurrent emit calls on this emitter; the test's own pushes in Scenario
  // go straight to the vector.
  void emit(std::string_view event, std::string payload_json) override {
    std::lock_guard lock(mutex_);
    log_.lines.push_back(std::string(event) + " " + payload_json);
  }

 private:
  // Held by reference, so the Log must outlive the emitter; Scenario declares its log before its
  // emitter for this reason.
  Log& log_;
  std::mutex mutex_;
};

// The default key "sk" makes a preset ready; passing std::nullopt leaves it without a key. With no
// label set, the expected label joins the OpenAI provider name and the model with a middle dot.
TranslationPreset preset(std::string id, std::string model, std::optional<std::string> key = "sk") {
  TranslationPreset p;
  p.id = std::move(id);
  p.provider_kind = ProviderKind::OpenAi;
  p.model = std::move(model);
  p.api_key = std::move(key);
  return p;
}

// Only the fallback switch and the preset list are set; every other setting keeps its default.
AppSettings settings_with(std::vector<TranslationPreset> presets, bool fallback) {
  AppSettings settings;
  settings.auto_fallback_enabled = fallback;
  settings.presets = std::move(presets);
  return settings;
}

// Reduces attempts to their ids so that order and membership can be compared in one check.
std::vector<std::string> ids_of(const std::vector<TranslationPreset>& presets) {
  std::vector<std::string> ids;
  for (const auto& p : presets) ids.push_back(p.id);
  return ids;
}

TEST(AttemptPresets, RotateFromTheRequestedOneAndDropThoseNotReady) {
  // Four presets, the third requested: c, d, a, b, less those that cannot be used. The
  // requested one comes first even without a key; its own attempt reports that.
  const AppSettings without_key = settings_with(
      {preset("a", "m-a"), preset("b", "m-b", std::nullopt), preset("c", "m-c", std::nullopt),
       preset("d", "m-d")},
      true);
  // Rotating from index 2 gives c, d, a, b. b has no key and is dropped, so the result is c, d, a.
  // c also has no key but is kept because it was requested.
  auto attempts = collect_attempt_presets(without_key, "c");
  ASSERT_TRUE(attempts.ok()) << attempts.error();
  EXPECT_EQ(ids_of(*attempts), (std::vector<std::string>{"c", "d", "a"}));
  // The label is built for the attempt, not taken from the preset, which has none here.
  EXPECT_EQ((*attempts)[0].label, "OpenAI \u00B7 m-c");

  // Preset a's model is only spaces, so a blank model makes a preset not ready, just like a
  // missing key.
  const AppSettings without_model = settings_with(
      {preset("a", "  "), preset("b", "m-b"), preset("c", "m-c"), preset("d", "m-d")}, true);
  attempts = collect_attempt_presets(without_model, "c");
  ASSERT_TRUE(attempts.ok()) << attempts.error();
  // The rotation c, d, a, b without a gives c, d, b.
  EXPECT_EQ(ids_of(*attempts), (std::vector<std::string>{"c", "d", "b"}));
}

TEST(AttemptPresets, AreTheRequestedOneAloneWithoutFallback) {
  // With auto_fallback_enabled false, no other preset is added even though a is ready.
  auto attempts = collect_attempt_presets(settings_with({preset("a", "m"), preset("b", "m")}, false), "b");
  ASSERT_TRUE(attempts.ok());
  EXPECT_EQ(ids_of(*attempts), std::vector<std::string>{"b"});
}

TEST(AttemptPresets, NeedTheRequestedIdExactly) {
  // The id is matched without trimming, so " a" is unknown. The error quotes it verbatim, which is
  // why the message has two spaces.
  auto attempts = collect_attempt_presets(settings_with({preset("a", "m")}, true), " a");
  ASSERT_FALSE(attempts.ok());
  EXPECT_EQ(attempts.error(), "Unknown preset:  a");
}

// Every phrase of the shared list, inside a text in capitals: a local-cache phrase keeps the
// request where it is, every other one lets it move on.
TEST(FallbackEligibility, FollowsEveryGroupOfTheSharedList) {
  // Pins the group count at 12, so any change to the shared list fails here before the per-phrase
  // checks run.
  ASSERT_EQ(error_phrase_groups().size(), 12u);
  for (const ErrorPhraseGroup& group : error_phrase_groups()) {
    // Only the "local-cache" group blocks fallback; every other group must allow it.
    EXPECT_EQ(group.blocks_fallback, group.kind == "local-cache") << group.kind;
    for (const ErrorPhrase& phrase : group.phrases) {
      // Each phrase is joined with its `also` part behind a "Preset X: " prefix, so the match must
      // work inside a longer message.
      std::string text = "Preset X: " + std::string(phrase.text) + " / " + std::string(phrase.also);
      // The cast to unsigned char keeps toupper defined for bytes above 127, such as those of
      // non-ASCII text. Uppercasing everything checks that matching ignores case.
      for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_EQ(is_fallback_eligible(text), !group.blocks_fallback) << group.kind << ": " << text;
    }
  }
}

// One error text together with the eligibility and the reason phrase expected for it.
struct EligibilityCase {
  std::string text;
  bool eligible;
  std::string_view reason;
};

// Lets gtest print a failing case as its reason and verdict rather than as raw struct bytes.
void PrintTo(const EligibilityCase& c, std::ostream* os) { *os << c.reason << (c.eligible ? " eligible" : " kept"); }

class FallbackDecision : public ::testing::TestWithParam<EligibilityCase> {};

// Eligibility and reason are checked separately on the same text. They can disagree, for example
// when a local-save message is kept but still gives the reason "timed out".
TEST_P(FallbackDecision, GivesEligibilityAndReason) {
  const EligibilityCase& c = GetParam();
  EXPECT_EQ(is_fallback_eligible(c.text), c.eligible) << c.text;
  EXPECT_EQ(fallback_reason(c.text), c.reason) << c.text;
}

// "401 Unauthorized timeout" gives "timed out", so a timeout phrase wins over an authorization
// status. "api key was not accepted" is eligible but gives only "failed", so the reason wording
// itself matches no phrase. The empty text is kept with "failed".
INSTANTIATE_TEST_SUITE_P(
    Texts, FallbackDecision,
    ::testing::Values(
        EligibilityCase{"OpenAI · m error: 429 Too Many Requests", true, "hit a rate limit"},
        EligibilityCase{"OpenAI · m error: 401 Unauthorized timeout", true, "timed out"},
        EligibilityCase{"Request TIMED OUT", true, "timed out"},
        EligibilityCase{"OpenAI · m error: 401 Unauthorized", true, "was not accepted"},
        EligibilityCase{"Incorrect API key provided", true, "was not accepted"},
        EligibilityCase{"api key was not accepted", true, "failed"},
        EligibilityCase{"error: 402 Payment Required", true, "ran out of usage"},
        EligibilityCase{"Your credit balance is too low", true, "ran out of usage"},
        EligibilityCase{"error: 404 Not Found The model `x` does not exist or was not found", true,
                        "does not support that model"},
        EligibilityCase{"Unknown model: gpt-9", true, "does not support that model"},
        EligibilityCase{"error sending request for url (http://127.0.0.1:8080/v1/chat/completions)",
                        true, "could not connect"},
        EligibilityCase{"TLS handshake failed", true, "could not connect"},
        EligibilityCase{"error: 503 Service Unavailable", true, "failed"},
        EligibilityCase{"DeepSeek API key is missing.", true, "failed"},
        EligibilityCase{"Custom returned no choices.", true, "failed"},
        EligibilityCase{"Custom returned incomplete translations.", true, "failed"},
        EligibilityCase{"Translation succeeded, but tessary could not save these results locally: "
                        "timeout",
                        false, "timed out"},
        EligibilityCase{"tessary could not read the local translation cache: bad JSON", false, "failed"},
        EligibilityCase{"builder error", false, "failed"},
        EligibilityCase{"", false, "failed"}));

// The fourth argument appears one higher in the message: 1 with a total of 3 gives "(2/3)". The
// reason phrase comes from the error text, here a 429.
TEST(FallbackProgressMessage, NamesBothPresetsTheReasonAndTheCount) {
  EXPECT_EQ(fallback_progress_message("OpenAI · a", "DeepSeek · b", "error: 429 Too Many Requests", 1, 3),
            "OpenAI · a hit a rate limit. Trying DeepSeek · b (2/3)...");
}

// Three ready presets a, b, c labelled "Label a", ...; each attempt fails with its text in
// `failures`, or succeeds when that is empty.
struct Scenario {
  // Labels are set explicitly, so messages read "Label a" rather than a provider-and-model label.
  explicit Scenario(std::vector<std::string> attempt_failures)
      : failures(std::move(attempt_failures)) {
    for (std::string id : {"a", "b", "c"}) {
      TranslationPreset p = preset(id, "m-" + id);
      p.label = "Label " + id;
      presets.push_back(std::move(p));
    }
  }

  // Declared before `events`, because members are built in order and the emitter binds a reference
  // to this log.
  Log log;
  RecordingEmitter events{log};
  std::vector<TranslationPreset> presets;
  // Indexed by attempt index, so it needs an entry for every attempt the run can reach. An empty
  // entry means that attempt succeeds.
  std::vector<std::string> failures;

  // Always requests preset "a". request_id decides whether events are sent: std::nullopt sends
  // none, while any string, the empty one included, sends them.
  Result<FallbackSuccess<std::string>> go(std::optional<std::string> request_id) {
    auto result = run_with_fallback<std::string>(
        events, FallbackRequest{"a", std::move(request_id)}, presets,
        [&](const TranslationPreset& p, size_t index) -> Result<std::string> {
          log.lines.push_back("attempt " + p.id);
          if (!failures[index].empty()) return Error{failures[index]};
          return "done by " + p.id;
        });
    // The outcome is logged after run_with_fallback returns, so the log shows any failure event
    // coming before the rejection.
    log.lines.push_back(result ? "answered " + result->value : "rejected " + result.error());
    return result;
  }
};

std::string trace_json(const FallbackTrace& trace) {
  std::string out;
  serialize_fallback_trace(out, trace);
  return out;
}

TEST(FallbackRun, TellsEachMoveThenTheFailureBeforeTheRejection) {
  // a fails with a 429 (rate limit) and b with "timed out", so both move on. c's "boom" is the
  // last attempt, so there is no further move, and the failure event carries the full trace with
  // lastError "boom".
  Scenario run({"Label a error: 429 Too Many Requests", "request timed out", "boom"});
  ASSERT_FALSE(run.go("pdf-page:3:1:s:9").ok());
  EXPECT_EQ(run.log.lines,
            (std::vector<std::string>{
                "attempt a",
                R"(translation-fallback-progress {"requestId":"pdf-page:3:1:s:9","message":"Label a hit a rate limit. Trying Label b (2/3)..."})",
                "attempt b",
                R"(translation-fallback-progress {"requestId":"pdf-page:3:1:s:9","message":"Label b timed out. Trying Label c (3/3)..."})",
                "attempt c",
                R"(translation-fallback-failure {"requestId":"pdf-page:3:1:s:9","trace":{"requestedPresetId":"a","finalPresetId":"c","usedFallback":true,"attemptedPresetIds":["a","b","c"],"attemptCount":3,"lastError":"boom"}})",
                "rejected boom",
            }));
}

TEST(FallbackRun, EndsAtTheFirstSuccessWithTheLastErrorInTheTrace) {
  // a fails with a 429, b succeeds, and c is never tried. The trace keeps a's error as lastError
  // even though the call succeeded.
  Scenario run({"Label a error: 429 Too Many Requests", "", ""});
  auto result = run.go("");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(trace_json(result->trace),
            R"({"requestedPresetId":"a","finalPresetId":"b","usedFallback":true,"attemptedPresetIds":["a","b"],"attemptCount":2,"lastError":"Label a error: 429 Too Many Requests"})");
  // An empty request id still gets its events.
  EXPECT_EQ(run.log.lines,
            (std::vector<std::string>{
                "attempt a",
                R"(translation-fallback-progress {"requestId":"","message":"Label a hit a rate limit. Trying Label b (2/3)..."})",
                "attempt b", "answered done by b"}));
}

// With no failure, lastError is left out of the trace entirely rather than written as empty, and
// usedFallback is false.
TEST(FallbackRun, LeavesLastErrorOutWhenNoAttemptFailed) {
  Scenario run({"", "", ""});
  auto result = run.go("id");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(trace_json(result->trace),
            R"({"requestedPresetId":"a","finalPresetId":"a","usedFallback":false,"attemptedPresetIds":["a"],"attemptCount":1})");
  EXPECT_EQ(run.log.lines, (std::vector<std::string>{"attempt a", "answered done by a"}));
}

TEST(FallbackRun, StopsAtAFailureThatMayNotMoveOn) {
  // A local-save message belongs to the group that blocks fallback, so the run stops after a even
  // though b and c would succeed.
  const std::string local = "Translation succeeded, but tessary could not save these results locally: disk full";
  Scenario run({local, "", ""});
  ASSERT_FALSE(run.go("id").ok());
  EXPECT_EQ(run.log.lines,
            (std::vector<std::string>{
                "attempt a",
                R"(translation-fallback-failure {"requestId":"id","trace":{"requestedPresetId":"a","finalPresetId":"a","usedFallback":false,"attemptedPresetIds":["a"],"attemptCount":1,"lastError":")" +
                    local + R"("}})",
                "rejected " + local}));
}

TEST(FallbackRun, SendsNoEventWithoutARequestId) {
  // Without a request id, no event is sent, but the run still moves through every eligible
  // failure. The last error, "x", is the rejection.
  Scenario run({"error: 429 Too Many Requests", "error: 503 Service Unavailable", "x"});
  ASSERT_FALSE(run.go(std::nullopt).ok());
  EXPECT_EQ(run.log.lines,
            (std::vector<std::string>{"attempt a", "attempt b", "attempt c", "rejected x"}));
}

}  // namespace
}  // namespace tessary
