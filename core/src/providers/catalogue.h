// The one catalogue of the fourteen kinds of model service: for each kind its id and the
// other spellings the interface sends, its display label, where its requests go by default,
// its default model, whether it takes an API key and which level of a preset its requests
// carry. Preset normalisation, the built-in provider accounts, the chat-completion engine and
// the interface's own copy of the table all read these values and nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "records/enums.h"

namespace tessary {

// Whether an account of the kind needs a key. The local model server takes none: its requests
// never carry one and normalisation discards any key stored for it.
enum class ApiKeyRule : unsigned char { Required, NotUsed };

// Which level of a preset a request of the kind carries: `thinking`, `reasoning`, or none.
enum class LevelField : unsigned char { None, Thinking, Reasoning };

// A set of ProviderReasoningMode values, one bit per level in declaration order.
using LevelSet = uint8_t;

constexpr LevelSet level_bit(ProviderReasoningMode mode) {
  return static_cast<LevelSet>(1u << static_cast<unsigned>(mode));
}

constexpr bool level_set_has(LevelSet set, ProviderReasoningMode mode) {
  return (set & level_bit(mode)) != 0;
}

inline constexpr LevelSet kNoLevels = 0;
inline constexpr LevelSet kLevelsUpToHigh =
    level_bit(ProviderReasoningMode::Off) | level_bit(ProviderReasoningMode::Low) |
    level_bit(ProviderReasoningMode::Medium) | level_bit(ProviderReasoningMode::High);
inline constexpr LevelSet kHighOnly = level_bit(ProviderReasoningMode::High);
inline constexpr LevelSet kHighAndMax =
    level_bit(ProviderReasoningMode::High) | level_bit(ProviderReasoningMode::Max);

struct ProviderKindInfo {
  ProviderKind kind;
  std::string_view id;     // the kind's JSON name
  std::string_view alias;  // a further spelling read as this kind, or empty
  std::string_view label;  // the kind label that begins every preset label
  // Where requests go when an account or preset gives no base URL; empty when the kind has
  // none (OpenRouter uses fixed endpoints, a custom endpoint must be given). No trailing "/".
  std::string_view default_base_url;
  // Whether preset normalisation and account normalisation fill in `default_base_url` for a
  // preset or account that gives none (only DeepSeek and the local server; every other kind
  // resolves its default at request time).
  bool base_url_filled_in_presets;
  std::string_view default_model;
  ApiKeyRule key_rule;
  LevelField level_field;
  LevelSet kept_levels;  // the levels of `level_field` that survive normalisation
  // The base URL a preset with `codingPlan` set uses instead of its own; empty for kinds
  // without a coding plan.
  std::string_view coding_plan_base_url;
};

// OpenRouter has no base URL of its own: its two endpoints are fixed paths on this host
// ("/api/v1/chat/completions" and "/api/v1/models").
inline constexpr std::string_view kOpenRouterApiHost = "https://openrouter.ai";

// The local model server (Ollama) on the loopback address: plain HTTP never leaves the machine.
inline constexpr std::string_view kOllamaDefaultBaseUrl = "http://127.0.0.1:11434/v1";
inline constexpr std::string_view kDeepSeekDefaultBaseUrl = "https://api.deepseek.com";

// In ProviderKind's declaration order, so a kind's row is at the kind's index.
inline constexpr std::array<ProviderKindInfo, 14> kProviderCatalogue = {{
    {ProviderKind::OpenRouter, "openrouter", "open-router", "OpenRouter", "", false,
     "openrouter/free", ApiKeyRule::Required, LevelField::Reasoning, kLevelsUpToHigh, ""},
    {ProviderKind::DeepSeek, "deepseek", "deep-seek", "DeepSeek", kDeepSeekDefaultBaseUrl, true,
     "deepseek-chat", ApiKeyRule::Required, LevelField::Thinking, kHighAndMax, ""},
    {ProviderKind::Ollama, "ollama", "", "Ollama", kOllamaDefaultBaseUrl, true, "llama3.2",
     ApiKeyRule::NotUsed, LevelField::Reasoning, kLevelsUpToHigh, ""},
    {ProviderKind::OpenAiCompatible, "openai-compatible", "open-ai-compatible", "Custom", "",
     false, "gpt-4o-mini", ApiKeyRule::Required, LevelField::None, kNoLevels, ""},
    {ProviderKind::OpenAi, "openai", "", "OpenAI", "https://api.openai.com/v1", false,
     "gpt-5.4-mini", ApiKeyRule::Required, LevelField::Reasoning, kLevelsUpToHigh, ""},
    {ProviderKind::GoogleGemini, "google-gemini", "", "Gemini",
     "https://generativelanguage.googleapis.com/v1beta/openai", false, "gemini-2.5-flash",
     ApiKeyRule::Required, LevelField::Reasoning, kLevelsUpToHigh, ""},
    {ProviderKind::SiliconFlowCn, "siliconflow-cn", "", "SiliconFlow.cn",
     "https://api.siliconflow.cn/v1", false, "Qwen/Qwen3-235B-A22B", ApiKeyRule::Required,
     LevelField::Thinking, kHighOnly, ""},
    {ProviderKind::SiliconFlowCom, "siliconflow-com", "", "SiliconFlow.com",
     "https://api.siliconflow.com/v1", false, "Qwen/Qwen3-235B-A22B", ApiKeyRule::Required,
     LevelField::Thinking, kHighOnly, ""},
    {ProviderKind::DashScope, "dashscope", "", "DashScope",
     "https://dashscope.aliyuncs.com/compatible-mode/v1", false, "qwen-plus",
     ApiKeyRule::Required, LevelField::Thinking, kHighOnly, ""},
    {ProviderKind::ModelScope, "modelscope", "", "ModelScope",
     "https://api-inference.modelscope.cn/v1", false, "Qwen/Qwen3-30B-A3B", ApiKeyRule::Required,
     LevelField::None, kNoLevels, ""},
    {ProviderKind::MiniMaxIo, "minimax-io", "", "MiniMax.io", "https://api.minimax.io/v1", false,
     "MiniMax-M2.7", ApiKeyRule::Required, LevelField::Reasoning, kLevelsUpToHigh, ""},
    {ProviderKind::MiniMaxi, "minimaxi", "", "MiniMaxi.com", "https://api.minimaxi.com/v1", false,
     "MiniMax-M2.7", ApiKeyRule::Required, LevelField::Reasoning, kLevelsUpToHigh, ""},
    {ProviderKind::Zai, "zai", "", "Z.ai", "https://api.z.ai/api/paas/v4", false, "glm-5.1",
     ApiKeyRule::Required, LevelField::Reasoning, kLevelsUpToHigh,
     "https://api.z.ai/api/coding/paas/v4"},
    {ProviderKind::BigModel, "bigmodel", "", "BigModel", "https://open.bigmodel.cn/api/paas/v4",
     false, "glm-5.1", ApiKeyRule::Required, LevelField::Reasoning, kLevelsUpToHigh,
     "https://open.bigmodel.cn/api/coding/paas/v4"},
}};

// The whole table, in kind order.
constexpr std::span<const ProviderKindInfo> provider_catalogue() { return kProviderCatalogue; }

// The row of one kind.
constexpr const ProviderKindInfo& provider_kind_info(ProviderKind kind) {
  return kProviderCatalogue[static_cast<size_t>(kind)];
}

static_assert([] {
  for (size_t i = 0; i < kProviderCatalogue.size(); ++i) {
    if (static_cast<size_t>(kProviderCatalogue[i].kind) != i) return false;
  }
  return true;
}(), "the catalogue rows follow ProviderKind's order");

}  // namespace tessary
