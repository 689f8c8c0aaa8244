/*
 * Builds the parts of one chat-completion or model-list request from an account and its
 * parameters. Endpoint addresses come from provider_base_url, except for OpenRouter, whose fixed
 * paths are appended to a host passed in. The body's reasoning member depends on the kind.
 * preset_request_level uses the kind's catalogue entry to pick which of the preset's two level
 * fields a request carries. request_api_key consults the catalogue's key rule before it looks at
 * the account's key.
 */
#include "providers/request.h"

#include <cmath>
#include <utility>

#include "common/text.h"
#include "providers/provider_rules.h"

namespace tessary {
namespace {

std::string_view effort_word(ProviderReasoningMode level) {
  switch (level) {
    case ProviderReasoningMode::Off: return "none";
    case ProviderReasoningMode::Low: return "low";
    case ProviderReasoningMode::Medium: return "medium";
    case ProviderReasoningMode::High: return "high";
    case ProviderReasoningMode::Max: return "max";
  }
  // Reached only for a value outside the listed enumerators, which then counts as no effort.
  return "none";
}

// Each chat message is the object {"content": ..., "role": ...}.
json::Value message(std::string_view role, std::string_view content) {
  json::Value::Object members;
  members.emplace_back("content", json::Value(std::string(content)));
  members.emplace_back("role", json::Value(std::string(role)));
  return json::Value::object(std::move(members));
}

Result<std::string> endpoint(const ProviderConfig& provider, std::string_view openrouter_host,
                             std::string_view openrouter_path, std::string_view suffix) {
  // OpenRouter skips provider_base_url, which returns an error for that kind.
  if (provider.kind == ProviderKind::OpenRouter) {
    return std::string(openrouter_host) + std::string(openrouter_path);
  }
  Result<std::string> base = provider_base_url(provider);
  // The base URL's error is returned unchanged, for example "{label} base URL is missing.".
  if (!base) return base;
  return std::move(base.value()) + std::string(suffix);
}

}  // namespace

std::optional<ProviderReasoningMode> preset_request_level(const TranslationPreset& preset) {
  // The kind's catalogue entry, not the preset, decides which field is read, so a level stored in
  // the other field is ignored.
  switch (provider_kind_info(preset.provider_kind).level_field) {
    case LevelField::Thinking: return preset.thinking;
    case LevelField::Reasoning: return preset.reasoning;
    case LevelField::None: return std::nullopt;
  }
  return std::nullopt;
}

json::Value build_chat_request_body(ProviderKind kind, std::string_view model, float temperature,
                                    std::optional<ProviderReasoningMode> level,
                                    std::string_view system_prompt, std::string_view user_prompt) {
  json::Value::Object body;
  body.emplace_back("model", json::Value(std::string(model)));
  const double widened = static_cast<double>(temperature);
  // JSON has no form for NaN or infinity, so such a temperature is sent as null.
  body.emplace_back("temperature", std::isfinite(widened) ? json::Value(widened) : json::Value());
  json::Value::Array messages;
  messages.push_back(message("system", system_prompt));
  messages.push_back(message("user", user_prompt));
  body.emplace_back("messages", json::Value(std::move(messages)));

  // Without a level, no kind-specific member is added for any kind.
  if (level) {
    switch (kind) {
      case ProviderKind::OpenRouter:
      // Sent nested, as "reasoning": {"effort": "low"}.
      case ProviderKind::Ollama: {
        json::Value::Object reasoning;
        reasoning.emplace_back("effort", json::Value(std::string(effort_word(*level))));
        body.emplace_back("reasoning", json::Value::object(std::move(reasoning)));
        break;
      }
      case ProviderKind::DeepSeek: {
        json::Value::Object thinking;
        thinking.emplace_back("type", json::Value("enabled"));
        // The level here is spelled by enum_name rather than effort_word.
        thinking.emplace_back("reasoning_effort", json::Value(std::string(enum_name(*level))));
        body.emplace_back("thinking", json::Value::object(std::move(thinking)));
        break;
      }
      case ProviderKind::SiliconFlowCn:
      case ProviderKind::SiliconFlowCom:
      case ProviderKind::DashScope:
        // Only a flag is sent; the chosen level itself does not reach these kinds.
        body.emplace_back("enable_thinking", json::Value(true));
        break;
      case ProviderKind::OpenAi:
      case ProviderKind::GoogleGemini:
      case ProviderKind::MiniMaxIo:
      case ProviderKind::MiniMaxi:
      case ProviderKind::Zai:
      case ProviderKind::BigModel:
        // Sent at the top level, as "reasoning_effort": "high".
        body.emplace_back("reasoning_effort", json::Value(std::string(effort_word(*level))));
        break;
      case ProviderKind::OpenAiCompatible:
      // These kinds get no level member even when a level is given.
      case ProviderKind::ModelScope:
        break;
    }
  }
  // Sorted by key here, and so written in ascending byte order.
  return json::Value::object(std::move(body));
}

Result<std::string> chat_completions_url(const ProviderConfig& provider,
                                         std::string_view openrouter_host) {
  return endpoint(provider, openrouter_host, kOpenRouterChatCompletionsPath, "/chat/completions");
}

Result<std::string> models_url(const ProviderConfig& provider, std::string_view openrouter_host) {
  return endpoint(provider, openrouter_host, kOpenRouterModelsPath, "/models");
}

// The caller passes an already trimmed key; nothing is trimmed here.
std::string bearer_header_value(std::string_view trimmed_key) {
  return "Bearer " + std::string(trimmed_key);
}

std::optional<std::string> request_api_key(const ProviderConfig& provider) {
  // The local model server takes no key, whatever an account may still hold.
  if (provider_kind_info(provider.kind).key_rule == ApiKeyRule::NotUsed) return std::nullopt;
  // A blank key is treated as no key, so whitespace is never sent as a credential.
  if (!provider.api_key || is_blank(*provider.api_key)) return std::nullopt;
  return trimmed(*provider.api_key);
}

}  // namespace tessary
