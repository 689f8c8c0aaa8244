// The canonical form of a translation preset, how preset ids and labels are formed and kept
// unique, which presets are untouched built-in defaults, and a preset's cache identity. All of
// it is pure and reads the per-kind values of the provider catalogue; the settings store applies
// it on every load and save, the engine to every preset it uses.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "records/enums.h"
#include "records/settings.h"

namespace tessary {

// Between the kind label and the model in every preset label: a blank, U+00B7, a blank.
inline constexpr std::string_view kPresetLabelSeparator = " \u00B7 ";

// The trimmed text; absent when the input is absent or blank.
std::optional<std::string> trim_optional(const std::optional<std::string>& value);

// Trimmed; a blank or absent value becomes the kind's own address (DeepSeek and the local
// server) or stays absent; every trailing "/" is removed, so slashes alone give an empty text.
std::optional<std::string> normalize_preset_base_url(const std::optional<std::string>& value,
                                                     ProviderKind kind);

// The trimmed model, or the kind id when it is blank, else "{kind id}-{model}".
std::string preset_id_base(ProviderKind kind, std::string_view model);

// ASCII letters lower-cased, ASCII digits kept, every run of anything else one "-", and no
// "-" at either end: "ollama-llama3.2" gives "ollama-llama3-2".
std::string make_preset_slug(std::string_view text);

// `id` itself when it is free, else the first free "{id}-2", "{id}-3", ...
std::string make_unique_preset_id(std::string_view id, std::span<const std::string> taken);
// `label` itself when it is free, else the first free "{label} (2)", "{label} (3)", ...
std::string make_unique_preset_label(std::string_view label, std::span<const std::string> taken);

// Hands out unique ids or labels for a list built one preset at a time, in the same way as the
// two functions above, without rescanning the list for every preset: the counter a text last
// needed is where its next search starts, since a taken name never becomes free.
class UniqueNames {
 public:
  enum class Style : unsigned char { Id, Label };
  explicit UniqueNames(Style style) : style_(style) {}

  // The free form of `name`, which is then taken.
  std::string take(std::string_view name);

 private:
  Style style_;
  std::unordered_set<std::string> taken_;
  std::unordered_map<std::string, uint64_t> next_counter_;
};

// "{kind label} · {model}", or the kind label alone when the model is blank.
std::string preset_label(ProviderKind kind, std::string_view model);

// The canonical form. The label is always derived, so a typed label does not survive; a blank
// id is derived from kind and model; only the levels the kind keeps remain; the local server's
// preset never keeps a key.
TranslationPreset normalize_translation_preset(const TranslationPreset& preset);

// Whether the preset is one of the built-in defaults as shipped: the default id and model, the
// kind's own address (or none), no key. Label, coding plan and levels play no part.
bool is_untouched_default_preset(const TranslationPreset& preset);

// The id of the kind's untouched default preset ("openrouter-openrouter-free").
std::string default_preset_id(ProviderKind kind);

// What tells presets and levels apart in a page-translation cache key: the id, or
// "{id}|reasoning={level}" when the kind's level field holds a level (also for `thinking`).
// The preset is used as given; callers pass normalised presets.
std::string preset_cache_identity(const TranslationPreset& preset);

}  // namespace tessary
