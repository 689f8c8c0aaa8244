// The settings commands through the program's own command handler: the headless runner, with
// a configuration folder and a state folder of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "stores/books_support.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

#ifdef TESSARY_INVOKE_PATH
using test_support::read_file;
using test_support::run_program;
using test_support::shell_quoted;
using test_support::TempDir;
using test_support::write_file;

// A distinctive key value, so that its absence from the written files can be checked with a plain
// substring search.
constexpr std::string_view kKey = "sk-or-v1-through-the-runner-42";

// Sends a save, a read and a key-info query as one JSON-lines batch on the runner's standard
// input, then checks the replies and the files that the runner left behind.
TEST(SettingsThroughTheRunner, ASavedKeyIsProtectedAndRepliesOnlySayItIsConfigured) {
  TempDir root;
  const std::filesystem::path config = root / "config";
  // The preset arrives with an empty id and label, the kind spelled "open-router", and blanks
  // around the key. The app language code is "System". The expected reply shows each of these
  // normalized.
  const std::string settings =
      R"({"theme":"system","appLanguage":{"code":"System","label":"x"},)"
      R"("defaultLanguage":{"code":"","label":""},"activePresetId":"","presets":[)"
      R"({"id":"","label":"","providerKind":"open-router","apiKey":"  )" +
      std::string(kKey) + R"(  ","model":"openrouter/free"}]})";
  write_file(root / "calls.jsonl",
             R"({"id":1,"cmd":"save_app_settings","args":{"settings":)" + settings + "}}\n" +
                 R"({"id":2,"cmd":"get_app_settings"})" + "\n" +
                 R"({"id":3,"cmd":"get_openrouter_key_info"})" + "\n");
  // Pointing XDG_STATE_HOME into the temporary root places the master secret under root/state,
  // which the check at the end relies on.
  const auto run = run_program("XDG_STATE_HOME=" + shell_quoted((root / "state").string()) + " " +
                               std::string(TESSARY_INVOKE_PATH) + " --no-migration --config-dir " +
                               shell_quoted(config.string()) + " < " +
                               shell_quoted((root / "calls.jsonl").string()));
  ASSERT_EQ(run.exit_code, 0) << run.output;

  // One settings object answers both the save and the get. Its apiKey is null, and only
  // apiKeyConfigured tells that a key is stored. The default language, which was sent blank, is
  // completed to zh-CN.
  const std::string reply =
      R"({"theme":"system","appLanguage":{"code":"system","label":"Follow system"},)"
      R"j("defaultLanguage":{"code":"zh-CN","label":"Chinese (Simplified)"},)j"
      R"("activePresetId":"openrouter-openrouter-free","autoFallbackEnabled":false,)"
      R"("autoTranslateNextPages":1,"translateAllSlowMode":false,"accentColor":"blue",)"
      R"("presets":[{"id":"openrouter-openrouter-free",)"
      "\"label\":\"OpenRouter \xC2\xB7 openrouter/free\","
      R"("providerKind":"openrouter","baseUrl":null,"apiKey":null,"apiKeyConfigured":true,)"
      R"("model":"openrouter/free","thinking":null,"reasoning":null,"codingPlan":false}]})";
  // Each reply is one line carrying its call's id, with the result under "ok".
  EXPECT_EQ(run.output, "{\"id\":1,\"ok\":" + reply + "}\n{\"id\":2,\"ok\":" + reply +
                            "}\n{\"id\":3,\"ok\":{\"exists\":true}}\n");
  // Neither the settings file nor the key file may contain the key as it was sent. Protection is
  // checked only as the absence of that raw text.
  for (const char* name : {"app_settings.json", "openrouter_key.txt"}) {
    EXPECT_EQ(read_file(config / name).find(kKey), std::string::npos) << name;
  }
  // The master secret file under the redirected state folder shows that the save set up key
  // protection there.
  EXPECT_TRUE(
      std::filesystem::exists(root / "state" / "com.qel.tessary" / "api_key_master_secret"));
}
#endif

}  // namespace
}  // namespace tessary
