/*
 * Turns presets into their canonical form and derives ids, labels and cache identities from the
 * provider catalogue's per-kind values. An id is built by preset_id_base and then made into a slug
 * by make_preset_slug. A name is made unique either by scanning a given list (first_free) or step
 * by step with UniqueNames. Both try numbers from 2 upward and format them through numbered.
 * normalize_translation_preset fills a default-constructed preset field by field, so any field it
 * does not set keeps its default value.
 */
#include "stores/preset_normalization.h"

#include <algorithm>

#include "common/text.h"
#include "providers/catalogue.h"

namespace tessary {
namespace {

bool is_ascii_alnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The Id style appends "-{n}" and the Label style appends " ({n})": "gpt" with 3 gives "gpt-3" or
// "gpt (3)".
std::string numbered(std::string_view name, uint64_t counter, UniqueNames::Style style) {
  std::string text(name);
  if (style == UniqueNames::Style::Id) {
    text += "-" + std::to_string(counter);
  } else {
    text += " (" + std::to_string(counter) + ")";
  }
  return text;
}

// Each candidate costs a linear pass over `taken`, and the loop has no bound: it stops at the
// first number whose form is absent from the list.
std::string first_free(std::string_view name, std::span<const std::string> taken,
                       UniqueNames::Style style) {
  const auto is_taken = [&](std::string_view candidate) {
    return std::find(taken.begin(), taken.end(), candidate) != taken.end();
  };
  if (!is_taken(name)) return std::string(name);
  for (uint64_t counter = 2;; ++counter) {
    std::string candidate = numbered(name, counter, style);
    if (!is_taken(candidate)) return candidate;
  }
}

// The level the kind keeps of `level`, if any.
std::optional<ProviderReasoningMode> kept_level(const ProviderKindInfo& info, LevelField field,
                                                std::optional<ProviderReasoningMode> level) {
  // A level is kept only when it is present, the kind stores levels in this same field, and the
  // kind's kept set holds it; otherwise the result is absent.
  if (!level || info.level_field != field || !level_set_has(info.kept_levels, *level)) {
    return std::nullopt;
  }
  return level;
}

}  // namespace

std::optional<std::string> trim_optional(const std::optional<std::string>& value) {
  if (!value || is_blank(*value)) return std::nullopt;
  return trimmed(*value);
}

std::optional<std::string> normalize_preset_base_url(const std::optional<std::string>& value,
                                                     ProviderKind kind) {
  const ProviderKindInfo& info = provider_kind_info(kind);
  // A blank or absent address becomes the kind's default address only for kinds that fill
  // addresses into presets.
  if (!value || is_blank(*value)) {
    if (!info.base_url_filled_in_presets) return std::nullopt;
    return std::string(info.default_base_url);
  }
  std::string_view text = trim(*value);
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return std::string(text);
}

std::string preset_id_base(ProviderKind kind, std::string_view model) {
  const std::string_view kind_id = provider_kind_info(kind).id;
  const std::string_view trimmed_model = trim(model);
  if (trimmed_model.empty()) return std::string(kind_id);
  std::string base(kind_id);
  base += '-';
  base += trimmed_model;
  return base;
}

// Byte by byte: every byte of a multi-byte UTF-8 sequence is outside ASCII, so a non-ASCII
// character lands in a run of "other" bytes and becomes one "-" with its neighbours, exactly
// as it would character by character.
std::string make_preset_slug(std::string_view text) {
  std::string slug;
  bool in_run = false;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_ascii_alnum(c)) {
      // Upper-case ASCII is lowered by its offset from 'A'; lower-case letters and digits are
      // copied unchanged.
      slug += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : ch;
      in_run = false;
    } else if (!in_run) {
      slug += '-';
      in_run = true;
    }
  }
  // Strips the dashes at both ends, so "  GPT 4o! " gives "-gpt-4o-" and then "gpt-4o"; input with
  // no letters or digits gives an empty slug.
  const auto first = slug.find_first_not_of('-');
  if (first == std::string::npos) return {};
  const auto last = slug.find_last_not_of('-');
  return slug.substr(first, last - first + 1);
}

std::string make_unique_preset_id(std::string_view id, std::span<const std::string> taken) {
  return first_free(id, taken, UniqueNames::Style::Id);
}

std::string make_unique_preset_label(std::string_view label, std::span<const std::string> taken) {
  return first_free(label, taken, UniqueNames::Style::Label);
}

std::string UniqueNames::take(std::string_view name) {
  std::string key(name);
  std::string chosen = key;
  if (taken_.contains(chosen)) {
    // try_emplace sets 2 only on the first clash for this name; counter++ writes back through the
    // reference, so three takes of "a" give "a", "a-2", "a-3".
    uint64_t& counter = next_counter_.try_emplace(key, 2).first->second;
    do {
      chosen = numbered(name, counter++, style_);
    } while (taken_.contains(chosen));
  }
  taken_.insert(chosen);
  return chosen;
}

std::string preset_label(ProviderKind kind, std::string_view model) {
  std::string label(provider_kind_info(kind).label);
  const std::string_view trimmed_model = trim(model);
  if (!trimmed_model.empty()) {
    label += kPresetLabelSeparator;
    label += trimmed_model;
  }
  return label;
}

TranslationPreset normalize_translation_preset(const TranslationPreset& preset) {
  const ProviderKindInfo& info = provider_kind_info(preset.provider_kind);
  TranslationPreset result;
  result.provider_kind = preset.provider_kind;
  result.coding_plan = preset.coding_plan;
  result.model = trimmed(preset.model);
  result.base_url = normalize_preset_base_url(preset.base_url, preset.provider_kind);
  // A coding plan whose kind has its own plan address overrides the normalised base URL.
  if (preset.coding_plan && !info.coding_plan_base_url.empty()) {
    result.base_url = std::string(info.coding_plan_base_url);
  }
  // Kinds that use no key leave api_key absent whatever was sent.
  if (info.key_rule != ApiKeyRule::NotUsed) result.api_key = trim_optional(preset.api_key);
  result.label = preset_label(preset.provider_kind, result.model);
  result.id = trimmed(preset.id);
  // An id is derived only when the trimmed id is empty; uniqueness is not checked here.
  if (result.id.empty()) {
    result.id = make_preset_slug(preset_id_base(preset.provider_kind, result.model));
  }
  result.thinking = kept_level(info, LevelField::Thinking, preset.thinking);
  result.reasoning = kept_level(info, LevelField::Reasoning, preset.reasoning);
  // The flag follows the key kept above, not the incoming flag.
  result.api_key_configured = result.api_key.has_value();
  return result;
}

std::string default_preset_id(ProviderKind kind) {
  return make_preset_slug(preset_id_base(kind, provider_kind_info(kind).default_model));
}

bool is_untouched_default_preset(const TranslationPreset& preset) {
  const ProviderKindInfo& info = provider_kind_info(preset.provider_kind);
  const std::optional<std::string> own_address =
      info.base_url_filled_in_presets ? std::optional<std::string>(info.default_base_url)
                                      : std::nullopt;
  // When the kind fills addresses into presets, a blank address or the default one (trailing
  // slashes aside) matches; otherwise only a blank address matches.
  return preset.id == default_preset_id(preset.provider_kind) &&
         trim(preset.model) == info.default_model &&
         normalize_preset_base_url(preset.base_url, preset.provider_kind) == own_address &&
         !trim_optional(preset.api_key).has_value();
}

std::string preset_cache_identity(const TranslationPreset& preset) {
  const ProviderKindInfo& info = provider_kind_info(preset.provider_kind);
  std::optional<ProviderReasoningMode> level;
  // The level comes from whichever field the kind uses; the other field is ignored.
  if (info.level_field == LevelField::Thinking) level = preset.thinking;
  if (info.level_field == LevelField::Reasoning) level = preset.reasoning;
  if (!level) return preset.id;
  // With a level, the identity is "{id}|reasoning={enum name of the level}", which adds a "|" to
  // the key.
  return preset.id + "|reasoning=" + std::string(enum_name(*level));
}

}  // namespace tessary
