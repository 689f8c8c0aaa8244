/*
 * Derives what a request needs from a provider account: its base URL, whether its key and address
 * are present, and the account built from a translation preset. provider_error words every failure
 * from the provider message catalogue. provider_config_for_preset ends in
 * normalize_provider_config, so a preset's account takes the same canonical form as a stored one,
 * and fill_saved_api_key lets a preset submitted without a key keep the one stored under its id.
 */
#include "providers/provider_rules.h"

#include <utility>

#include "common/text.h"
#include "providers/catalogue.h"
#include "providers/provider_accounts.h"

namespace tessary {
namespace {

// A key of only whitespace counts as missing.
bool key_missing(const std::optional<std::string>& key) { return !key || is_blank(*key); }

std::string without_trailing_slashes(std::string_view url) {
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return std::string(url);
}

}  // namespace

// Only the first "{}" is filled; a text without one ignores the detail.
Error provider_error(ProviderMessage code, std::string_view detail) {
  const std::string_view text = kProviderMessages[static_cast<size_t>(code)].text;
  const size_t hole = text.find("{}");
  if (hole == std::string_view::npos) return Error{std::string(text)};
  std::string out(text.substr(0, hole));
  out += detail;
  out += text.substr(hole + 2);
  return Error{std::move(out)};
}

Result<std::string> custom_base_url(const ProviderConfig& account) {
  if (!account.base_url || is_blank(*account.base_url)) {
    return provider_error(ProviderMessage::BaseUrlMissing, account.label);
  }
  // The account's own value, trimmed and without trailing slashes, so " u/ " gives "u".
  return without_trailing_slashes(trim(*account.base_url));
}

Result<std::string> provider_base_url(const ProviderConfig& account) {
  switch (account.kind) {
    case ProviderKind::OpenAiCompatible: return custom_base_url(account);
    // An OpenRouter account never has a base URL of its own.
    case ProviderKind::OpenRouter: return provider_error(ProviderMessage::OpenRouterNoBaseUrl);
    default: break;
  }
  std::string_view base = account.base_url ? trim(*account.base_url) : std::string_view();
  // An absent or blank address falls back to the kind's default, stripped of trailing slashes like
  // a given one.
  if (base.empty()) base = provider_kind_info(account.kind).default_base_url;
  return without_trailing_slashes(base);
}

Status check_provider_api_key(const ProviderConfig& account) {
  switch (account.kind) {
    case ProviderKind::OpenRouter:
      if (key_missing(account.api_key)) {
        return provider_error(ProviderMessage::OpenRouterKeyMissing);
      }
      return Status::success();
    case ProviderKind::DeepSeek:
      if (key_missing(account.api_key)) return provider_error(ProviderMessage::DeepSeekKeyMissing);
      return Status::success();
    case ProviderKind::Ollama:
      return Status::success();
    case ProviderKind::OpenAiCompatible: {
      if (key_missing(account.api_key)) {
        return provider_error(ProviderMessage::KeyMissing, account.label);
      }
      // An OpenAI-compatible account also needs an address, so a present key can still fail here
      // with the base-URL message.
      Result<std::string> base = custom_base_url(account);
      if (!base) return std::move(base).take_error();
      return Status::success();
    }
    default:
      if (key_missing(account.api_key)) {
        return provider_error(ProviderMessage::KeyMissing, account.label);
      }
      return Status::success();
  }
}

ProviderConfig provider_config_for_preset(const TranslationPreset& preset) {
  ProviderConfig account;
  account.id = preset.id;
  account.label = preset.label;
  account.kind = preset.provider_kind;
  const std::string_view coding_plan =
      provider_kind_info(preset.provider_kind).coding_plan_base_url;
  // The coding-plan address is used only when the kind has one; otherwise the preset's own address
  // is kept even with the plan chosen.
  if (preset.coding_plan && !coding_plan.empty()) {
    account.base_url = std::string(coding_plan);
  } else {
    account.base_url = preset.base_url;
  }
  account.api_key = preset.api_key;
  account.api_key_configured = preset.api_key_configured;
  account.default_model = preset.model;
  normalize_provider_config(account);
  return account;
}

TranslationPreset fill_saved_api_key(std::span<const TranslationPreset> stored,
                                     TranslationPreset preset) {
  if (provider_kind_info(preset.provider_kind).key_rule == ApiKeyRule::NotUsed) {
    preset.api_key.reset();
    preset.api_key_configured = false;
    return preset;
  }
  const TranslationPreset* saved = nullptr;
  for (const TranslationPreset& candidate : stored) {
    if (candidate.id == preset.id) {
      saved = &candidate;
      break;
    }
  }
  // A non-blank key sent with the preset wins, and a preset with no stored counterpart is returned
  // as given.
  if (saved == nullptr || !key_missing(preset.api_key)) return preset;
  // The stored preset had no key, so the result has none either.
  if (!saved->api_key) {
    preset.api_key.reset();
    preset.api_key_configured = false;
  } else {
    preset.api_key = saved->api_key;
    // A stored blank key is copied but not counted as configured.
    preset.api_key_configured = !is_blank(*saved->api_key);
  }
  return preset;
}

}  // namespace tessary
