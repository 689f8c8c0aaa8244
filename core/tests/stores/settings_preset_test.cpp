/*
 * Checks the preset helpers of preset_normalization.h by driving each one with tables of inputs
 * and expected outputs. The preset and with_levels builders give every input the same user label,
 * so the normalisation rows show the label being derived again from kind and model. The
 * parameterised suite compares each output field of normalize_translation_preset and then
 * normalises the result a second time to check that it stays put. Further tests pin down slug
 * making, id bases, the numbering of unique ids and labels (the scanning and running forms must
 * agree), the untouched-default check and the cache identity string.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "records/settings.h"
#include "stores/preset_normalization.h"

namespace tessary {
namespace {

using M = ProviderReasoningMode;

// Builds a preset with only the given fields set. Base URL and key default to absent, and the
// label is always the same typed text, so each normalisation row shows it replaced by the derived
// "Kind · model" form.
TranslationPreset preset(ProviderKind kind, std::string id, std::string model,
                         std::optional<std::string> base_url = {},
                         std::optional<std::string> api_key = {}) {
  TranslationPreset p;
  p.id = std::move(id);
  p.label = "typed by the user";
  p.provider_kind = kind;
  p.base_url = std::move(base_url);
  p.api_key = std::move(api_key);
  p.model = std::move(model);
  return p;
}

// Returns a copy of p with both level fields and the coding-plan flag overwritten, absent values
// included, so every row that uses it states all three.
TranslationPreset with_levels(TranslationPreset p, std::optional<M> thinking,
                              std::optional<M> reasoning, bool coding_plan = false) {
  p.thinking = thinking;
  p.reasoning = reasoning;
  p.coding_plan = coding_plan;
  return p;
}

// One row of the normalisation table. provider_kind, coding_plan and api_key_configured have no
// expected fields because the test checks them against the input and against whether api_key is
// present.
struct NormalizeCase {
  const char* name;
  TranslationPreset in;
  // What normalisation gives, field by field.
  std::string id;
  std::string label;
  std::string model;
  std::optional<std::string> base_url;
  std::optional<std::string> api_key;
  std::optional<M> thinking;
  std::optional<M> reasoning;
};

const NormalizeCase kNormalizeCases[] = {
    {"model_trimmed_and_label_derived", preset(ProviderKind::OpenAi, "p", "  gpt-4o  "), "p",
     "OpenAI \u00B7 gpt-4o", "gpt-4o", {}, {}, {}, {}},
    {"blank_model_and_id", preset(ProviderKind::OpenAi, " ", "\u3000"), "openai", "OpenAI", "", {},
     {}, {}, {}},
    {"blank_id_becomes_slug", preset(ProviderKind::Ollama, "", "llama3.2"), "ollama-llama3-2",
     "Ollama \u00B7 llama3.2", "llama3.2", "http://127.0.0.1:11434/v1", {}, {}, {}},
    {"id_trimmed_not_slugged", preset(ProviderKind::OpenRouter, " my preset ", "m"), "my preset",
     "OpenRouter \u00B7 m", "m", {}, {}, {}, {}},
    {"ollama_loses_its_key", preset(ProviderKind::Ollama, "o", "m", {}, "secret"), "o",
     "Ollama \u00B7 m", "m", "http://127.0.0.1:11434/v1", {}, {}, {}},
    {"key_trimmed_unicode", preset(ProviderKind::OpenAi, "p", "m", {}, "\u00A0sk-1\u2028"), "p",
     "OpenAI \u00B7 m", "m", {}, "sk-1", {}, {}},
    {"blank_key_absent", preset(ProviderKind::OpenAi, "p", "m", {}, " \t"), "p", "OpenAI \u00B7 m",
     "m", {}, {}, {}, {}},
    {"url_trailing_slashes", preset(ProviderKind::OpenAi, "p", "m", " https://h/v1/// "), "p",
     "OpenAI \u00B7 m", "m", "https://h/v1", {}, {}, {}},
    {"url_of_slashes_is_empty", preset(ProviderKind::OpenAi, "p", "m", "/"), "p",
     "OpenAI \u00B7 m", "m", "", {}, {}, {}},
    {"deepseek_blank_url_defaulted", preset(ProviderKind::DeepSeek, "d", "m", "  "), "d",
     "DeepSeek \u00B7 m", "m", "https://api.deepseek.com", {}, {}, {}},
    {"coding_plan_replaces_zai_url",
     with_levels(preset(ProviderKind::Zai, "z", "glm", "https://own.example/v4"), {}, {}, true),
     "z", "Z.ai \u00B7 glm", "glm", "https://api.z.ai/api/coding/paas/v4", {}, {}, {}},
    {"coding_plan_on_bigmodel",
     with_levels(preset(ProviderKind::BigModel, "b", "glm"), {}, {}, true), "b",
     "BigModel \u00B7 glm", "glm", "https://open.bigmodel.cn/api/coding/paas/v4", {}, {}, {}},
    {"coding_plan_ignored_for_openai",
     with_levels(preset(ProviderKind::OpenAi, "p", "m", "https://own.example"), {}, {}, true), "p",
     "OpenAI \u00B7 m", "m", "https://own.example", {}, {}, {}},
    {"reasoning_max_dropped",
     with_levels(preset(ProviderKind::OpenRouter, "p", "m"), M::High, M::Max), "p",
     "OpenRouter \u00B7 m", "m", {}, {}, {}, {}},
    {"reasoning_off_kept", with_levels(preset(ProviderKind::Ollama, "p", "m"), {}, M::Off), "p",
     "Ollama \u00B7 m", "m", "http://127.0.0.1:11434/v1", {}, {}, M::Off},
    {"deepseek_keeps_high_and_max",
     with_levels(preset(ProviderKind::DeepSeek, "d", "m"), M::Max, M::High), "d",
     "DeepSeek \u00B7 m", "m", "https://api.deepseek.com", {}, M::Max, {}},
    {"deepseek_drops_medium", with_levels(preset(ProviderKind::DeepSeek, "d", "m"), M::Medium, {}),
     "d", "DeepSeek \u00B7 m", "m", "https://api.deepseek.com", {}, {}, {}},
    {"dashscope_drops_max", with_levels(preset(ProviderKind::DashScope, "d", "m"), M::Max, {}), "d",
     "DashScope \u00B7 m", "m", {}, {}, {}, {}},
    {"siliconflow_keeps_high",
     with_levels(preset(ProviderKind::SiliconFlowCn, "s", "m"), M::High, M::Low), "s",
     "SiliconFlow.cn \u00B7 m", "m", {}, {}, M::High, {}},
    {"custom_keeps_no_level",
     with_levels(preset(ProviderKind::OpenAiCompatible, "c", "m"), M::High, M::High), "c",
     "Custom \u00B7 m", "m", {}, {}, {}, {}},
};

class PresetNormalization : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(PresetNormalization, GivesTheCanonicalPreset) {
  const NormalizeCase& c = GetParam();
  const TranslationPreset out = normalize_translation_preset(c.in);
  EXPECT_EQ(out.id, c.id);
  EXPECT_EQ(out.label, c.label);
  EXPECT_EQ(out.model, c.model);
  EXPECT_EQ(out.base_url, c.base_url);
  EXPECT_EQ(out.api_key, c.api_key);
  // The configured flag must follow whether a key survived normalisation, so a blank key, or one
  // dropped for the Ollama kind, also leaves the flag false.
  EXPECT_EQ(out.api_key_configured, c.api_key.has_value());
  EXPECT_EQ(out.thinking, c.thinking);
  EXPECT_EQ(out.reasoning, c.reasoning);
  // Kind and coding plan pass through unchanged, even where the plan flag has no effect on the
  // URL, as in the coding_plan_ignored_for_openai row.
  EXPECT_EQ(out.provider_kind, c.in.provider_kind);
  EXPECT_EQ(out.coding_plan, c.in.coding_plan);

  // Once normal, it stays so; only an empty base URL moves on to absent or the kind's own.
  const TranslationPreset again = normalize_translation_preset(out);
  // Only the url_of_slashes_is_empty row produces an empty base URL. A second pass turns it into
  // absent, so for that row only base_url is checked, and whole-preset equality is left out.
  if (out.base_url != std::optional<std::string>("")) {
    EXPECT_EQ(again, out);
  } else {
    EXPECT_EQ(again.base_url, std::nullopt);
  }
}

// Each row's name becomes the test's suffix, so the names must be unique and use only characters
// gtest accepts in test names.
INSTANTIATE_TEST_SUITE_P(Presets, PresetNormalization, ::testing::ValuesIn(kNormalizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The pairs trace the rule: letters are lower-cased, every run of other characters (slashes, dots,
// spaces, accented or non-Latin letters) collapses to one hyphen, and hyphens are trimmed from
// both ends. A string with no ASCII letter or digit therefore slugs to empty.
TEST(PresetSlug, KeepsAsciiLettersAndDigitsOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"openrouter-openrouter/free", "openrouter-openrouter-free"},
      {"ollama-llama3.2", "ollama-llama3-2"},
      {"siliconflow-cn-Qwen/Qwen3-235B-A22B", "siliconflow-cn-qwen-qwen3-235b-a22b"},
      {"--A  b--", "a-b"},
      {"openai-caf\u00E9-\u6A21\u578B-x", "openai-caf-x"},
      {"\u6A21\u578B / ...", ""},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(make_preset_slug(in), out) << in;
}

// The model is trimmed, Unicode line separators included, then slugged and joined to the kind's id
// with a hyphen. An empty remainder leaves the kind id by itself.
TEST(PresetIdBase, IsTheKindIdAloneForABlankModel) {
  EXPECT_EQ(preset_id_base(ProviderKind::GoogleGemini, " gemini "), "google-gemini-gemini");
  EXPECT_EQ(preset_id_base(ProviderKind::GoogleGemini, "\u2028"), "google-gemini");
}

// Numbering starts at 2 and skips taken values: with x and x-2 taken, x becomes x-3. Ids get a -N
// suffix, while labels get " (N)".
TEST(UniquePresetNames, CountFromTwoPastTakenNames) {
  const std::vector<std::string> ids = {"x", "x-2"};
  EXPECT_EQ(make_unique_preset_id("x", ids), "x-3");
  EXPECT_EQ(make_unique_preset_id("y", ids), "y");
  const std::vector<std::string> labels = {"OpenAI \u00B7 gpt-4o"};
  EXPECT_EQ(make_unique_preset_label("OpenAI \u00B7 gpt-4o", labels), "OpenAI \u00B7 gpt-4o (2)");

  // The running form agrees with the scanning one, also when a suffixed name was taken first.
  UniqueNames names(UniqueNames::Style::Id);
  std::vector<std::string> taken;
  // The sequence forces collisions: the third x gets x-2, the fourth skips the already taken x-3
  // and gets x-4, and a literal x-2 arriving after being handed out becomes x-2-2. It is not
  // treated as a step of x's counter.
  for (const char* id : {"x", "x-3", "x", "x", "x", "x-2", "y"}) {
    const std::string expected = make_unique_preset_id(id, taken);
    EXPECT_EQ(names.take(id), expected) << id;
    taken.push_back(expected);
  }
  EXPECT_EQ(taken, (std::vector<std::string>{"x", "x-3", "x-2", "x-4", "x-5", "x-2-2", "y"}));
}

struct UntouchedCase {
  const char* name;
  TranslationPreset preset;
  bool untouched;
};

// Only id, model, key and base URL decide whether a preset counts as untouched; the label, levels
// and coding plan play no part. Trimmed model text, a blank key and a trailing slash on the kind's
// own endpoint still match. A real key, any other endpoint, or a slash-only URL (which normalises
// to empty, not absent) do not. Ollama with a key fails too, although normalisation would drop
// that key.
const UntouchedCase kUntouchedCases[] = {
    {"openrouter_default", preset(ProviderKind::OpenRouter, "openrouter-openrouter-free",
                                  " openrouter/free "), true},
    {"openrouter_with_key", preset(ProviderKind::OpenRouter, "openrouter-openrouter-free",
                                   "openrouter/free", {}, "sk"), false},
    {"openrouter_url_of_slash", preset(ProviderKind::OpenRouter, "openrouter-openrouter-free",
                                       "openrouter/free", "/"), false},
    {"openrouter_blank_key", preset(ProviderKind::OpenRouter, "openrouter-openrouter-free",
                                    "openrouter/free", {}, "  "), true},
    {"deepseek_own_endpoint_slashed", preset(ProviderKind::DeepSeek, "deepseek-deepseek-chat",
                                             "deepseek-chat", "https://api.deepseek.com/"), true},
    {"deepseek_other_endpoint", preset(ProviderKind::DeepSeek, "deepseek-deepseek-chat",
                                       "deepseek-chat", "https://proxy.example"), false},
    {"ollama_key_before_normalisation",
     preset(ProviderKind::Ollama, "ollama-llama3-2", "llama3.2", {}, "k"), false},
    {"openai_other_model", preset(ProviderKind::OpenAi, "openai-gpt-5-4-mini", "gpt-4o"), false},
    {"openai_other_id", preset(ProviderKind::OpenAi, "mine", "gpt-5.4-mini"), false},
    {"openai_with_url", preset(ProviderKind::OpenAi, "openai-gpt-5-4-mini", "gpt-5.4-mini",
                               "https://api.openai.com/v1"), false},
    {"levels_play_no_part",
     with_levels(preset(ProviderKind::Zai, "zai-glm-5-1", "glm-5.1"), {}, M::High, true), true},
};

class UntouchedDefaults : public ::testing::TestWithParam<UntouchedCase> {};

TEST_P(UntouchedDefaults, AreTheShippedDefaultsOnly) {
  EXPECT_EQ(is_untouched_default_preset(GetParam().preset), GetParam().untouched)
      << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Presets, UntouchedDefaults, ::testing::ValuesIn(kUntouchedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The identity is the id alone unless the kind keeps a level. In that case it adds "|reasoning="
// and the level, whichever field it came from: DeepSeek and DashScope read thinking, OpenRouter
// reads reasoning (Off included), and DeepSeek ignores reasoning. The custom kind and ModelScope
// add nothing.
TEST(PresetCacheIdentity, CarriesTheLevelOfTheKindsField) {
  const std::pair<TranslationPreset, const char*> cases[] = {
      {with_levels(preset(ProviderKind::DeepSeek, "d", "m"), M::High, M::Low), "d|reasoning=high"},
      {with_levels(preset(ProviderKind::DeepSeek, "d", "m"), {}, M::Low), "d"},
      {with_levels(preset(ProviderKind::OpenRouter, "o", "m"), M::High, M::Off),
       "o|reasoning=off"},
      {with_levels(preset(ProviderKind::OpenAiCompatible, "c", "m"), M::High, M::High), "c"},
      {with_levels(preset(ProviderKind::ModelScope, "s", "m"), M::High, M::High), "s"},
      {with_levels(preset(ProviderKind::DashScope, "q", "m"), M::High, {}), "q|reasoning=high"},
  };
  for (const auto& [p, identity] : cases) EXPECT_EQ(preset_cache_identity(p), identity);
}

}  // namespace
}  // namespace tessary
