// The messages of the settings and provider stores. The interface shows them as they stand,
// so they are kept here once; "{}" marks the one detail a message carries (a path or an id,
// never a key).
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "common/result.h"

namespace tessary {

enum class SettingsError : unsigned char {
  MissingOpenRouterKey,
  OpenRouterKeyFileEmpty,
  OpenRouterKeyEmpty,
  UnknownPreset,
  Count,
};

struct SettingsErrorText {
  SettingsError code;
  std::string_view text;
};

inline constexpr SettingsErrorText kSettingsMessages[] = {
    {SettingsError::MissingOpenRouterKey, "Missing OpenRouter API key at: {}"},
    {SettingsError::OpenRouterKeyFileEmpty, "OpenRouter API key file is empty."},
    {SettingsError::OpenRouterKeyEmpty, "OpenRouter API key is empty."},
    {SettingsError::UnknownPreset, "Unknown preset: {}"},
};
static_assert(std::size(kSettingsMessages) == static_cast<size_t>(SettingsError::Count));

constexpr std::string_view settings_message(SettingsError code) {
  return kSettingsMessages[static_cast<size_t>(code)].text;
}

// The message with `detail` in place of its "{}" (a message without one is used as it is).
Error settings_error(SettingsError code, std::string_view detail = {});

}  // namespace tessary
