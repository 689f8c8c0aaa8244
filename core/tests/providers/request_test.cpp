// The chat-completion request as it goes out: golden bodies, endpoint addresses, the level a
// preset carries, and what an account must have before anything is sent.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/record.h"
#include "providers/provider_rules.h"
#include "providers/request.h"

namespace tessary {
namespace {

using Level = ProviderReasoningMode;

// One golden case holds the kind, the optional level, the temperature, and the exact compact JSON
// the body must serialize to.
struct BodyCase {
  ProviderKind kind;
  std::optional<Level> level;
  float temperature;
  std::string body;
};

void PrintTo(const BodyCase& c, std::ostream* os) {
  *os << enum_name(c.kind) << " " << (c.level ? enum_name(*c.level) : "none") << " "
      << c.temperature;
}

// This messages member is shared by every golden body. Keys inside each message are also sorted,
// so content comes before role.
constexpr std::string_view kMessages =
    R"("messages":[{"content":"Be brief.","role":"system"},{"content":"Hi","role":"user"}])";

// Places the shared messages between kind-specific members, because keys are written in sorted
// order. A non-empty `before` must end with a comma. For example, golden("", R"("model":"m-1")")
// gives {"messages":[...],"model":"m-1"}.
std::string golden(std::string_view before, std::string_view after) {
  return "{" + std::string(before) + std::string(kMessages) + "," + std::string(after) + "}";
}

class RequestBody : public ::testing::TestWithParam<BodyCase> {};

TEST_P(RequestBody, IsWrittenByteForByte) {
  const BodyCase& c = GetParam();
  // Every case uses the same model "m-1", system prompt "Be brief." and user prompt "Hi", so only
  // the kind, level and temperature vary.
  const json::Value body =
      build_chat_request_body(c.kind, "m-1", c.temperature, c.level, "Be brief.", "Hi");
  EXPECT_EQ(json::write_compact(body), c.body) << enum_name(c.kind);
}

// A NaN temperature is still placed in the body and is written as null, as the last case shows.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// OpenRouter and Ollama nest the level as reasoning.effort, with Off written as "none". DeepSeek
// puts reasoning_effort inside a thinking object of type "enabled". DashScope and SiliconFlowCom
// send only enable_thinking true. OpenAi, GoogleGemini and BigModel use a top-level
// reasoning_effort. ModelScope and OpenAiCompatible send no level. The float temperature is
// widened to double, so 0.3f prints as 0.30000001192092896, while whole values keep ".0".
INSTANTIATE_TEST_SUITE_P(
    KindsLevelsTemperatures, RequestBody,
    ::testing::Values(
        BodyCase{ProviderKind::OpenRouter, std::nullopt, 0.0f,
                 golden("", R"("model":"m-1","temperature":0.0)")},
        BodyCase{ProviderKind::OpenRouter, Level::Off, 0.3f,
                 golden("", R"("model":"m-1","reasoning":{"effort":"none"},"temperature":0.30000001192092896)")},
        BodyCase{ProviderKind::Ollama, Level::High, 1.0f,
                 golden("", R"("model":"m-1","reasoning":{"effort":"high"},"temperature":1.0)")},
        BodyCase{ProviderKind::DeepSeek, Level::Max, 0.0f,
                 golden("", R"("model":"m-1","temperature":0.0,"thinking":{"reasoning_effort":"max","type":"enabled"})")},
        BodyCase{ProviderKind::DeepSeek, Level::High, 0.5f,
                 golden("", R"("model":"m-1","temperature":0.5,"thinking":{"reasoning_effort":"high","type":"enabled"})")},
        BodyCase{ProviderKind::DashScope, Level::High, 0.2f,
                 golden(R"("enable_thinking":true,)", R"("model":"m-1","temperature":0.20000000298023224)")},
        BodyCase{ProviderKind::SiliconFlowCom, Level::High, 0.7f,
                 golden(R"("enable_thinking":true,)", R"("model":"m-1","temperature":0.699999988079071)")},
        BodyCase{ProviderKind::OpenAi, Level::Off, 1.0f,
                 golden("", R"("model":"m-1","reasoning_effort":"none","temperature":1.0)")},
        BodyCase{ProviderKind::GoogleGemini, Level::Medium, 0.0f,
                 golden("", R"("model":"m-1","reasoning_effort":"medium","temperature":0.0)")},
        BodyCase{ProviderKind::BigModel, Level::Low, 0.0f,
                 golden("", R"("model":"m-1","reasoning_effort":"low","temperature":0.0)")},
        BodyCase{ProviderKind::OpenAi, std::nullopt, 0.0f,
                 golden("", R"("model":"m-1","temperature":0.0)")},
        BodyCase{ProviderKind::ModelScope, Level::High, 0.0f,
                 golden("", R"("model":"m-1","temperature":0.0)")},
        BodyCase{ProviderKind::OpenAiCompatible, Level::Medium, 2.0f,
                 golden("", R"("model":"m-1","temperature":2.0)")},
        BodyCase{ProviderKind::OpenAiCompatible, std::nullopt, kNaN,
                 golden("", R"("model":"m-1","temperature":null)")}));

// An empty system prompt still produces a system message. Quotes, spaces and the newline are kept,
// escaped only as JSON requires.
TEST(RequestBodyPrompts, AreSentAsTheyAreEvenWhenEmpty) {
  const json::Value body = build_chat_request_body(ProviderKind::OpenAiCompatible, "m", 0.0f,
                                                   std::nullopt, "", "  \"quoted\"\n");
  EXPECT_EQ(json::write_compact(body),
            R"({"messages":[{"content":"","role":"system"},{"content":"  \"quoted\"\n","role":"user"}],"model":"m","temperature":0.0})");
}

// The defaults give key "sk-1" and label "Acc". A nullopt base URL means no address was
// configured.
ProviderConfig account(ProviderKind kind, std::optional<std::string> base_url,
                       std::optional<std::string> key = "sk-1", std::string label = "Acc") {
  ProviderConfig config;
  config.id = "a";
  config.label = std::move(label);
  config.kind = kind;
  config.base_url = std::move(base_url);
  config.api_key = std::move(key);
  return config;
}

// The chat and models fields each hold the expected URL when one is built, or the expected error
// message otherwise.
struct EndpointCase {
  ProviderConfig provider;
  std::string chat;    // or the error
  std::string models;  // or the error
};

void PrintTo(const EndpointCase& c, std::ostream* os) {
  *os << enum_name(c.provider.kind) << " " << c.provider.base_url.value_or("(none)");
}

class Endpoints : public ::testing::TestWithParam<EndpointCase> {};

TEST_P(Endpoints, FollowTheKindAndTheBaseUrl) {
  const EndpointCase& c = GetParam();
  Result<std::string> chat = chat_completions_url(c.provider);
  Result<std::string> models = models_url(c.provider);
  // Compares the URL on success and the error text on failure, so one string column covers both
  // outcomes.
  EXPECT_EQ(chat ? *chat : chat.error(), c.chat);
  EXPECT_EQ(models ? *models : models.error(), c.models);
}

// OpenRouter's fixed address replaces whatever base URL the account holds. An OpenAI-compatible
// base URL is trimmed of surrounding spaces and trailing slashes before each path is joined.
// Without a base URL it fails with the label's message for both endpoints. DeepSeek and Ollama
// fall back to built-in addresses when theirs is blank or missing.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Endpoints,
    ::testing::Values(
        EndpointCase{account(ProviderKind::OpenRouter, "https://elsewhere.example/v1"),
                     "https://openrouter.ai/api/v1/chat/completions",
                     "https://openrouter.ai/api/v1/models"},
        EndpointCase{account(ProviderKind::OpenAiCompatible, " https://llm.example/v1/// "),
                     "https://llm.example/v1/chat/completions", "https://llm.example/v1/models"},
        EndpointCase{account(ProviderKind::OpenAiCompatible, std::nullopt),
                     "Acc base URL is missing.", "Acc base URL is missing."},
        EndpointCase{account(ProviderKind::DeepSeek, "  "), "https://api.deepseek.com/chat/completions",
                     "https://api.deepseek.com/models"},
        EndpointCase{account(ProviderKind::Ollama, std::nullopt),
                     "http://127.0.0.1:11434/v1/chat/completions", "http://127.0.0.1:11434/v1/models"}));

// A preset keeps a thinking level and a reasoning level, and the kind decides which is sent. With
// thinking High and reasoning Low, DeepSeek gets High, OpenAi gets Low, and ModelScope gets none.
TEST(RequestLevel, IsTheFieldTheKindReads) {
  TranslationPreset preset;
  preset.thinking = Level::High;
  preset.reasoning = Level::Low;
  preset.provider_kind = ProviderKind::DeepSeek;
  EXPECT_EQ(preset_request_level(preset), Level::High);
  preset.provider_kind = ProviderKind::OpenAi;
  EXPECT_EQ(preset_request_level(preset), Level::Low);
  preset.provider_kind = ProviderKind::ModelScope;
  EXPECT_EQ(preset_request_level(preset), std::nullopt);
}

// The stored key is trimmed, and a whitespace-only key counts as absent. An Ollama account yields
// no key even when one is stored.
TEST(RequestAuthorization, IsTheTrimmedKeyAndNeverTheLocalServers) {
  EXPECT_EQ(bearer_header_value("sk-1"), "Bearer sk-1");
  EXPECT_EQ(request_api_key(account(ProviderKind::OpenAi, std::nullopt, " sk-2 ")), "sk-2");
  EXPECT_EQ(request_api_key(account(ProviderKind::OpenAi, std::nullopt, "   ")), std::nullopt);
  EXPECT_EQ(request_api_key(account(ProviderKind::Ollama, std::nullopt, "sk-3")), std::nullopt);
}

struct ReadinessCase {
  ProviderConfig provider;
  std::string problem;  // empty: ready
};

void PrintTo(const ReadinessCase& c, std::ostream* os) {
  *os << enum_name(c.provider.kind) << " " << (c.problem.empty() ? "ready" : c.problem);
}

class Readiness : public ::testing::TestWithParam<ReadinessCase> {};

TEST_P(Readiness, ReportsTheFirstProblem) {
  const ReadinessCase& c = GetParam();
  // An ok Status maps to the empty string, which is how the table marks a ready account.
  Status ready = check_provider_api_key(c.provider);
  EXPECT_EQ(ready ? std::string() : ready.error(), c.problem);
}

// With neither key nor base URL, the OpenAI-compatible account reports the key, so the key is
// checked first. OpenRouter and DeepSeek messages name the kind, while Zai and OpenAiCompatible
// use the label. A tab counts as blank. Ollama is ready with no key and no URL.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Readiness,
    ::testing::Values(
        ReadinessCase{account(ProviderKind::OpenRouter, std::nullopt, std::nullopt),
                      "OpenRouter API key is missing."},
        ReadinessCase{account(ProviderKind::DeepSeek, std::nullopt, " "), "DeepSeek API key is missing."},
        ReadinessCase{account(ProviderKind::Ollama, std::nullopt, std::nullopt), ""},
        ReadinessCase{account(ProviderKind::OpenAiCompatible, std::nullopt), "Acc base URL is missing."},
        ReadinessCase{account(ProviderKind::OpenAiCompatible, std::nullopt, std::nullopt),
                      "Acc API key is missing."},
        ReadinessCase{account(ProviderKind::Zai, std::nullopt, "\t"), "Acc API key is missing."},
        ReadinessCase{account(ProviderKind::Zai, std::nullopt), ""}));

TEST(PresetAccount, TakesTheCodingPlanAddressOnlyForKindsThatHaveOne) {
  TranslationPreset preset;
  preset.id = "z";
  preset.label = "Z.ai · glm-5.1";
  preset.provider_kind = ProviderKind::Zai;
  preset.base_url = "https://mine.example/v4";
  preset.api_key = " sk-z ";
  preset.model = "glm-5.1";
  preset.coding_plan = true;
  ProviderConfig zai = provider_config_for_preset(preset);
  EXPECT_EQ(zai.base_url, "https://api.z.ai/api/coding/paas/v4");
  EXPECT_EQ(zai.api_key, "sk-z");
  EXPECT_TRUE(zai.api_key_configured);
  EXPECT_EQ(zai.default_model, "glm-5.1");
  EXPECT_EQ(zai.label, preset.label);

  preset.provider_kind = ProviderKind::OpenAi;
  EXPECT_EQ(provider_config_for_preset(preset).base_url, "https://mine.example/v4");
}

// The saved key is copied only into a preset whose own key is blank, whose id matches a saved one,
// and whose kind is not Ollama. A key of its own is kept, and an unknown id or the Ollama kind
// leaves no key.
TEST(SavedKey, FillsOnlyAPresetThatBringsNone) {
  TranslationPreset stored;
  stored.id = "p";
  stored.provider_kind = ProviderKind::OpenAi;
  stored.api_key = "sk-stored";
  const std::vector<TranslationPreset> saved = {stored};

  TranslationPreset incoming = stored;
  incoming.api_key = " ";
  EXPECT_EQ(fill_saved_api_key(saved, incoming).api_key, "sk-stored");
  EXPECT_TRUE(fill_saved_api_key(saved, incoming).api_key_configured);
  incoming.api_key = "sk-own";
  EXPECT_EQ(fill_saved_api_key(saved, incoming).api_key, "sk-own");
  incoming.id = "other";
  incoming.api_key.reset();
  EXPECT_EQ(fill_saved_api_key(saved, incoming).api_key, std::nullopt);
  incoming.id = "p";
  incoming.provider_kind = ProviderKind::Ollama;
  EXPECT_EQ(fill_saved_api_key(saved, incoming).api_key, std::nullopt);
}

}  // namespace
}  // namespace tessary
