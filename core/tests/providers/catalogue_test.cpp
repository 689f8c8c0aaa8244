#include "providers/catalogue.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "json/record.h"
#include "providers/provider_accounts.h"
#include "records/providers.h"
#include "stores/preset_normalization.h"

namespace tessary {
namespace {

// The origin of an address: scheme, host and port, up to the first "/" after "://".
std::string origin_of(std::string_view url) {
  const size_t host = url.find("://");
  const size_t path = url.find('/', host + 3);
  return std::string(url.substr(0, path));
}

TEST(ProviderCatalogue, NamesEveryKindAsItsJsonFormDoes) {
  std::set<std::string_view> labels;
  for (const ProviderKindInfo& info : provider_catalogue()) {
    SCOPED_TRACE(info.id);
    EXPECT_EQ(info.id, enum_name(info.kind));
    auto read = json::read_text<ProviderKind>("\"" + std::string(info.id) + "\"");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, info.kind);
    if (!info.alias.empty()) {
      auto alias = json::read_text<ProviderKind>("\"" + std::string(info.alias) + "\"");
      ASSERT_TRUE(alias) << alias.error();
      EXPECT_EQ(*alias, info.kind);
    }
    EXPECT_TRUE(labels.insert(info.label).second) << "label shared: " << info.label;
    EXPECT_FALSE(info.default_model.empty());
  }
  EXPECT_EQ(labels.size(), 14u);
}

// Requests leave the machine only over TLS; the local server is reached on the loopback
// address. No default ends in "/", so a path is always appended to a clean prefix.
TEST(ProviderCatalogue, DefaultAddressesAreSecureOrLocal) {
  for (const ProviderKindInfo& info : provider_catalogue()) {
    SCOPED_TRACE(info.id);
    for (std::string_view url : {info.default_base_url, info.coding_plan_base_url}) {
      if (url.empty()) continue;
      EXPECT_NE(url.back(), '/');
      if (info.kind == ProviderKind::Ollama) {
        EXPECT_EQ(url, "http://127.0.0.1:11434/v1");
      } else {
        EXPECT_TRUE(url.starts_with("https://")) << url;
      }
    }
    if (!info.coding_plan_base_url.empty()) {
      EXPECT_EQ(origin_of(info.coding_plan_base_url), origin_of(info.default_base_url));
      EXPECT_TRUE(info.coding_plan_base_url.ends_with("/api/coding/paas/v4"));
    }
  }
  EXPECT_TRUE(kOpenRouterApiHost.starts_with("https://"));
}

struct KindCase {
  ProviderKind kind;
  std::string_view label;
  std::string_view default_model;
  std::string_view default_preset_id;
  std::string_view base_path;  // the path of the default base URL ("" for none, "-" no URL)
  LevelField level_field;
  bool has_coding_plan;
};

// The fourteen untouched default preset ids are computed from the catalogue, never listed.
const KindCase kKindCases[] = {
    {ProviderKind::OpenRouter, "OpenRouter", "openrouter/free", "openrouter-openrouter-free", "-",
     LevelField::Reasoning, false},
    {ProviderKind::DeepSeek, "DeepSeek", "deepseek-chat", "deepseek-deepseek-chat", "",
     LevelField::Thinking, false},
    {ProviderKind::Ollama, "Ollama", "llama3.2", "ollama-llama3-2", "/v1", LevelField::Reasoning,
     false},
    {ProviderKind::OpenAiCompatible, "Custom", "gpt-4o-mini", "openai-compatible-gpt-4o-mini",
     "-", LevelField::None, false},
    {ProviderKind::OpenAi, "OpenAI", "gpt-5.4-mini", "openai-gpt-5-4-mini", "/v1",
     LevelField::Reasoning, false},
    {ProviderKind::GoogleGemini, "Gemini", "gemini-2.5-flash", "google-gemini-gemini-2-5-flash",
     "/v1beta/openai", LevelField::Reasoning, false},
    {ProviderKind::SiliconFlowCn, "SiliconFlow.cn", "Qwen/Qwen3-235B-A22B",
     "siliconflow-cn-qwen-qwen3-235b-a22b", "/v1", LevelField::Thinking, false},
    {ProviderKind::SiliconFlowCom, "SiliconFlow.com", "Qwen/Qwen3-235B-A22B",
     "siliconflow-com-qwen-qwen3-235b-a22b", "/v1", LevelField::Thinking, false},
    {ProviderKind::DashScope, "DashScope", "qwen-plus", "dashscope-qwen-plus",
     "/compatible-mode/v1", LevelField::Thinking, false},
    {ProviderKind::ModelScope, "ModelScope", "Qwen/Qwen3-30B-A3B",
     "modelscope-qwen-qwen3-30b-a3b", "/v1", LevelField::None, false},
    {ProviderKind::MiniMaxIo, "MiniMax.io", "MiniMax-M2.7", "minimax-io-minimax-m2-7", "/v1",
     LevelField::Reasoning, false},
    {ProviderKind::MiniMaxi, "MiniMaxi.com", "MiniMax-M2.7", "minimaxi-minimax-m2-7", "/v1",
     LevelField::Reasoning, false},
    {ProviderKind::Zai, "Z.ai", "glm-5.1", "zai-glm-5-1", "/api/paas/v4", LevelField::Reasoning,
     true},
    {ProviderKind::BigModel, "BigModel", "glm-5.1", "bigmodel-glm-5-1", "/api/paas/v4",
     LevelField::Reasoning, true},
};

class CatalogueKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(CatalogueKinds, HoldsTheKindsValues) {
  const KindCase& c = GetParam();
  const ProviderKindInfo& info = provider_kind_info(c.kind);
  EXPECT_EQ(info.label, c.label);
  EXPECT_EQ(info.default_model, c.default_model);
  EXPECT_EQ(default_preset_id(c.kind), c.default_preset_id);
  if (c.base_path == "-") {
    EXPECT_TRUE(info.default_base_url.empty());
  } else {
    EXPECT_EQ(info.default_base_url.substr(origin_of(info.default_base_url).size()), c.base_path);
  }
  EXPECT_EQ(info.level_field, c.level_field);
  EXPECT_EQ(!info.coding_plan_base_url.empty(), c.has_coding_plan);
  EXPECT_EQ(info.key_rule, c.kind == ProviderKind::Ollama ? ApiKeyRule::NotUsed
                                                          : ApiKeyRule::Required);
  EXPECT_EQ(info.base_url_filled_in_presets,
            c.kind == ProviderKind::DeepSeek || c.kind == ProviderKind::Ollama);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CatalogueKinds, ::testing::ValuesIn(kKindCases),
                         [](const auto& info) {
                           std::string name(enum_name(info.param.kind));
                           for (char& ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name;
                         });

// The levels a request can carry after normalisation, per level field.
TEST(ProviderCatalogue, KeepsOnlyTheLevelsRequestsMayCarry) {
  using M = ProviderReasoningMode;
  EXPECT_EQ(provider_kind_info(ProviderKind::DeepSeek).kept_levels,
            level_bit(M::High) | level_bit(M::Max));
  for (ProviderKind kind : {ProviderKind::SiliconFlowCn, ProviderKind::SiliconFlowCom,
                            ProviderKind::DashScope}) {
    EXPECT_EQ(provider_kind_info(kind).kept_levels, level_bit(M::High)) << enum_name(kind);
  }
  for (const ProviderKindInfo& info : provider_catalogue()) {
    if (info.level_field == LevelField::Reasoning) {
      EXPECT_EQ(info.kept_levels, kLevelsUpToHigh) << info.id;
    }
    if (info.level_field == LevelField::None) {
      EXPECT_EQ(info.kept_levels, kNoLevels) << info.id;
    }
  }
}

struct AccountCase {
  const char* name;
  ProviderConfig in;
  ProviderConfig out;
};

ProviderConfig account(ProviderKind kind, std::optional<std::string> base_url,
                       std::optional<std::string> api_key,
                       std::optional<std::string> default_model, bool configured = false) {
  return ProviderConfig{"a", "A", kind, std::move(base_url), std::move(api_key), configured,
                        std::move(default_model)};
}

const AccountCase kAccountCases[] = {
    {"deepseek_url_trimmed_and_unslashed",
     account(ProviderKind::DeepSeek, "  https://x.example/v1//  ", "k", "m"),
     account(ProviderKind::DeepSeek, "https://x.example/v1", "k", "m", true)},
    {"deepseek_without_url_gets_its_endpoint",
     account(ProviderKind::DeepSeek, std::nullopt, "k", {}),
     account(ProviderKind::DeepSeek, "https://api.deepseek.com", "k", {}, true)},
    {"deepseek_blank_url_gets_its_endpoint", account(ProviderKind::DeepSeek, " \u3000", {}, {}),
     account(ProviderKind::DeepSeek, "https://api.deepseek.com", {}, {})},
    {"ollama_loses_its_key_and_gets_no_url", account(ProviderKind::Ollama, {}, "secret", "m", true),
     account(ProviderKind::Ollama, {}, {}, "m")},
    {"slashes_alone_become_empty", account(ProviderKind::OpenAi, "///", {}, {}),
     account(ProviderKind::OpenAi, "", {}, {})},
    {"blank_key_and_model_absent",
     account(ProviderKind::OpenRouter, {}, "\u00A0 \u2028", "\t", true),
     account(ProviderKind::OpenRouter, {}, {}, {})},
    // U+200B and U+FEFF are not white space: they stay part of the key.
    {"zero_width_is_not_trimmed", account(ProviderKind::OpenAi, {}, "\u200Bk\uFEFF", " m "),
     account(ProviderKind::OpenAi, {}, "\u200Bk\uFEFF", "m", true)},
};

class AccountNormalization : public ::testing::TestWithParam<AccountCase> {};

TEST_P(AccountNormalization, GivesTheCanonicalAccount) {
  ProviderConfig config = GetParam().in;
  normalize_provider_config(config);
  EXPECT_EQ(config, GetParam().out) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Accounts, AccountNormalization, ::testing::ValuesIn(kAccountCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BuiltInAccounts, AreTheFourAccountsWithTheLegacyKeyTrimmed) {
  const TranslationProviders none = default_translation_providers(std::nullopt);
  EXPECT_EQ(none.active_provider_id, "openrouter");
  ASSERT_EQ(none.providers.size(), 4u);
  const ProviderConfig expected[] = {
      {"openrouter", "OpenRouter", ProviderKind::OpenRouter, {}, {}, false, "openrouter/free"},
      {"deepseek", "DeepSeek", ProviderKind::DeepSeek, "https://api.deepseek.com", {}, false,
       "deepseek-chat"},
      {"ollama", "Ollama", ProviderKind::Ollama, "http://127.0.0.1:11434/v1", {}, false,
       "llama3.2"},
      {"openai-compatible", "OpenAI-Compatible", ProviderKind::OpenAiCompatible, {}, {}, false,
       "gpt-4o-mini"},
  };
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(none.providers[i], expected[i]) << i;

  const TranslationProviders keyed = default_translation_providers("  sk-legacy \n");
  EXPECT_EQ(keyed.providers[0].api_key, "sk-legacy");
  EXPECT_TRUE(keyed.providers[0].api_key_configured);
  const TranslationProviders blank = default_translation_providers(" ");
  EXPECT_EQ(blank.providers[0].api_key, std::nullopt);
  EXPECT_FALSE(blank.providers[0].api_key_configured);
}

}  // namespace
}  // namespace tessary
