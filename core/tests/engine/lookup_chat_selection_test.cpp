// Selection translations, word look-ups and chat against the fake model service, with the
// language display form and the look-up's JSON cutting they rely on.
#include <gtest/gtest.h>

#include "engine/chat.h"
#include "engine/prompts.h"
#include "engine/reply_parsing.h"
#include "engine/selection_translation.h"
#include "engine/word_lookup.h"
#include "engine_fixture.h"
#include "json/record.h"

namespace tessary {
namespace {

using engine_test::custom_label;
using test_support::chat_reply;
using test_support::json_reply;

// Displays as "French (fr)" in the prompts checked below.
const TargetLanguage kFrench{"French", "fr"};

TEST(TargetLanguageDisplay, LabelAndCodeUnlessTheCodeAddsNothing) {
  // Label and code are trimmed. A code equal to the label ignoring case is dropped. The prefix
  // "custom:" is dropped only in lower case, so "Custom:" is shown. A blank code leaves the label
  // alone, a blank label leaves the code alone, and both blank give "".
  const std::pair<TargetLanguage, std::string> cases[] = {
      {{"Chinese (Simplified)", "zh-CN"}, "Chinese (Simplified) (zh-CN)"},
      {{" English ", " en\t"}, "English (en)"},
      {{"English", "english"}, "English"},
      {{"Klingon", "custom:klingon"}, "Klingon"},
      {{"Klingon", "Custom:klingon"}, "Klingon (Custom:klingon)"},
      {{"Deutsch", "  "}, "Deutsch"},
      {{"  ", " fr "}, "fr"},
      {{"", ""}, ""},
  };
  for (const auto& [language, expected] : cases) {
    EXPECT_EQ(format_target_language(language), expected)
        << "[" << language.label << "] [" << language.code << "]";
  }
}

TEST(WordLookupReplyCutting, TakesTheObjectOutOfFencesAndProse) {
  // As these cases show: a trimmed reply that starts with '{' is returned whole, trailing text
  // included. A ```json fence that has a closing fence yields what lies between. Otherwise the
  // span from the first '{' to the last '}' is used, and when there is no such span, or no closing
  // fence, the trimmed reply comes back.
  const std::pair<std::string, std::string> cases[] = {
      {" {\"a\":1} trailing", "{\"a\":1} trailing"},
      {"Here:\n```json\n{\"a\":1}\n```", "{\"a\":1}"},
      {"```json\n{\"a\":1}\n```\nmore ```", "{\"a\":1}"},
      {"```json", "```json"},
      {"Sure, {\"a\":{\"b\":2}} ok}", "{\"a\":{\"b\":2}} ok}"},
      {"} backwards {", "} backwards {"},
      {"  No idea.  ", "No idea."},
  };
  for (const auto& [reply, expected] : cases) {
    EXPECT_EQ(extract_json_object(reply), expected) << reply;
  }
}

// The display form of the language appears twice: once in the request line, and as the last line
// naming the language of the meanings.
TEST(WordLookupPrompt, AsksForTheEntryInTheReadersLanguage) {
  EXPECT_EQ(build_word_lookup_prompt("chat", {"Fran\u00E7ais", "fr"}),
            "Look up the word \"chat\" and provide its definition in Fran\u00E7ais (fr).\n"
            "Return JSON in this exact format:\n"
            "{\"phonetic\": \"/phonetic transcription/\", \"definitions\": [{\"pos\": \"n.\", "
            "\"meanings\": \"meaning1; meaning2\"}, {\"pos\": \"v.\", \"meanings\": \"meaning1; "
            "meaning2\"}]}\n"
            "- phonetic: IPA pronunciation\n"
            "- definitions: array of objects with pos (part of speech like n., v., adj., adv., "
            "etc.) and meanings (translations separated by semicolons)\n"
            "- Only include parts of speech that apply to this word\n"
            "- Meanings should be in Fran\u00E7ais");
  // With a blank label, the display form is the code alone, "de", in both places; an empty word is
  // quoted as "".
  const std::string blank_label = build_word_lookup_prompt("", {" ", "de"});
  EXPECT_TRUE(blank_label.starts_with("Look up the word \"\" and provide its definition in de.\n"));
  EXPECT_TRUE(blank_label.ends_with("\n- Meanings should be in de"));
}

// --- selections ------------------------------------------------------------------------------

class SelectionTranslation : public engine_test::EngineTest {
 protected:
  // Renders a success as the translation in brackets followed by the compact trace, so one
  // comparison checks both.
  std::string translate(std::string text) {
    auto result = translate_selection_text(context(), {"a", kFrench, std::move(text)});
    if (!result) return "error: " + result.error();
    return "[" + result->translation + "] " + json::write_compact(result->fallback_trace);
  }
};

// Both the selection and the reply are trimmed. The temperature is fixed at zero and serialises as
// "0.0".
TEST_F(SelectionTranslation, SendsTheTrimmedTextAndAnswersTheTrimmedReply) {
  store_presets({preset("a")});
  server_.push(chat_reply("  Bonjour le monde\n"));
  EXPECT_EQ(translate("  Hello world \n"),
            R"([Bonjour le monde] {"requestedPresetId":"a","finalPresetId":"a",)"
            R"("usedFallback":false,"attemptedPresetIds":["a"],"attemptCount":1})");
  EXPECT_EQ(prompt(0, "system"),
            "You are a translation helper. Translate the selected text into the requested "
            "target language and return only the translation.");
  // Pins the length of the system prompt, so any edit to its wording fails here as well as in the
  // prompt check above.
  EXPECT_EQ(kSelectionSystemPrompt.size(), 125u);
  EXPECT_EQ(prompt(0, "user"), "Target language: French (fr)\nSelected text:\nHello world");
  EXPECT_EQ(json::write_compact(*body(0).find("temperature")), "0.0");

  // An empty reply gives an empty translation, not an error; a blank page reply, by contrast,
  // fails.
  server_.push(chat_reply(""));
  EXPECT_TRUE(translate("Hi").starts_with("[] {")) << "an empty reply is an empty translation";
}

// The emptiness check runs before the presets are loaded, so the fake file system records no calls
// at all.
TEST_F(SelectionTranslation, ABlankSelectionFailsBeforeAnythingIsRead) {
  EXPECT_EQ(translate(" \n "), "error: Selection text is empty.");
  EXPECT_TRUE(files_.calls().empty());
}

TEST_F(SelectionTranslation, FallsBackOnAPassingFailureOnly) {
  store_presets({preset("a"), preset("b"), preset("c")}, /*fallback=*/true);
  // The 429 is eligible, so b answers. lastError keeps a's message with its "Custom ·" label. No
  // events are sent because a selection carries no request id.
  server_.push(json_reply(429, "{}"));
  server_.push(chat_reply("Salut"));
  EXPECT_EQ(translate("Hi"),
            R"([Salut] {"requestedPresetId":"a","finalPresetId":"b","usedFallback":true,)"
            R"("attemptedPresetIds":["a","b"],"attemptCount":2,)"
            R"("lastError":")" "Custom \u00B7 " R"(m-a error: 429 Too Many Requests {}"})");
  EXPECT_EQ(requests().size(), 2u);
  EXPECT_TRUE(events().empty()) << "a selection has no request id";

  // A status that names no passing kind of failure is no reason to try another preset.
  server_.push(json_reply(418, ""));
  EXPECT_EQ(translate("Hi"), "error: " + custom_label("m-a") + " error: 418 <unknown status code>");
  EXPECT_EQ(requests().size(), 3u);
}

// --- word look-ups ---------------------------------------------------------------------------

class WordLookup : public engine_test::EngineTest {
 protected:
  // "phonetic | pos=meanings | ..." with "null" for no phonetic, or "error: ...".
  std::string look_up(std::string word = "chat") {
    // Always asks preset "a", with French as the language.
    auto result = openrouter_word_lookup(context(), {"a", kFrench, std::move(word)});
    if (!result) return "error: " + result.error();
    // A missing phonetic is rendered as "null" so that its absence shows in the expected string.
    std::string out = result->phonetic.value_or("null");
    for (const WordDefinitionResult& definition : result->definitions) {
      out += " | " + definition.pos + "=" + definition.meanings;
    }
    return out;
  }
};

TEST_F(WordLookup, ReadsTheEntryWhereverTheReplyPutsIt) {
  store_presets({preset("a")});
  const std::string entry = R"({"phonetic":"/ʃa/","definitions":[{"pos":"n.","meanings":"cat"}]})";
  // The entry is read from a bare reply, from a fenced one, and from one inside prose. An explicit
  // null phonetic and an absent one both give no phonetic. The extra "word" field is ignored.
  const std::pair<std::string, std::string> cases[] = {
      {entry, "/ʃa/ | n.=cat"},
      {"Here it is:\n```json\n" + entry + "\n```", "/ʃa/ | n.=cat"},
      {"The entry " + entry + " as asked.", "/ʃa/ | n.=cat"},
      {R"({"word":"chat","phonetic":null,"definitions":[]})", "null"},
      {R"({"definitions":[{"pos":"v.","meanings":"talk; chat"}]})", "null | v.=talk; chat"},
  };
  for (const auto& [reply, expected] : cases) {
    server_.push(chat_reply(reply));
    EXPECT_EQ(look_up(), expected) << reply;
  }
  // Checks the first request's prompts and temperature, so it depends on the first case being
  // sent.
  EXPECT_EQ(prompt(0, "system"),
            "You are a dictionary lookup engine. Provide word definitions in dictionary format. "
            "Output STRICT JSON ONLY. No markdown, no explanations, no extra text.");
  EXPECT_EQ(prompt(0, "user"), build_word_lookup_prompt("chat", kFrench));
  EXPECT_EQ(json::write_compact(*body(0).find("temperature")), "0.0");
}

TEST_F(WordLookup, AnUnreadableEntryFailsWithTheReadersMessageAndAPreview) {
  store_presets({preset("a")});
  // Each message is the parser's error with its line and column, then the cut reply as a preview.
  // The trailing-prose case starts with '{', so the cutting keeps the prose and the parse then
  // fails on it.
  const std::pair<std::string, std::string> cases[] = {
      {"No idea.", "expected value at line 1 column 1 (content: No idea.)"},
      {R"({"phonetic":"x"})", "missing field `definitions` at line 1 column 16 (content: "
                              R"({"phonetic":"x"}))"},
      {R"({"definitions":[]} Hope it helps.)",
       "trailing characters at line 1 column 20 (content: {\"definitions\":[]} Hope it helps.)"},
      {"", "EOF while parsing a value at line 1 column 0 (content: )"},
  };
  for (const auto& [reply, expected] : cases) {
    server_.push(chat_reply(reply));
    EXPECT_EQ(look_up(), "error: Failed to parse word lookup JSON: " + expected) << reply;
  }
  // One request per case: a parse failure never triggers a second request.
  EXPECT_EQ(requests().size(), std::size(cases)) << "no repair request";
}

// --- chat ------------------------------------------------------------------------------------

class Chat : public engine_test::EngineTest {};

TEST_F(Chat, AsksTheActivePresetsAccountWithTheGivenModelAndNoLevel) {
  // A DeepSeek preset with a High thinking level; the expected body contains no reasoning field,
  // so chat drops the level.
  TranslationPreset deepseek = preset("ds");
  deepseek.provider_kind = ProviderKind::DeepSeek;
  deepseek.thinking = ProviderReasoningMode::High;
  store_presets({deepseek, preset("b")});
  server_.push(chat_reply(" \n"));
  // "other-model" replaces the preset's model in the body. The empty context still produces the
  // context header, blank lines and the separator.
  auto answer = chat_with_context(context(), "other-model", "", "Why?");
  ASSERT_TRUE(answer) << answer.error();
  // The chat answer is returned as received, whitespace included, unlike selection and page
  // replies.
  EXPECT_EQ(*answer, " \n");
  ASSERT_EQ(requests().size(), 1u);
  // 0.3f is widened to double on output, which is why the temperature reads 0.30000001192092896.
  EXPECT_EQ(requests()[0].body,
            R"({"messages":[{"content":"You are a helpful reading assistant. Answer questions )"
            R"(about the provided text context clearly and concisely. If the answer cannot be )"
            R"(found in the context, say so.","role":"system"},{"content":"Context from the )"
            R"(document:\n\n\n\n---\n\nQuestion: Why?","role":"user"}],"model":"other-model",)"
            R"("temperature":0.30000001192092896})");
  EXPECT_EQ(kChatSystemPrompt.size(), 162u);
}

TEST_F(Chat, NeverFallsBack) {
  // Fallback is enabled and a 429 is an eligible failure, yet only one request is made: chat uses
  // a single preset.
  store_presets({preset("a"), preset("b")}, /*fallback=*/true);
  server_.push(json_reply(429, R"({"error":{"message":"Rate limit exceeded"}})"));
  auto answer = chat_with_context(context(), "m", "ctx", "q");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(),
            custom_label("m-a") + " error: 429 Too Many Requests Rate limit exceeded");
  EXPECT_EQ(requests().size(), 1u);
}

TEST_F(Chat, NeedsAPreset) {
  // With no presets stored, the call fails before any request is sent.
  auto answer = chat_with_context(context(), "m", "ctx", "q");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "No preset configured.");
  EXPECT_TRUE(requests().empty());
}

TEST_F(Chat, FindsAPresetByItsTrimmedIdOrTheActiveOne) {
  store_presets({preset("a"), preset("b")});
  // An absent or blank id falls back to the active preset, here "a". Ids are trimmed, so " b "
  // finds b. Matching is case-sensitive, so "B" is unknown.
  const std::pair<std::optional<std::string_view>, std::string> cases[] = {
      {std::nullopt, "a"}, {"  ", "a"}, {" b ", "b"}, {"B", "error: Unknown preset: B"}};
  for (const auto& [id, expected] : cases) {
    auto found = find_preset(context(), id);
    EXPECT_EQ(found ? found->id : "error: " + found.error(), expected) << id.value_or("<none>");
  }
}

}  // namespace
}  // namespace tessary
