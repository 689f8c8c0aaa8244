/*
 * Puts provider accounts into canonical form and builds the built-in ones. Each built-in account
 * is assembled by built_in from the kind's catalogue entry, then passed through
 * normalize_provider_config, except the OpenAI-compatible one, which is returned as built with
 * only its key flag cleared. default_translation_providers gathers all four and makes OpenRouter
 * the active account.
 */
#include "providers/provider_accounts.h"

#include <utility>

#include "common/text.h"
#include "providers/catalogue.h"

namespace tessary {
namespace {

// Absent or blank gives absent; anything else comes back trimmed, so "  m1 " becomes "m1".
std::optional<std::string> trim_to_optional(const std::optional<std::string>& value) {
  if (!value || is_blank(*value)) return std::nullopt;
  return trimmed(*value);
}

// Every trailing slash goes: "a//" gives "a", and "///" gives an empty text.
std::string without_trailing_slashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return std::string(text);
}

// The id and default model come from the kind's catalogue entry; only the label, base URL and key
// are given by the caller.
ProviderConfig built_in(ProviderKind kind, std::string_view label,
                        std::optional<std::string> base_url,
                        std::optional<std::string> api_key) {
  ProviderConfig account;
  account.id = std::string(provider_kind_info(kind).id);
  account.label = std::string(label);
  account.kind = kind;
  account.base_url = std::move(base_url);
  account.api_key = std::move(api_key);
  account.default_model = std::string(provider_kind_info(kind).default_model);
  return account;
}

}  // namespace

void normalize_provider_config(ProviderConfig& account) {
  if (account.base_url && !is_blank(*account.base_url)) {
    // Trimmed before the slashes are stripped, so "x/ " becomes "x" rather than keeping its slash.
    account.base_url = without_trailing_slashes(trim(*account.base_url));
  } else {
    account.base_url.reset();
  }
  const ProviderKindInfo& info = provider_kind_info(account.kind);
  // Of the two kinds with an address of their own, only DeepSeek's account is given it here;
  // the local server's default applies when a request is made.
  if (!account.base_url && account.kind == ProviderKind::DeepSeek) {
    account.base_url = std::string(info.default_base_url);
  }
  // A kind that uses no key loses any key it was given, so its flag below is always false.
  if (info.key_rule == ApiKeyRule::NotUsed) {
    account.api_key.reset();
  } else {
    account.api_key = trim_to_optional(account.api_key);
  }
  account.default_model = trim_to_optional(account.default_model);
  // Set only after the key is normalised, so a blank key counts as not configured.
  account.api_key_configured = account.api_key.has_value();
}

ProviderConfig default_openrouter_provider(const std::optional<std::string>& legacy_key) {
  ProviderConfig account = built_in(ProviderKind::OpenRouter, "OpenRouter", std::nullopt,
                                    legacy_key);
  // Normalising trims the legacy key and drops it when blank.
  normalize_provider_config(account);
  return account;
}

ProviderConfig default_deepseek_provider() {
  ProviderConfig account =
      built_in(ProviderKind::DeepSeek, "DeepSeek", std::string(kDeepSeekDefaultBaseUrl),
               std::nullopt);
  normalize_provider_config(account);
  return account;
}

ProviderConfig default_ollama_provider() {
  ProviderConfig account = built_in(ProviderKind::Ollama, "Ollama",
                                    std::string(kOllamaDefaultBaseUrl), std::nullopt);
  normalize_provider_config(account);
  return account;
}

// Already in its canonical form: no base URL, no key.
ProviderConfig default_openai_compatible_provider() {
  ProviderConfig account =
      built_in(ProviderKind::OpenAiCompatible, "OpenAI-Compatible", std::nullopt, std::nullopt);
  account.api_key_configured = false;
  return account;
}

TranslationProviders default_translation_providers(const std::optional<std::string>& legacy_key) {
  TranslationProviders providers;
  providers.active_provider_id = std::string(kOpenRouterAccountId);
  providers.providers = {default_openrouter_provider(legacy_key), default_deepseek_provider(),
                         default_ollama_provider(), default_openai_compatible_provider()};
  return providers;
}

}  // namespace tessary
