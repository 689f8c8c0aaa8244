// What one chat-completion request is made of: the parameters a command fills, the endpoint
// addresses of an account, the authorisation value and the JSON body with the one
// kind-specific member that carries a thinking or reasoning level.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "json/value.h"
#include "providers/catalogue.h"
#include "records/enums.h"
#include "records/providers.h"
#include "records/settings.h"

namespace tessary {

struct ChatCompletionParams {
  ProviderConfig provider;  // its kind picks endpoint and level member, its label begins messages
  std::string model;
  float temperature = 0;
  std::optional<ProviderReasoningMode> reasoning_level;
  std::string system_prompt;  // sent as it is, empty allowed
  std::string user_prompt;
};

inline constexpr std::string_view kOpenRouterChatCompletionsPath = "/api/v1/chat/completions";
inline constexpr std::string_view kOpenRouterModelsPath = "/api/v1/models";

// The level a request made from this preset carries: `thinking` or `reasoning` by the kind's
// level field, none for the kinds without one.
std::optional<ProviderReasoningMode> preset_request_level(const TranslationPreset& preset);

// The request body. Objects keep their keys in ascending byte order at every level; the
// temperature is widened to 64 bits (0.3 is sent as 0.30000001192092896) and is null when it
// is not finite. Cannot fail.
json::Value build_chat_request_body(ProviderKind kind, std::string_view model, float temperature,
                                    std::optional<ProviderReasoningMode> level,
                                    std::string_view system_prompt, std::string_view user_prompt);

// OpenRouter's fixed addresses on `openrouter_host`; every other kind's base URL with
// "/chat/completions" or "/models". The base URL's error ("{label} base URL is missing.")
// passes through.
Result<std::string> chat_completions_url(const ProviderConfig& provider,
                                         std::string_view openrouter_host = kOpenRouterApiHost);
Result<std::string> models_url(const ProviderConfig& provider,
                               std::string_view openrouter_host = kOpenRouterApiHost);

// "Bearer {key}" of the trimmed key.
std::string bearer_header_value(std::string_view trimmed_key);

// The trimmed key a request sends, or none when the account has none or a blank one.
std::optional<std::string> request_api_key(const ProviderConfig& provider);

}  // namespace tessary
