// Sentence batches against the fake model service: what is taken from the sentence cache and
// what is sent, how replies are read and repaired, what is stored, and how the sentences still
// missing move on to the next preset.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/prompts.h"
#include "engine/reply_parsing.h"
#include "engine/sentence_batch.h"
#include "engine_fixture.h"
#include "json/record.h"
#include "stores/sentence_cache.h"

namespace tessary {
namespace {

using engine_test::custom_label;
using engine_test::RecordedEvent;
using test_support::chat_reply;
using test_support::FsOperation;

// The three sentences share one document and paragraph prefix and differ only in their last sid
// part and their text.
const TargetLanguage kGerman{"German", "de"};
const TranslateSentence kOne{"d1:p1:a", "One."};
const TranslateSentence kTwo{"d1:p1:b", "Two."};
const TranslateSentence kThree{"d1:p1:c", "Three."};

// A batch reply of (sid, translation) items, as a model writes it.
std::string items(std::initializer_list<std::pair<std::string_view, std::string_view>> pairs) {
  std::string out = "[";
  for (const auto& [sid, translation] : pairs) {
    if (out.size() > 1) out += ',';
    out += R"({"sid":")" + std::string(sid) + R"(","translation":")" + std::string(translation) +
           "\"}";
  }
  return out + "]";
}

// Uses the program's own serializer, so expected prompts follow whatever format the engine sends.
std::string input_json(std::initializer_list<TranslateSentence> sentences) {
  return serialize_translate_sentence(std::vector<TranslateSentence>(sentences));
}

// "sid=translation | ..." or "error: {text}".
std::string outcome(const Result<TranslationBatchResult>& result) {
  if (!result) return "error: " + result.error();
  std::string out;
  for (const SentenceTranslation& item : result->results) {
    if (!out.empty()) out += " | ";
    out += item.sid + "=" + item.translation;
  }
  return out;
}

std::string trace(const Result<TranslationBatchResult>& result) {
  return result ? json::write_compact(result->fallback_trace) : "error: " + result.error();
}

class SentenceBatch : public engine_test::EngineTest {
 protected:
  // Defaults to preset "a" at temperature 0.2 into German, with no forced sids and no request id.
  Result<TranslationBatchResult> translate(std::vector<TranslateSentence> sentences,
                                           std::vector<std::string> fresh = {},
                                           std::optional<std::string> request_id = std::nullopt,
                                           std::string preset_id = "a") {
    return translate_sentence_batch(
        context(), SentenceBatchRequest{std::move(preset_id), 0.2f, kGerman, std::move(sentences),
                                        std::move(fresh), std::move(request_id)});
  }

  // Writes entries straight through the cache store under the same key the engine derives from
  // sid, text and "de", without any model call.
  void cache(std::initializer_list<std::pair<TranslateSentence, std::string>> entries) {
    std::vector<SentenceCacheEntry> stored;
    for (const auto& [sentence, translation] : entries) {
      stored.push_back({sentence_cache_key(sentence.sid, sentence.text, "de"), translation});
    }
    Status saved = store_sentence_translations(context().data(), stored);
    ASSERT_TRUE(saved.ok()) << saved.error();
  }

  // Sorted "key=value" lines make the comparison independent of how the cache orders its entries.
  std::vector<std::string> cached_keys() {
    auto loaded = load_translation_cache(context().data());
    EXPECT_TRUE(loaded) << loaded.error();
    std::vector<std::string> keys;
    if (loaded) {
      for (const auto& [key, value] : loaded->entries()) keys.push_back(key + "=" + value);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
  }

  std::string key(const TranslateSentence& sentence, std::string_view translation) const {
    return sentence_cache_key(sentence.sid, sentence.text, "de") + "=" + std::string(translation);
  }

  // Counts full replacements of the sentence cache file among the calls recorded by the test
  // filesystem; every save of the cache shows up as one.
  size_t cache_writes() const {
    const std::vector<test_support::FsCall> calls = files_.calls();
    return static_cast<size_t>(
        std::count_if(calls.begin(), calls.end(), [](const test_support::FsCall& call) {
          return call.operation == FsOperation::ReplaceFile &&
                 call.path.filename() == kSentenceCacheFile;
        }));
  }
};

// With nothing cached, both sentences go in one request and both translations are stored.
TEST_F(SentenceBatch, SendsTheUncachedSentencesAndStoresEveryTranslation) {
  store_presets({preset("a")});
  server_.push(chat_reply(items({{kOne.sid, "Eins."}, {kTwo.sid, "Zwei."}})));
  const auto result = translate({kOne, kTwo});
  EXPECT_EQ(outcome(result), "d1:p1:a=Eins. | d1:p1:b=Zwei.");
  EXPECT_EQ(trace(result),
            R"({"requestedPresetId":"a","finalPresetId":"a","usedFallback":false,)"
            R"("attemptedPresetIds":["a"],"attemptCount":1})");
  EXPECT_EQ(prompt(0, "system"),
            "You are a translation engine. Translate into the specified target language. "
            "Output STRICT JSON ONLY. No markdown, no explanations, no extra text.");
  EXPECT_EQ(prompt(0, "user"),
            "Target language: German (de)\nTranslation style: faithful, clear, readable\n"
            "Input JSON: " + input_json({kOne, kTwo}));
  // The 0.2f temperature is widened from float to double before it is written, hence
  // 0.20000000298023224.
  EXPECT_EQ(json::write_compact(*body(0).find("temperature")), "0.20000000298023224");
  EXPECT_EQ(body(0).find("model")->as_string(), "m-a");
  EXPECT_EQ(cached_keys(), (std::vector{key(kOne, "Eins."), key(kTwo, "Zwei.")}));
  // No fallback happens, so no event is sent to the interface.
  EXPECT_TRUE(events().empty());
}

// kOne is cached and not forced, so it is answered from the cache. kTwo is cached as "Zwo." but
// forced fresh, and kThree is uncached, so only those two are sent. The result still follows the
// input order.
TEST_F(SentenceBatch, CachedSentencesAreNotSentButForcedOnesAreAndReplaceTheirEntry) {
  store_presets({preset("a")});
  cache({{kOne, "Eins."}, {kTwo, "Zwo."}});
  server_.push(chat_reply(items({{kTwo.sid, "Zwei."}, {kThree.sid, "Drei."}})));
  const auto result = translate({kOne, kTwo, kThree}, {kTwo.sid});
  EXPECT_EQ(outcome(result), "d1:p1:a=Eins. | d1:p1:b=Zwei. | d1:p1:c=Drei.");
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_TRUE(prompt(0, "user").ends_with("Input JSON: " + input_json({kTwo, kThree})));
  // The forced sentence's entry is overwritten with "Zwei." instead of being kept beside the old
  // one.
  EXPECT_EQ(cached_keys(),
            (std::vector{key(kOne, "Eins."), key(kTwo, "Zwei."), key(kThree, "Drei.")}));
}

// The sentences are asked in reverse order and answered in that order. The trace still records
// preset "a" as one attempt even though no request was made.
TEST_F(SentenceBatch, AFullyCachedBatchAsksNoModel) {
  store_presets({preset("a")});
  cache({{kOne, "Eins."}, {kTwo, "Zwei."}});
  const auto result = translate({kTwo, kOne}, {}, "r1");
  EXPECT_EQ(outcome(result), "d1:p1:b=Zwei. | d1:p1:a=Eins.");
  EXPECT_EQ(trace(result),
            R"({"requestedPresetId":"a","finalPresetId":"a","usedFallback":false,)"
            R"("attemptedPresetIds":["a"],"attemptCount":1})");
  EXPECT_TRUE(requests().empty());
  EXPECT_TRUE(events().empty());
}

// An empty batch returns before presets or cache are read, so the unknown preset is no error and
// the recording filesystem sees no call at all.
TEST_F(SentenceBatch, AnEmptyBatchReadsNothingEvenForAnUnknownPreset) {
  const auto result = translate({}, {}, "r1", "no-such-preset");
  EXPECT_EQ(outcome(result), "");
  EXPECT_EQ(trace(result),
            R"({"requestedPresetId":"no-such-preset","finalPresetId":"no-such-preset",)"
            R"("usedFallback":false,"attemptedPresetIds":[],"attemptCount":0})");
  EXPECT_TRUE(files_.calls().empty());
}

// The entry under the legacy key form, with the extra "x" and "y" parts, is found for kOne and
// saved again under the current key.
TEST_F(SentenceBatch, ALegacyEntryIsAdoptedAndSavedOnceBeforeAnyRequest) {
  store_presets({preset("a")});
  const std::string legacy = legacy_sentence_cache_key(kOne.sid, kOne.text, "x", "y", "de");
  write_config_file(kSentenceCacheFile, R"({"entries":{")" + legacy + R"(":"Alt."}})");
  EXPECT_EQ(outcome(translate({kOne})), "d1:p1:a=Alt.");
  // The second call finds the current key, so the cache file is written only once across both
  // calls.
  EXPECT_EQ(outcome(translate({kOne})), "d1:p1:a=Alt.");
  EXPECT_EQ(cache_writes(), 1u);
  // The legacy entry is kept next to its copy rather than removed.
  EXPECT_EQ(cached_keys(), (std::vector{key(kOne, "Alt."), legacy + "=Alt."}));
  EXPECT_TRUE(requests().empty());
}

// kTwo is uncached and would need a request, but the failed save of the adopted entry ends the
// call first, and no event is sent even though a request id is given.
TEST_F(SentenceBatch, ALegacyAdoptionThatCannotBeSavedFailsBeforeAnyRequest) {
  store_presets({preset("a")});
  write_config_file(kSentenceCacheFile,
                    R"({"entries":{")" +
                        legacy_sentence_cache_key(kOne.sid, kOne.text, "x", "y", "de") +
                        R"(":"Alt."}})");
  files_.fail({FsOperation::ReplaceFile, EACCES, std::string(kSentenceCacheFile)});
  EXPECT_EQ(outcome(translate({kOne, kTwo}, {}, "r1")),
            "error: tessary could not update its shared translation cache: tessary could not "
            "save the local translation cache: Permission denied (os error 13)");
  EXPECT_TRUE(requests().empty());
  EXPECT_TRUE(events().empty());
}

// Each reply carries the one sentence asked for in a form models are known to send.
TEST_F(SentenceBatch, RepliesAroundTheArrayAreRead) {
  // kOne is forced fresh in each round, so every case makes a request even after the first answer
  // is cached.
  store_presets({preset("a")});
  const std::string array = items({{kOne.sid, "Eins."}});
  const std::string cases[] = {
      "Here is the translation:\n```json\n" + array + "\n```\nLet me know if you need more.",
      "```javascript\n" + array + "\n```",
      "Sure! " + array + " Anything else?",
      R"([{"sid":"d1:p1:a","text":"Eins."}])",
  };
  for (const std::string& reply : cases) {
    server_.push(chat_reply(reply));
    EXPECT_EQ(outcome(translate({kOne}, {kOne.sid})), "d1:p1:a=Eins.") << reply;
  }
  // One request per case means none of these replies needed a repair round.
  EXPECT_EQ(requests().size(), std::size(cases));
}

// The first reply holds no array, so exactly one repair request follows, with the repair prompt as
// user text and the same system prompt.
TEST_F(SentenceBatch, AnUnreadableReplyIsRepairedOnceThenFails) {
  store_presets({preset("a")});
  server_.push(chat_reply("Sorry, I can only translate."));
  server_.push(chat_reply(items({{kOne.sid, "Eins."}})));
  EXPECT_EQ(outcome(translate({kOne})), "d1:p1:a=Eins.");
  ASSERT_EQ(requests().size(), 2u);
  EXPECT_EQ(prompt(1, "user"),
            "Return ONLY this JSON array format with no extra text. Target language: German "
            "(de)\nInput JSON: " + input_json({kOne}));
  EXPECT_EQ(prompt(1, "system"), prompt(0, "system"));

  server_.push(chat_reply("Sorry."));
  // The repaired reply carries both "text" and "translation"; read as the same field, they give a
  // duplicate-field error.
  server_.push(chat_reply(R"([{"sid":"d1:p1:b","text":"Zwei.","translation":"Zwei."}])"));
  EXPECT_EQ(outcome(translate({kTwo})),
            "error: Failed to parse translation JSON: duplicate field `translation` at line 1 "
            "column 46 (content: [{\"sid\":\"d1:p1:b\",\"text\":\"Zwei.\",\"translation\":"
            "\"Zwei.\"}])");
  // Two requests for this call as well: a failed repair is final and there is no third attempt.
  EXPECT_EQ(requests().size(), 4u);
}

// Preset a answers only kOne and kTwo. With fallback on, only the missing kThree goes to preset b,
// and the earlier answers are kept.
TEST_F(SentenceBatch, TheMissingSentenceAloneGoesToTheNextPreset) {
  store_presets({preset("a"), preset("b")}, /*fallback=*/true);
  server_.push(chat_reply(items({{kOne.sid, "Eins."}, {kTwo.sid, "Zwei."}})));
  server_.push(chat_reply(items({{kThree.sid, "Drei."}})));
  const auto result = translate({kOne, kTwo, kThree}, {}, "r1");
  EXPECT_EQ(outcome(result), "d1:p1:a=Eins. | d1:p1:b=Zwei. | d1:p1:c=Drei.");
  EXPECT_EQ(trace(result),
            R"({"requestedPresetId":"a","finalPresetId":"b","usedFallback":true,)"
            R"("attemptedPresetIds":["a","b"],"attemptCount":2,)"
            R"("lastError":")" "Custom \u00B7 " R"(m-a returned incomplete translations."})");
  ASSERT_EQ(requests().size(), 2u);
  EXPECT_TRUE(prompt(1, "user").ends_with("Input JSON: " + input_json({kThree})));
  EXPECT_EQ(body(1).find("model")->as_string(), "m-b");
  // The progress message says "failed" here, where the runner test's 429 read "hit a rate limit";
  // (2/2) counts preset b as attempt two of two.
  EXPECT_EQ(events(), (std::vector<RecordedEvent>{
                          {"translation-fallback-progress",
                           R"({"requestId":"r1","message":")" + custom_label("m-a") +
                               " failed. Trying " + custom_label("m-b") + R"( (2/2)..."})"}}));
}

// Fallback is off, so the incomplete reply is an error, yet the two translations found are already
// cached.
TEST_F(SentenceBatch, WithoutFallbackTheFoundTranslationsStayCachedForTheNextCall) {
  store_presets({preset("a"), preset("b")});
  server_.push(chat_reply(items({{kOne.sid, "Eins."}, {kTwo.sid, "Zwei."}})));
  EXPECT_EQ(outcome(translate({kOne, kTwo, kThree})),
            "error: " + custom_label("m-a") + " returned incomplete translations.");
  EXPECT_EQ(cached_keys(), (std::vector{key(kOne, "Eins."), key(kTwo, "Zwei.")}));

  // On the retry only kThree is sent, since the other two are now answered from the cache.
  server_.push(chat_reply(items({{kThree.sid, "Drei."}})));
  EXPECT_EQ(outcome(translate({kOne, kTwo, kThree})),
            "d1:p1:a=Eins. | d1:p1:b=Zwei. | d1:p1:c=Drei.");
  ASSERT_EQ(requests().size(), 2u);
  EXPECT_TRUE(prompt(1, "user").ends_with("Input JSON: " + input_json({kThree})));
}

// The model answers, but the cache cannot be saved. That error ends the call without trying preset
// b, and the interface receives a failure event whose trace shows one attempt.
TEST_F(SentenceBatch, ACacheThatCannotBeSavedStopsTheFallback) {
  store_presets({preset("a"), preset("b")}, /*fallback=*/true);
  files_.fail({FsOperation::ReplaceFile, EACCES, std::string(kSentenceCacheFile)});
  server_.push(chat_reply(items({{kOne.sid, "Eins."}})));
  const std::string error =
      "Translation succeeded, but tessary could not save these results locally: tessary could "
      "not save the local translation cache: Permission denied (os error 13)";
  EXPECT_EQ(outcome(translate({kOne}, {}, "r1")), "error: " + error);
  EXPECT_EQ(requests().size(), 1u);
  EXPECT_EQ(events(), (std::vector<RecordedEvent>{
                          {"translation-fallback-failure",
                           R"({"requestId":"r1","trace":{"requestedPresetId":"a",)"
                           R"("finalPresetId":"a","usedFallback":false,"attemptedPresetIds":["a"],)"
                           R"("attemptCount":1,"lastError":")" + error + "\"}}"}}));
}

// The translations are stored into the cache as it is after the reply: what another call
// stored while the model was answering is kept.
TEST_F(SentenceBatch, EntriesStoredMeanwhileSurviveTheStore) {
  store_presets({preset("a")});
  cache({{kOne, "Eins."}});
  // The hook stores kThree right after the engine's first read of the cache file, as another call
  // would while the model is answering.
  engine_test::AfterFirstRead hooked(files_, kSentenceCacheFile,
                                     [&] { cache({{kThree, "Drei."}}); });
  // A context built on the hooked filesystem is needed; the fixture's own context would not run
  // the hook.
  AppHandle app{config_dir_, events_, hooked, clock_, secrets_};
  server_.push(chat_reply(items({{kTwo.sid, "Zwei."}})));
  const auto result = translate_sentence_batch(
      EngineContext{app}, SentenceBatchRequest{"a", 0, kGerman, {kOne, kTwo}, {}, std::nullopt});
  EXPECT_EQ(outcome(result), "d1:p1:a=Eins. | d1:p1:b=Zwei.");
  EXPECT_EQ(cached_keys(),
            (std::vector{key(kOne, "Eins."), key(kTwo, "Zwei."), key(kThree, "Drei.")}));
}

// kOne appears twice. It is sent twice as given, and the one reply item answers both positions.
TEST_F(SentenceBatch, DuplicatesAreSentAndAnsweredInEveryPlace) {
  store_presets({preset("a")});
  server_.push(chat_reply(items({{kOne.sid, "Eins."}, {kTwo.sid, "Zwei."}})));
  EXPECT_EQ(outcome(translate({kOne, kTwo, kOne})),
            "d1:p1:a=Eins. | d1:p1:b=Zwei. | d1:p1:a=Eins.");
  EXPECT_TRUE(prompt(0, "user").ends_with("Input JSON: " + input_json({kOne, kTwo, kOne})));
}

// An item for a sentence that was not sent would be stored under a key no sentence matches;
// a blank translation would be cached as done. Neither is kept.
TEST_F(SentenceBatch, UnknownSidsAreIgnoredAndBlankTranslationsCountAsMissing) {
  store_presets({preset("a")});
  // " \\n " reaches the model reply as a space, an escaped newline and a space, so kTwo's
  // translation is blank. "d1:p1:z" was never sent.
  server_.push(chat_reply(items({{kOne.sid, "Eins."}, {kTwo.sid, " \\n "}, {"d1:p1:z", "Neun."}})));
  EXPECT_EQ(outcome(translate({kOne, kTwo})),
            "error: " + custom_label("m-a") + " returned incomplete translations.");
  // Only kOne is stored; the blank kTwo and the unknown sid leave no entry.
  EXPECT_EQ(cached_keys(), (std::vector{key(kOne, "Eins.")}));

  // An empty cached translation counts as missing, so kThree is sent again along with kTwo, while
  // kOne comes from the cache.
  cache({{kThree, ""}});
  server_.push(chat_reply(items({{kTwo.sid, "Zwei."}, {kThree.sid, "Drei."}})));
  EXPECT_EQ(outcome(translate({kOne, kTwo, kThree})),
            "d1:p1:a=Eins. | d1:p1:b=Zwei. | d1:p1:c=Drei.");
  EXPECT_TRUE(prompt(1, "user").ends_with("Input JSON: " + input_json({kTwo, kThree})));
}

// --- reading a batch reply -------------------------------------------------------------------

struct ParseCase {
  std::string name;
  std::string reply;
  std::string expected;  // "sid=translation | ..." or "error: ..."
};

std::string parsed(const Result<std::vector<SentenceTranslation>>& pairs) {
  if (!pairs) return "error: " + pairs.error();
  std::string out;
  for (const SentenceTranslation& pair : *pairs) {
    if (!out.empty()) out += " | ";
    out += pair.sid + "=" + pair.translation;
  }
  return out;
}

// Each case names the reply form it covers; the expected text is either the pairs read or the
// error with the reply content quoted.
TEST(TranslationReplyParsing, CutsTheArrayOutAndReadsItStrictly) {
  // Each é takes two bytes, so the text is 201 bytes. The expected content keeps 197 x's and one
  // é, 199 bytes, then "...", because keeping the second é's first byte would split a character.
  const std::string long_text = std::string(197, 'x') + "\xC3\xA9\xC3\xA9";  // é across byte 200
  // Besides "translation", the keys "translated", "text" and "translated_text" are read as the
  // translation.
  const ParseCase cases[] = {
      {"bare", " \n[{\"sid\":\"a\",\"translation\":\"A\"}]\n", "a=A"},
      {"json fence, text on the fence line kept",
       "```json [{\"sid\":\"a\",\"translated\":\"A\"}]```", "a=A"},
      {"json fence never closed", "Here:\n```json\n[{\"sid\":\"a\",\"text\":\"A\"}]", "a=A"},
      {"fence with another tag",
       "x\n```js\n[{\"sid\":\"a\",\"translated_text\":\"A\"}]\n```", "a=A"},
      {"null translation dropped", R"([{"sid":"a","translation":null},{"sid":"b","text":"B"}])",
       "b=B"},
      {"no translation key dropped", R"([{"sid":"a","note":"?"}])", ""},
      {"not an array", "{\"sid\":\"a\"}",
       "error: invalid type: map, expected a sequence at line 1 column 0 (content: "
       "{\"sid\":\"a\"})"},
      {"long unreadable candidate cut before a character", long_text,
       "error: expected value at line 1 column 1 (content: " + std::string(197, 'x') +
           "\xC3\xA9...)"},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(parsed(parse_translation_reply(c.reply)), c.expected) << c.name;
  }
}

// The main prompt shows "Label (code)", but a "custom:" code is left out. The repair prompt always
// adds the code and keeps the label as given, leading space included.
TEST(SentencePrompts, NameTheLanguageByItsDisplayFormExceptInTheRepair) {
  const std::vector<TranslateSentence> one = {{"s", "Hi"}};
  EXPECT_EQ(build_sentence_prompt({"Japanese", "ja"}, one),
            "Target language: Japanese (ja)\nTranslation style: faithful, clear, readable\n"
            "Input JSON: [{\"sid\":\"s\",\"text\":\"Hi\"}]");
  EXPECT_EQ(build_sentence_prompt({"Klingon", "custom:klingon"}, one),
            "Target language: Klingon\nTranslation style: faithful, clear, readable\n"
            "Input JSON: [{\"sid\":\"s\",\"text\":\"Hi\"}]");
  EXPECT_EQ(build_repair_prompt({" Klingon", "custom:klingon"}, one),
            "Return ONLY this JSON array format with no extra text. Target language:  Klingon "
            "(custom:klingon)\nInput JSON: [{\"sid\":\"s\",\"text\":\"Hi\"}]");
  // Pins the system prompt's length in bytes, so any edit to its text shows up here.
  EXPECT_EQ(kSentenceSystemPrompt.size(), 145u);
}

}  // namespace
}  // namespace tessary
