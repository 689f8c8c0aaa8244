/*
 * Checks the enumeration readers and writers. A value reads either from a bare string or from a
 * one-member object whose key names the variant and whose value is null, and it is always written
 * back as a plain string. kNames pairs each accepted spelling with the spelling it is written as,
 * and the first test builds both input forms from each pair and runs them through the text and
 * value routes. The table test pins the rejection messages: the text route reports a position
 * ("expected value"), while the value route reports a type ("expected string or map"). A last test
 * checks enum_name and the pretty writer.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "record_cases.h"
#include "records/enums.h"
#include "records/settings.h"

namespace tessary {
namespace {

using testing::kFails;
using testing::kReads;
using testing::ReadCase;
using testing::Way;

constexpr auto kTheme = testing::generic_probe<Theme>;
constexpr auto kAccent = testing::generic_probe<AccentColor>;
constexpr auto kKind = testing::generic_probe<ProviderKind>;
constexpr auto kLevel = testing::generic_probe<ProviderReasoningMode>;
// Wrapping the enum in std::optional lets null read as absent and be written back as null, so
// absent stays distinct from "off".
constexpr auto kOptionalLevel = testing::generic_probe<std::optional<ProviderReasoningMode>>;
// Included so a rejected enum field can be shown to fail the whole settings record through both
// the text and value routes.
constexpr auto kSettings = testing::probe<AppSettings, &deserialize_app_settings,
                                          &app_settings_from_object, &app_settings_from_array>;

// Every accepted name, in both readers, and the name it is written back as.
struct NameCase {
  // The probe for the enumeration being checked.
  testing::Probe probe;
  // A spelling the readers must accept, including hyphenated aliases.
  std::string_view read;
  // The single spelling enum_name and the writers produce. Aliases collapse onto it, for example
  // "open-router" is written as "openrouter".
  std::string_view written;
};

constexpr NameCase kNames[] = {
    {kTheme, "system", "system"},
    {kTheme, "light", "light"},
    {kTheme, "dark", "dark"},
    {kAccent, "blue", "blue"},
    {kAccent, "purple", "purple"},
    {kAccent, "pink", "pink"},
    {kAccent, "red", "red"},
    {kAccent, "orange", "orange"},
    {kAccent, "green", "green"},
    {kAccent, "teal", "teal"},
    {kKind, "openrouter", "openrouter"},
    {kKind, "open-router", "openrouter"},
    {kKind, "deepseek", "deepseek"},
    {kKind, "deep-seek", "deepseek"},
    {kKind, "ollama", "ollama"},
    {kKind, "openai-compatible", "openai-compatible"},
    {kKind, "open-ai-compatible", "openai-compatible"},
    {kKind, "openai", "openai"},
    {kKind, "google-gemini", "google-gemini"},
    {kKind, "siliconflow-cn", "siliconflow-cn"},
    {kKind, "siliconflow-com", "siliconflow-com"},
    {kKind, "dashscope", "dashscope"},
    {kKind, "modelscope", "modelscope"},
    {kKind, "minimax-io", "minimax-io"},
    {kKind, "minimaxi", "minimaxi"},
    {kKind, "zai", "zai"},
    {kKind, "bigmodel", "bigmodel"},
    {kLevel, "off", "off"},
    {kLevel, "low", "low"},
    {kLevel, "medium", "medium"},
    {kLevel, "high", "high"},
    {kLevel, "max", "max"},
};

TEST(Enumerations, EveryNameReadsAsStringAndAsOneMemberObject) {
  for (const NameCase& c : kNames) {
    // The same name is tried as a JSON string and as {"name": null}, and both must be written back
    // as the quoted canonical name.
    const std::string quoted = "\"" + std::string(c.read) + "\"";
    const std::string object = "{" + quoted + ": null}";
    const std::string written = "\"" + std::string(c.written) + "\"";
    const ReadCase cases[] = {
        {c.probe, Way::Both, quoted, kReads, written},
        {c.probe, Way::Both, object, kReads, written},
    };
    testing::run_cases(cases);
  }
}

// For provider kinds, the "expected one of" list in an error includes every accepted alias, each
// placed ahead of the name it is written as.
const ReadCase kEnumCases[] = {
    // Names are matched exactly: no other case, no trimming.
    {kTheme, Way::Both, R"("Dark")", kFails,
     "unknown variant `Dark`, expected one of `system`, `light`, `dark` at line 1 column 6"},
    {kTheme, Way::Both, R"(" dark")", kFails,
     "unknown variant ` dark`, expected one of `system`, `light`, `dark` at line 1 column 7"},
    {kAccent, Way::Both, R"("cyan")", kFails,
     "unknown variant `cyan`, expected one of `blue`, `purple`, `pink`, `red`, `orange`, `green`, "
     "`teal` at line 1 column 6"},
    {kLevel, Way::Both, R"("")", kFails,
     "unknown variant ``, expected one of `off`, `low`, `medium`, `high`, `max` at line 1 column 2"},
    // The one-member object names its variant before its value is looked at.
    {kLevel, Way::Both, R"({"none": 1})", kFails,
     "unknown variant `none`, expected one of `off`, `low`, `medium`, `high`, `max` at line 1 column 7"},
    {kLevel, Way::Both, R"({"max": 1})", kFails, "invalid type: integer `1`, expected unit at line 1 column 9"},
    {kLevel, Way::Both, R"({"max": "x"})", kFails,
     "invalid type: string \"x\", expected unit at line 1 column 11"},
    {kLevel, Way::Both, R"({"max": {}})", kFails, "invalid type: map, expected unit at line 1 column 8"},
    // Neither a string nor a one-member object.
    {kTheme, Way::Text, R"(3)", kFails, "expected value at line 1 column 1"},
    {kTheme, Way::Value, R"(3)", kFails, "invalid type: integer `3`, expected string or map"},
    {kTheme, Way::Text, R"(null)", kFails, "expected value at line 1 column 1"},
    {kTheme, Way::Value, R"(null)", kFails, "invalid type: null, expected string or map"},
    {kTheme, Way::Text, R"(["dark"])", kFails, "expected value at line 1 column 1"},
    {kTheme, Way::Value, R"(["dark"])", kFails, "invalid type: sequence, expected string or map"},
    {kTheme, Way::Text, R"(true)", kFails, "expected value at line 1 column 1"},
    {kTheme, Way::Value, R"(true)", kFails, "invalid type: boolean `true`, expected string or map"},
    {kTheme, Way::Text, "", kFails, "EOF while parsing a value at line 1 column 0"},
    // Objects without exactly one member.
    {kTheme, Way::Text, R"({"dark": null, "light": null})", kFails, "expected value at line 1 column 13"},
    {kTheme, Way::Value, R"({"dark": null, "light": null})", kFails,
     "invalid value: map, expected map with a single key"},
    {kTheme, Way::Text, R"({})", kFails, "expected value at line 1 column 2"},
    {kTheme, Way::Value, R"({})", kFails, "invalid value: map, expected map with a single key"},
    {kTheme, Way::Text, R"({1: null})", kFails,
     "invalid type: integer `1`, expected variant identifier at line 1 column 2"},
    {kTheme, Way::Text, R"({"dark" null})", kFails, "expected `:` at line 1 column 9"},
    {kTheme, Way::Text, R"({"dark": null)", kFails, "EOF while parsing an object at line 1 column 13"},
    // An absent level is its own state, apart from "off".
    {kOptionalLevel, Way::Both, R"(null)", kReads, "null"},
    {kOptionalLevel, Way::Both, R"("off")", kReads, R"("off")"},
    {kOptionalLevel, Way::Both, R"({"max": null})", kReads, R"("max")"},
    // The failure fails the record that holds the field.
    {kSettings, Way::Text, R"({"theme":"dark","accentColor":3})", kFails, "expected value at line 1 column 31"},
    {kSettings, Way::Value, R"({"theme":"dark","accentColor":3})", kFails,
     "invalid type: integer `3`, expected string or map"},
    {kKind, Way::Both, R"("OpenAI")", kFails,
     "unknown variant `OpenAI`, expected one of `open-router`, `openrouter`, `deep-seek`, `deepseek`, "
     "`ollama`, `open-ai-compatible`, `openai-compatible`, `openai`, `google-gemini`, `siliconflow-cn`, "
     "`siliconflow-com`, `dashscope`, `modelscope`, `minimax-io`, `minimaxi`, `zai`, `bigmodel` "
     "at line 1 column 8"},
};

// Each row must fail or read exactly as stated, on the route or routes it names.
TEST(Enumerations, RejectedValuesAndTheirMessages) { testing::run_cases(kEnumCases); }

// enum_name returns the written spelling, never an alias, and json::write_pretty writes an enum as
// a bare quoted string with no extra whitespace.
TEST(Enumerations, WrittenNames) {
  EXPECT_EQ(enum_name(ProviderKind::OpenAiCompatible), "openai-compatible");
  EXPECT_EQ(enum_name(ProviderKind::OpenRouter), "openrouter");
  EXPECT_EQ(enum_name(ProviderReasoningMode::Max), "max");
  EXPECT_EQ(json::write_pretty(AccentColor::Pink), R"("pink")");
}

}  // namespace
}  // namespace tessary
