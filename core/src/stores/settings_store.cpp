/*
 * Loads, normalises and saves the user's settings and presets, and derives presets from the
 * provider accounts when no settings file exists yet. Every command goes through
 * load_app_settings, which reveals keys and normalises. save_app_settings takes the shared files
 * lock across its load and both writes. It merges the keys the interface left out back in from the
 * stored presets, writes the settings file and then mirrors the first OpenRouter preset's key into
 * the key file. Replies carry redacted presets: no key, only whether one is configured.
 */
#include "stores/settings_store.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/text.h"
#include "providers/catalogue.h"
#include "providers/provider_accounts.h"
#include "stores/preset_normalization.h"
#include "stores/provider_store.h"
#include "stores/settings_errors.h"

namespace tessary {
namespace {

// One code-to-English-name pair used by language_display_name.
struct LanguageName {
  std::string_view code;
  std::string_view name;
};

// Codes are matched exactly, so "zh-cn" in lower case is not found here and is shown as its own
// code.
constexpr std::array kLanguageNames = {
    LanguageName{"ja", "Japanese"},
    LanguageName{"ko", "Korean"},
    LanguageName{"es", "Spanish"},
    LanguageName{"fr", "French"},
    LanguageName{"zh-CN", "Chinese (Simplified)"},
    LanguageName{"zh-TW", "Chinese (Traditional)"},
    LanguageName{kSystemLanguageCode, kSystemLanguageLabel},
    LanguageName{"app-language", "App language"},
};

// The interface's own languages besides following the system; matched ignoring ASCII case.
constexpr std::array<std::string_view, 7> kInterfaceLanguages = {"en", "es",    "fr",   "ja",
                                                                 "ko", "zh-cn", "zh-tw"};

// This is also the code used when a stored default language has a blank code.
constexpr std::string_view kDefaultTranslationCode = "zh-CN";

// A whitespace-only key counts as no key for merging, redaction and the key info.
bool has_key(const std::optional<std::string>& key) { return key && !is_blank(*key); }

// Example: " FR " is trimmed to "FR" and matches "fr" ignoring case, so it keeps its case. With a
// blank label it gets language_display_name("FR"), which is case-sensitive and gives "FR".
SettingsLanguage normalize_app_language(const SettingsLanguage& language) {
  std::string code = trimmed(language.code);
  if (code.empty()) code = std::string(kSystemLanguageCode);
  const bool known = code == kSystemLanguageCode ||
                     std::any_of(kInterfaceLanguages.begin(), kInterfaceLanguages.end(),
                                 [&](std::string_view name) {
                                   return equals_ignore_ascii_case(code, name);
                                 });
  // An unknown code is not kept in any form: the whole language, label included, becomes the
  // default one.
  if (!known) return default_app_language();
  std::string label = trimmed(language.label);
  if (label.empty()) label = language_display_name(code);
  return SettingsLanguage{std::move(code), std::move(label)};
}

// Returns the wanted id when a preset has exactly that id, otherwise the first preset's id, and ""
// when there are no presets.
std::string active_preset_among(const std::vector<TranslationPreset>& presets,
                                std::string_view wanted) {
  for (const TranslationPreset& preset : presets) {
    if (preset.id == wanted) return preset.id;
  }
  return presets.empty() ? std::string() : presets.front().id;
}

// One preset per account, in account order, for an install that has accounts but no settings.
AppSettings settings_from_accounts(const TranslationProviders& providers) {
  // Starts from the defaults, so every setting other than the presets and the active id is a
  // default value.
  AppSettings settings = default_app_settings();
  UniqueNames ids(UniqueNames::Style::Id);
  UniqueNames labels(UniqueNames::Style::Label);
  // The account is taken by value, so normalize_provider_config never changes the caller's
  // providers.
  for (ProviderConfig account : providers.providers) {
    normalize_provider_config(account);
    TranslationPreset preset;
    // The account's own default model is used when it has one, otherwise the default model of its
    // kind.
    preset.model = account.default_model
                       ? *account.default_model
                       : std::string(provider_kind_info(account.kind).default_model);
    // A first id is built from the kind and the model. Two accounts of the same kind and model
    // produce the same base here, and ids.take below separates them.
    preset.id = make_preset_slug(preset_id_base(account.kind, preset.model));
    preset.provider_kind = account.kind;
    preset.base_url = account.base_url;
    preset.api_key = account.api_key;
    preset.api_key_configured = account.api_key_configured;
    // Normalised before the names are taken, so that uniqueness is judged on the final id and
    // label.
    preset = normalize_translation_preset(preset);
    preset.id = ids.take(preset.id);
    preset.label = labels.take(preset.label);
    settings.presets.push_back(std::move(preset));
  }
  // The active account names a kind through its built-in id; its first preset becomes active.
  const std::string& active = providers.active_provider_id;
  // Only an active id that is one of the built-in account ids can select a preset by kind.
  const bool names_built_in = std::find(std::begin(kBuiltInAccountIds),
                                        std::end(kBuiltInAccountIds),
                                        active) != std::end(kBuiltInAccountIds);
  // The first preset whose kind's id equals the active account id; presets keep account order, so
  // this is the earliest such account.
  const auto of_kind = std::find_if(
      settings.presets.begin(), settings.presets.end(), [&](const TranslationPreset& preset) {
        return provider_kind_info(preset.provider_kind).id == active;
      });
  // Otherwise the first preset becomes active, and with no accounts the active id stays "" from
  // the defaults.
  if (names_built_in && of_kind != settings.presets.end()) {
    settings.active_preset_id = of_kind->id;
  } else if (!settings.presets.empty()) {
    settings.active_preset_id = settings.presets.front().id;
  }
  // The last pass also drops untouched default presets and picks the active id again from the
  // presets it keeps.
  return normalize_app_settings(settings);
}

// The first in list order, or nullptr when no preset is of the OpenRouter kind.
const TranslationPreset* first_openrouter_preset(const AppSettings& settings) {
  for (const TranslationPreset& preset : settings.presets) {
    if (preset.provider_kind == ProviderKind::OpenRouter) return &preset;
  }
  return nullptr;
}

}  // namespace

SettingsLanguage default_translation_language() {
  return SettingsLanguage{std::string(kDefaultTranslationCode),
                          language_display_name(kDefaultTranslationCode)};
}

AppSettings default_app_settings() {
  // Pages ahead starts at 1, below the kMaxPagesAhead cap of 20.
  return AppSettings{.theme = Theme::System,
                     .app_language = default_app_language(),
                     .default_language = default_translation_language(),
                     .active_preset_id = "",
                     .auto_fallback_enabled = false,
                     .auto_translate_next_pages = 1,
                     .translate_all_slow_mode = false,
                     .accent_color = AccentColor::Blue,
                     .presets = {}};
}

// A linear scan with exact comparison; an unlisted code comes back unchanged, for example "de"
// gives "de".
std::string language_display_name(std::string_view code) {
  for (const LanguageName& entry : kLanguageNames) {
    if (entry.code == code) return std::string(entry.name);
  }
  return std::string(code);
}

// Unlike the interface language, any non-blank code is kept. Example: code " fr " with an empty
// label becomes "fr" / "French", and a missing language becomes "zh-CN" / "Chinese (Simplified)".
SettingsLanguage normalize_default_language(const std::optional<SettingsLanguage>& language) {
  if (!language) return default_translation_language();
  std::string code = trimmed(language->code);
  if (code.empty()) code = std::string(kDefaultTranslationCode);
  std::string label = trimmed(language->label);
  if (label.empty()) label = language_display_name(code);
  return SettingsLanguage{std::move(code), std::move(label)};
}

AppSettings normalize_app_settings(const AppSettings& settings) {
  // The clone carries the fields that need no normalising; the ones below are overwritten.
  AppSettings result = clone_app_settings(settings);
  result.app_language = normalize_app_language(settings.app_language);
  result.default_language = normalize_default_language(settings.default_language);
  // Example: 50 pages ahead is stored as 20, and 3 stays 3.
  result.auto_translate_next_pages = std::min(settings.auto_translate_next_pages, kMaxPagesAhead);

  // Uniqueness is settled before untouched defaults are removed, so a kept preset may carry a
  // suffix that only a removed twin caused; the next normalisation rebuilds its label.
  UniqueNames ids(UniqueNames::Style::Id);
  UniqueNames labels(UniqueNames::Style::Label);
  // The presets are rebuilt from the input, so the cloned list is discarded.
  result.presets.clear();
  for (const TranslationPreset& incoming : settings.presets) {
    TranslationPreset preset = normalize_translation_preset(incoming);
    // Both names are taken even for a preset removed on the next line, so a removed default still
    // reserves its label and id.
    preset.label = labels.take(preset.label);
    preset.id = ids.take(preset.id);
    if (!is_untouched_default_preset(preset)) result.presets.push_back(std::move(preset));
  }
  // Chosen after the removal, so an active id that named a removed default falls back to the first
  // kept preset.
  result.active_preset_id = active_preset_among(result.presets, settings.active_preset_id);
  return result;
}

// Incoming presets with no stored preset of the same id keep whatever key they came with. A kind
// whose rule is NotUsed loses its key even when one was sent, and a non-blank incoming key
// replaces the stored one.
std::vector<TranslationPreset> merge_stored_api_keys(std::vector<TranslationPreset> incoming,
                                                     const std::vector<TranslationPreset>& stored) {
  for (TranslationPreset& preset : incoming) {
    const auto match = std::find_if(stored.begin(), stored.end(), [&](const TranslationPreset& s) {
      return s.id == preset.id;
    });
    if (match == stored.end()) continue;
    if (provider_kind_info(preset.provider_kind).key_rule == ApiKeyRule::NotUsed) {
      preset.api_key.reset();
    } else if (!has_key(preset.api_key)) {
      preset.api_key = match->api_key;
    }
  }
  return incoming;
}

// Keys are cleared for every preset, and the configured flag is recomputed from the key that was
// there, not taken from the input.
std::vector<TranslationPreset> redact_preset_api_keys(std::vector<TranslationPreset> presets) {
  for (TranslationPreset& preset : presets) {
    preset.api_key_configured = has_key(preset.api_key);
    preset.api_key.reset();
  }
  return presets;
}

// There are three outcomes. An existing settings file is read, revealed and normalised; an
// accounts file without a settings file yields derived settings; when neither file exists the
// defaults are returned.
Result<AppSettings> load_app_settings(const SettingsStoreContext& context) {
  auto text = read_data_file_text(context.data(), kAppSettingsFile, kPlainWording);
  if (!text) return std::move(text).take_error();
  // The outer result is the read itself; the inner optional is empty when the file is not there.
  if (text->has_value()) {
    auto settings = deserialize_app_settings(**text);
    // A parse failure is returned as it is, since it is already an error result.
    if (!settings) return settings;
    // Keys are revealed before normalising, so that has_key and the later merge see plain keys.
    reveal_preset_keys(context.secrets, *settings);
    return normalize_app_settings(*settings);
  }
  auto accounts_path = data_file_path(context.data(), kTranslationProvidersFile);
  if (!accounts_path) return std::move(accounts_path).take_error();
  // As for every data file, only an accounts file that is not there counts as missing; one
  // that cannot be looked at fails the load rather than passing for a fresh install.
  auto accounts_present = context.files.probe(*accounts_path);
  if (!accounts_present) return std::move(accounts_present).take_error();
  if (!*accounts_present) return default_app_settings();
  auto providers = load_translation_providers(context);
  if (!providers) return std::move(providers).take_error();
  // The derived settings are not written here, so they are derived again on every load until the
  // first save.
  return settings_from_accounts(*providers);
}

// Keys are loaded in plain form, and only the derived identity leaves this function.
Result<std::string> resolve_preset_cache_identity(const SettingsStoreContext& context,
                                                  std::string_view preset_id) {
  auto settings = load_app_settings(context);
  if (!settings) return std::move(settings).take_error();
  for (const TranslationPreset& preset : settings->presets) {
    if (preset.id == preset_id) return preset_cache_identity(preset);
  }
  return settings_error(SettingsError::UnknownPreset, preset_id);
}

// The same settings as load_app_settings, with every preset's key removed for the reply.
Result<AppSettings> get_app_settings(const SettingsStoreContext& context) {
  auto settings = load_app_settings(context);
  if (!settings) return settings;
  settings->presets = redact_preset_api_keys(std::move(settings->presets));
  return settings;
}

Result<AppSettings> save_app_settings(const SettingsStoreContext& context,
                                      const AppSettings& incoming) {
  // The lock is held from this load until the key file is written, so another writer cannot save
  // between the merge and either write.
  std::scoped_lock lock{settings_files_lock()};
  auto current = load_app_settings(context);
  // Without a readable current state nothing is merged or written.
  if (!current) return current;

  AppSettings merged = clone_app_settings(incoming);
  // Keys the interface omitted come back from the stored presets, matched by the ids the interface
  // sent, before normalisation can change those ids.
  merged.presets = merge_stored_api_keys(std::move(merged.presets), current->presets);
  // `result` is the reply and `saved` is what goes to the file; they differ only when a removed
  // default forced a suffix.
  AppSettings result = normalize_app_settings(merged);
  // Normalised once more for the file: a label suffixed only because of a removed untouched
  // default is rebuilt without it. The reply shows the first pass.
  const AppSettings saved = normalize_app_settings(result);

  // The path is settled before any key is protected, so a folder failure writes nothing.
  auto path = prepare_data_file_save(context.data(), kAppSettingsFile);
  if (!path) return std::move(path).take_error();
  auto text = write_app_settings_file(context.secrets, saved);
  if (!text) return std::move(text).take_error();
  // The settings file is replaced first, so a failure writing the key file below leaves the new
  // settings on disk and returns an error.
  if (auto written = replace_data_file(context.files, *path, *text, kPlainWording); !written) {
    return std::move(written).take_error();
  }

  // The key file follows the first OpenRouter preset, for the account-based readers.
  const TranslationPreset* openrouter = first_openrouter_preset(saved);
  // With no OpenRouter preset, an empty optional is passed to write_openrouter_key.
  const std::optional<std::string> mirrored_key = openrouter ? openrouter->api_key : std::nullopt;
  if (auto mirrored = write_openrouter_key(context, mirrored_key); !mirrored) {
    return std::move(mirrored).take_error();
  }
  // The redacted reply is built from the first-pass result, after both writes succeeded.
  result.presets = redact_preset_api_keys(std::move(result.presets));
  return result;
}

// Takes no lock, and a failed settings load is not reported: it only leads to the key file check.
OpenRouterKeyInfo get_openrouter_key_info(const SettingsStoreContext& context) {
  if (auto settings = load_app_settings(context)) {
    const TranslationPreset* openrouter = first_openrouter_preset(*settings);
    if (openrouter && has_key(openrouter->api_key)) return OpenRouterKeyInfo{.exists = true};
  }
  // Any failure to read the key file, including a missing or empty one, gives exists false.
  return OpenRouterKeyInfo{.exists = read_openrouter_key(context).ok()};
}

}  // namespace tessary
