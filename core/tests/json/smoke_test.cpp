/*
 * Reads a two-field record from its object form and writes it back in pretty form. It also checks
 * that a one-element array form fails with a length message carrying its position.
 */
#include <gtest/gtest.h>
#include "json/record.h"
namespace tessary::json {
struct Lang { std::string code; std::string label; };
template <> struct RecordTraits<Lang> {
  static constexpr std::string_view kName = "SettingsLanguage";
  static constexpr auto kFields = std::tuple{field("code", &Lang::code), field("label", &Lang::label)};
};
TEST(Smoke, Reads) {
  auto r = read_text<Lang>(R"({"code":"en","label":"English"})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(write_pretty(*r), "{\n  \"code\": \"en\",\n  \"label\": \"English\"\n}");
  auto bad = read_text<Lang>(R"(["en"])");
  EXPECT_EQ(bad.error(), "invalid length 1, expected struct SettingsLanguage with 2 elements at line 1 column 6");
}
}
