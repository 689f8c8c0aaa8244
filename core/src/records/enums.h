// The closed sets of names of the settings, presets and provider accounts. Each value is
// written as its name; the names are listed in the order the "unknown variant" message gives
// them, and a name accepted only on reading stands just before the name it reads as.
#pragma once

#include <array>

#include "json/record.h"

namespace tessary {

enum class Theme { System, Light, Dark };

enum class AccentColor { Blue, Purple, Pink, Red, Orange, Green, Teal };

enum class ProviderKind {
  OpenRouter,
  DeepSeek,
  Ollama,
  OpenAiCompatible,
  OpenAi,
  GoogleGemini,
  SiliconFlowCn,
  SiliconFlowCom,
  DashScope,
  ModelScope,
  MiniMaxIo,
  MiniMaxi,
  Zai,
  BigModel,
};

// The thinking or reasoning level asked of a model; "none" is an absent optional, not `Off`.
enum class ProviderReasoningMode { Off, Low, Medium, High, Max };

}  // namespace tessary

namespace tessary::json {

template <>
struct EnumTraits<Theme> {
  using N = EnumName<Theme>;
  static constexpr std::array kNames = {
      N{"system", Theme::System},
      N{"light", Theme::Light},
      N{"dark", Theme::Dark},
  };
};

template <>
struct EnumTraits<AccentColor> {
  using N = EnumName<AccentColor>;
  static constexpr std::array kNames = {
      N{"blue", AccentColor::Blue},     N{"purple", AccentColor::Purple},
      N{"pink", AccentColor::Pink},     N{"red", AccentColor::Red},
      N{"orange", AccentColor::Orange}, N{"green", AccentColor::Green},
      N{"teal", AccentColor::Teal},
  };
};

// Three kinds also read under a hyphenated spelling, and are written back under their own name.
template <>
struct EnumTraits<ProviderKind> {
  using N = EnumName<ProviderKind>;
  static constexpr std::array kNames = {
      N{"open-router", ProviderKind::OpenRouter, false},
      N{"openrouter", ProviderKind::OpenRouter},
      N{"deep-seek", ProviderKind::DeepSeek, false},
      N{"deepseek", ProviderKind::DeepSeek},
      N{"ollama", ProviderKind::Ollama},
      N{"open-ai-compatible", ProviderKind::OpenAiCompatible, false},
      N{"openai-compatible", ProviderKind::OpenAiCompatible},
      N{"openai", ProviderKind::OpenAi},
      N{"google-gemini", ProviderKind::GoogleGemini},
      N{"siliconflow-cn", ProviderKind::SiliconFlowCn},
      N{"siliconflow-com", ProviderKind::SiliconFlowCom},
      N{"dashscope", ProviderKind::DashScope},
      N{"modelscope", ProviderKind::ModelScope},
      N{"minimax-io", ProviderKind::MiniMaxIo},
      N{"minimaxi", ProviderKind::MiniMaxi},
      N{"zai", ProviderKind::Zai},
      N{"bigmodel", ProviderKind::BigModel},
  };
};

template <>
struct EnumTraits<ProviderReasoningMode> {
  using N = EnumName<ProviderReasoningMode>;
  static constexpr std::array kNames = {
      N{"off", ProviderReasoningMode::Off},       N{"low", ProviderReasoningMode::Low},
      N{"medium", ProviderReasoningMode::Medium}, N{"high", ProviderReasoningMode::High},
      N{"max", ProviderReasoningMode::Max},
  };
};

}  // namespace tessary::json

namespace tessary {

// The name a value is written as ("openrouter" for every spelling that reads as it).
template <json::Enumeration E>
std::string_view enum_name(E value) {
  return json::Codec<E>::name_of(value);
}

}  // namespace tessary
