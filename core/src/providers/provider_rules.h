// What every exchange asks of an account first: where its requests go and whether it is
// ready to send one. Also how a preset becomes the account of one request, and how a preset
// from the interface, which never holds keys, gets back the key stored for it.
#pragma once

#include <cstddef>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"
#include "records/providers.h"
#include "records/settings.h"

namespace tessary {

enum class ProviderMessage : unsigned char {
  OpenRouterKeyMissing,
  DeepSeekKeyMissing,
  KeyMissing,           // label
  BaseUrlMissing,       // label
  OpenRouterNoBaseUrl,
  UnknownProvider,      // id
  Count,
};

struct ProviderMessageText {
  ProviderMessage code;
  std::string_view text;
};

inline constexpr ProviderMessageText kProviderMessages[] = {
    {ProviderMessage::OpenRouterKeyMissing, "OpenRouter API key is missing."},
    {ProviderMessage::DeepSeekKeyMissing, "DeepSeek API key is missing."},
    {ProviderMessage::KeyMissing, "{} API key is missing."},
    {ProviderMessage::BaseUrlMissing, "{} base URL is missing."},
    {ProviderMessage::OpenRouterNoBaseUrl, "OpenRouter does not use a base URL."},
    {ProviderMessage::UnknownProvider, "Unknown provider: {}"},
};
static_assert(std::size(kProviderMessages) == static_cast<size_t>(ProviderMessage::Count));

// The message with `detail` in place of its "{}".
Error provider_error(ProviderMessage code, std::string_view detail = {});

// The custom endpoint's base URL, trimmed, without trailing "/" (possibly empty), or
// "{label} base URL is missing.".
Result<std::string> custom_base_url(const ProviderConfig& account);

// The account's base URL, or its kind's default, trimmed and without trailing "/"; the custom
// kind's own error; "OpenRouter does not use a base URL." for OpenRouter, whose endpoints are
// fixed.
Result<std::string> provider_base_url(const ProviderConfig& account);

// Ready, or the first problem: a missing key (blank counts as missing) for every kind but the
// local server, then a missing base URL for the custom kind.
Status check_provider_api_key(const ProviderConfig& account);

// The account one request of the preset uses: the preset's id, label, kind, key and model,
// its base URL (the coding-plan one for the kinds that have it, when the preset asks), all
// normalised.
ProviderConfig provider_config_for_preset(const TranslationPreset& preset);

// The preset with the key stored for the preset of the same id when it brings none of its
// own; the local server's preset never has one.
TranslationPreset fill_saved_api_key(std::span<const TranslationPreset> stored,
                                     TranslationPreset preset);

}  // namespace tessary
