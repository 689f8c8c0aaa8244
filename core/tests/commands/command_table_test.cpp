/*
 * Checks the command table returned by command_table() and the catalogue of command error
 * messages. The table test walks every row and looks each name back up through find_command, so
 * lookup must return the row's own address and not an equal copy. The name tests pin down which
 * calls are asynchronous and show that lookup compares names byte for byte, with no case folding
 * or trimming. The message test ties each catalogue entry's code to its index and checks how
 * command_message fills its placeholders in order.
 */
#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "commands/command_error.h"

namespace tessary {
namespace {

TEST(CommandTable, NamesAreUniqueSortedAndOfTheExpectedLengths) {
  const auto table = command_table();
  // ASSERT rather than EXPECT, so a table whose size disagrees with the two declared counts stops
  // before the per-row checks run.
  ASSERT_EQ(table.size(), kSynchronousCommandCount + kAsynchronousCommandCount);
  EXPECT_TRUE(is_valid_command_table(table));
  std::set<std::string_view> names;
  size_t asynchronous = 0;
  for (const CommandEntry& row : table) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_GE(row.name.size(), 13u) << row.name;
    EXPECT_LE(row.name.size(), 39u) << row.name;
    // Comparing pointers proves find_command returns the row inside this very table, and with
    // unique names each name leads back to its own row.
    EXPECT_EQ(find_command(table, row.name), &row) << row.name;
    if (row.mode == CommandMode::Asynchronous) ++asynchronous;
  }
  EXPECT_EQ(asynchronous, kAsynchronousCommandCount);
}

TEST(CommandTable, TheTenAsynchronousCommandsAreTheModelCalls) {
  for (std::string_view name :
       {"openrouter_translate", "translate_page_text", "translate_selection_text",
        "openrouter_word_lookup", "test_translation_preset", "test_all_translation_presets",
        "chat_with_context", "list_preset_models", "list_provider_models",
        "test_openrouter_key"}) {
    const CommandEntry* row = find_command(command_table(), name);
    ASSERT_NE(row, nullptr) << name;
    EXPECT_EQ(row->mode, CommandMode::Asynchronous) << name;
  }
}

TEST(CommandTable, OnlyTheExactNameMatches) {
  // Each near miss differs from a real name by case, surrounding spaces, a prefix, an extra or
  // missing character, or a trailing NUL; the {pointer, 17} form keeps the NUL inside the view,
  // which a plain literal would cut off when the view is built.
  const std::string_view near_misses[] = {
      "get_app_setting",          "Get_app_settings",   "get_app_settings ",
      " get_app_settings",        "get_app_settingss",  "GET_APP_SETTINGS",
      "plugin:get_app_settings",  "",                   {"get_app_settings\0", 17},
      "read_pdf",                 "test_openrouter_ke",
  };
  for (std::string_view near_miss : near_misses) {
    EXPECT_EQ(find_command(command_table(), near_miss), nullptr) << "'" << near_miss << "'";
  }
  // The exact name is found, so every miss above fails on its difference and not because the row
  // is absent.
  EXPECT_NE(find_command(command_table(), "get_app_settings"), nullptr);
}

TEST(CommandMessages, CatalogueMatchesItsCodesAndFillsInOrder) {
  for (size_t i = 0; i < std::size(kCommandMessages); ++i) {
    // A code equals its entry's index, so a message is reached by casting the code; a reordered
    // entry fails here and its text names it.
    EXPECT_EQ(static_cast<size_t>(kCommandMessages[i].code), i) << kCommandMessages[i].text;
  }
  EXPECT_EQ(command_message(CommandError::NotFound, {"x"}), "Command x not found");
  EXPECT_EQ(command_message(CommandError::InvalidArgs, {"path", "read_pdf_file", "why"}),
            "invalid args `path` for command `read_pdf_file`: why");
  // A filling that itself holds "{}" is not filled again.
  EXPECT_EQ(command_message(CommandError::MissingKey, {"{}", "k"}),
            "command {} missing required key k");
  EXPECT_EQ(not_available_yet("get_vocabulary").message,
            "Command get_vocabulary is not available yet.");
}

}  // namespace
}  // namespace tessary
