// Page translations against the fake model service: the prompt, the page cache looked up by
// every preset tried and written after a fresh translation, and the failures that end a call.
#include <gtest/gtest.h>

#include "engine/page_translation.h"
#include "engine/prompts.h"
#include "engine_fixture.h"
#include "json/record.h"
#include "stores/page_cache.h"
#include "stores/sentence_cache.h"

namespace tessary {
namespace {

using engine_test::custom_label;
using engine_test::RecordedEvent;
using test_support::chat_reply;
using test_support::FsOperation;

const TargetLanguage kFrench{"French", "fr"};
// Every request and cache key in these tests uses page 3.
constexpr uint32_t kPage = 3;

// Tells a cached answer apart from a fresh one by prefix.
std::string outcome(const Result<PageTranslationResult>& result) {
  if (!result) return "error: " + result.error();
  return (result->is_cached ? "cached: " : "fresh: ") + result->translated_text;
}

std::string trace(const Result<PageTranslationResult>& result) {
  return result ? json::write_compact(result->fallback_trace) : "error: " + result.error();
}

class PageTranslation : public engine_test::EngineTest {
 protected:
  // Always preset "a", temperature 0.5, French and document "doc1"; only the texts and the request
  // id vary.
  PageTranslationRequest request(std::string display, std::string previous = "",
                                 std::string next = "",
                                 std::optional<std::string> request_id = std::nullopt) const {
    return PageTranslationRequest{.preset_id = "a",
                                  .temperature = 0.5f,
                                  .target_language = kFrench,
                                  .doc_id = "doc1",
                                  .page = kPage,
                                  .display_text = std::move(display),
                                  .previous_context = std::move(previous),
                                  .next_context = std::move(next),
                                  .request_id = std::move(request_id)};
  }
  Result<PageTranslationResult> translate(std::string display, std::string previous = "",
                                          std::string next = "",
                                          std::optional<std::string> request_id = std::nullopt) {
    return translate_page_text(context(), request(std::move(display), std::move(previous),
                                                  std::move(next), std::move(request_id)));
  }

  // Rebuilds the key the engine uses. Preset identity and model are part of the scope, so each
  // preset has its own entries for the same page, and the text's hash is part of the key.
  std::string key_for(std::string_view identity, std::string_view model,
                      std::string_view text) const {
    return page_cache_key(PageCacheScope{.doc_id = "doc1", .preset_identity = identity,
                                         .model = model, .language_code = "fr"},
                          kPage, source_hash(text));
  }

  // source_hash is always that of "Page three.", whatever the translated text, to match the
  // entries the engine writes for that page.
  CachedPageTranslation entry(std::string text, std::string identity, std::string model) const {
    return CachedPageTranslation{.page = kPage,
                                 .translated_text = std::move(text),
                                 .source_hash = source_hash("Page three."),
                                 .provider_id = std::move(identity),
                                 .model = std::move(model),
                                 .language = "fr",
                                 .prompt_version = "page-v1",
                                 .cached_at = Timestamp{1767225600, 0}};
  }

  // Writes straight into the page cache, bypassing translation, so a test can arrange entries
  // beforehand.
  void store(std::string key, CachedPageTranslation page) {
    Status stored = store_page_translation(context().data(), std::move(key), std::move(page));
    ASSERT_TRUE(stored.ok()) << stored.error();
  }

  // A load failure is recorded as a test failure and an empty cache is returned, so the following
  // checks still run.
  PageTranslationCache page_cache() {
    auto loaded = load_page_translation_cache(context().data());
    EXPECT_TRUE(loaded) << loaded.error();
    return loaded ? std::move(loaded).value() : PageTranslationCache{};
  }
};

TEST_F(PageTranslation, TranslatesTheTrimmedPageAndStoresIt) {
  store_presets({preset("a")});
  server_.push(chat_reply("  Page trois.\n"));
  // The page and the previous context are trimmed. The next context is only spaces, so the prompt
  // reads "(none)" for it.
  const auto result = translate("  Page three.\n", " Page two. ", "   ");
  EXPECT_EQ(outcome(result), "fresh: Page trois.");
  EXPECT_EQ(trace(result),
            R"({"requestedPresetId":"a","finalPresetId":"a","usedFallback":false,)"
            R"("attemptedPresetIds":["a"],"attemptCount":1})");
  EXPECT_EQ(result->page, kPage);
  EXPECT_EQ(prompt(0, "system"),
            "You are a book page translation engine. Translate only the main page text into the "
            "requested target language. Use the neighboring page text only as context for "
            "spillover sentences. Return plain reading text only. Do not add notes, labels, "
            "markdown, or explanations.");
  EXPECT_EQ(prompt(0, "user"),
            "Target language: French (fr)\nRules:\n- Translate ONLY the main page text.\n"
            "- Use previous and next context only to resolve page-break spillover.\n"
            "- Prefer readable prose over literal phrasing.\n- Ignore OCR noise when possible.\n"
            "- Return plain text only.\n\nPrevious page context:\nPage two.\n\n"
            "Main page text:\nPage three.\n\nNext page context:\n(none)");
  EXPECT_EQ(json::write_compact(*body(0).find("temperature")), "0.5");

  const PageTranslationCache cache = page_cache();
  ASSERT_EQ(cache.entries.size(), 1u);
  // The single entry is keyed by preset a, model m-a and the hash of the trimmed page.
  EXPECT_EQ(cache.entries.begin()->first, key_for("a", "m-a", "Page three."));
  EXPECT_EQ(cache.entries.begin()->second, entry("Page trois.", "a", "m-a"));
}

TEST_F(PageTranslation, TheSamePageAgainIsAnsweredFromTheCache) {
  store_presets({preset("a")});
  server_.push(chat_reply("Page trois."));
  EXPECT_EQ(outcome(translate("Page three.")), "fresh: Page trois.");
  // Different surrounding whitespace still hits the cache, because the hash is taken from the
  // trimmed text. The trace reports one attempt and no events are sent even with a request id.
  const auto again = translate("\tPage three.  \n", "", "", "r1");
  EXPECT_EQ(outcome(again), "cached: Page trois.");
  EXPECT_EQ(trace(again),
            R"({"requestedPresetId":"a","finalPresetId":"a","usedFallback":false,)"
            R"("attemptedPresetIds":["a"],"attemptCount":1})");
  EXPECT_EQ(requests().size(), 1u);
  EXPECT_TRUE(events().empty());
}

TEST_F(PageTranslation, AnEntryUnderTheLegacyKeyIsAnsweredAndLeftAsItIs) {
  store_presets({preset("a")});
  // The legacy key has no preset or model part, so the entry is found whatever provider and model
  // it records.
  store(legacy_page_cache_key("doc1", kPage, source_hash("Page three."), "fr"),
        entry(" Ancienne. ", "openrouter", "old"));
  const size_t writes = files_.count(FsOperation::ReplaceFile);
  // The cached text is returned untrimmed, and the unchanged ReplaceFile count shows the entry is
  // not rewritten under the new key.
  EXPECT_EQ(outcome(translate("Page three.")), "cached:  Ancienne. ");
  EXPECT_TRUE(requests().empty());
  EXPECT_EQ(files_.count(FsOperation::ReplaceFile), writes);
}

TEST_F(PageTranslation, AnEmptyPageFailsBeforeAnythingIsRead) {
  // The emptiness check runs before any file access, and no event is sent despite the request id.
  EXPECT_EQ(outcome(translate(" \t\n ", "", "", "r1")), "error: Page text is empty.");
  EXPECT_TRUE(files_.calls().empty());
  EXPECT_TRUE(events().empty());
}

TEST_F(PageTranslation, ABlankReplyIsAFailureAndWritesNothing) {
  store_presets({preset("a")});
  server_.push(chat_reply(" \n\t"));
  EXPECT_EQ(outcome(translate("Page three.")),
            "error: " + custom_label("m-a") + " returned an empty translation.");
  EXPECT_FALSE(std::filesystem::exists(file(kPageCacheFile)));
}

TEST_F(PageTranslation, APageThatCannotBeSavedIsNotAnsweredAndStopsTheFallback) {
  store_presets({preset("a"), preset("b")}, /*fallback=*/true);
  // Makes replacing the page cache file fail with EACCES, so the save after a successful reply
  // fails.
  files_.fail({FsOperation::ReplaceFile, EACCES, std::string(kPageCacheFile)});
  server_.push(chat_reply("Page trois."));
  const std::string error =
      "Translation succeeded, but tessary could not save this page locally: tessary could not "
      "save the local translation cache: Permission denied (os error 13)";
  // The save error is wrapped in the local-save message, which blocks fallback. b is never tried,
  // and the only event is the failure event carrying that message as lastError.
  EXPECT_EQ(outcome(translate("Page three.", "", "", "r1")), "error: " + error);
  EXPECT_EQ(requests().size(), 1u);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].name, "translation-fallback-failure");
  EXPECT_NE(events()[0].payload.find(R"("lastError":")" + error), std::string::npos);
}

TEST_F(PageTranslation, TheNextPresetLooksInTheCacheFirst) {
  store_presets({preset("a"), preset("b")}, /*fallback=*/true);
  // Preset b already has this page cached under its own identity and model.
  store(key_for("b", "m-b", "Page three."), entry("Page trois (b).", "b", "m-b"));
  server_.push(test_support::json_reply(429, R"({"error":{"message":"slow down"}})"));
  // a's 429 moves the call on to b, which is answered from b's cache. Only a's request reaches the
  // server, and the progress event reads "(2/2)".
  const auto result = translate("Page three.", "", "", "r1");
  EXPECT_EQ(outcome(result), "cached: Page trois (b).");
  EXPECT_EQ(trace(result),
            R"({"requestedPresetId":"a","finalPresetId":"b","usedFallback":true,)"
            R"("attemptedPresetIds":["a","b"],"attemptCount":2,)"
            R"("lastError":")" "Custom \u00B7 " R"(m-a error: 429 Too Many Requests slow down"})");
  EXPECT_EQ(requests().size(), 1u);
  EXPECT_EQ(events(), (std::vector<RecordedEvent>{
                          {"translation-fallback-progress",
                           R"({"requestId":"r1","message":")" + custom_label("m-a") +
                               " hit a rate limit. Trying " + custom_label("m-b") +
                               R"( (2/2)..."})"}}));
}

// The page is stored into the cache as it is after the reply: a page another call stored
// while the model was answering is kept.
TEST_F(PageTranslation, APageStoredMeanwhileSurvivesTheStore) {
  store_presets({preset("a")});
  store(key_for("a", "m-a", "Page two."), entry("Page deux.", "a", "m-a"));
  const std::string other = key_for("a", "m-a", "Page four.");
  // Runs the callback right after the first read of the page cache file, storing page four while
  // the call is still under way.
  engine_test::AfterFirstRead hooked(files_, kPageCacheFile,
                                     [&] { store(other, entry("Page quatre.", "a", "m-a")); });
  // Only this AppHandle uses the hooked file system; the fixture's own context() and helpers go
  // through files_.
  AppHandle app{config_dir_, events_, hooked, clock_, secrets_};
  server_.push(chat_reply("Page trois."));
  EXPECT_EQ(outcome(translate_page_text(EngineContext{app}, request("Page three."))),
            "fresh: Page trois.");
  const PageTranslationCache cache = page_cache();
  // Three entries: page two stored beforehand, page four stored by the hook, and the new page
  // three. The hook's write is not lost.
  EXPECT_EQ(cache.entries.size(), 3u);
  EXPECT_TRUE(cache.entries.contains(other));
  EXPECT_TRUE(cache.entries.contains(key_for("a", "m-a", "Page three.")));
}

TEST(PagePrompt, EmptyContextsReadNone) {
  // Both contexts are empty, so each one is replaced by kNoPageContext.
  const std::string prompt = build_page_prompt({"", ""}, "T", "", "");
  EXPECT_TRUE(prompt.ends_with("Previous page context:\n(none)\n\nMain page text:\nT\n\n"
                               "Next page context:\n(none)"))
      << prompt;
  // The 1 counts the one-character main text "T". Each empty context adds one kNoPageContext, and
  // 302 is all the other text of the prompt.
  EXPECT_EQ(prompt.size(), 302u + 1 + 2 * kNoPageContext.size());
  EXPECT_EQ(kPageSystemPrompt.size(), 265u);
}

}  // namespace
}  // namespace tessary
