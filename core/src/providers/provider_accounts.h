// Provider accounts: their one canonical form and the four accounts every installation has.
// The provider store completes and saves accounts with these; the settings store turns accounts
// into presets with them; the engine normalises the account of every request.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "records/providers.h"

namespace tessary {

// The canonical form of an account, in place; never fails. The base URL is trimmed, absent when
// blank, and loses every trailing "/" (a value of slashes alone becomes an empty text, still
// present); a DeepSeek account without one gets the DeepSeek endpoint. The local server's
// account loses its key; every other key is trimmed and absent when blank. The default model is
// trimmed and absent when blank, and `apiKeyConfigured` says whether a key is present. The id,
// label and kind are not touched.
void normalize_provider_config(ProviderConfig& account);

// The built-in accounts. The OpenRouter one carries the key of the older single-key file when
// one is given (trimmed; none when blank).
ProviderConfig default_openrouter_provider(const std::optional<std::string>& legacy_key);
ProviderConfig default_deepseek_provider();
ProviderConfig default_ollama_provider();
ProviderConfig default_openai_compatible_provider();

// The four built-in accounts in the order OpenRouter, DeepSeek, Ollama, OpenAI-compatible,
// with OpenRouter active.
TranslationProviders default_translation_providers(const std::optional<std::string>& legacy_key);

// The ids of the built-in accounts, in that order.
inline constexpr std::string_view kOpenRouterAccountId = "openrouter";
inline constexpr std::string_view kBuiltInAccountIds[] = {"openrouter", "deepseek", "ollama",
                                                          "openai-compatible"};

}  // namespace tessary
