// The 42 commands. Rows are grouped by area, each area's bodies in its own file; the table is
// sorted by name when compiled. To give a command its behaviour, replace the body's stub in
// its area file; the row stays as it is unless the arguments change.
#include "commands/command_table.h"

#include <algorithm>
#include <array>

#include "commands/cache_commands.h"
#include "commands/engine_commands.h"
#include "commands/library_commands.h"
#include "commands/settings_commands.h"

namespace tessary {
namespace {

// Arguments are listed in decoding order; the first that fails rejects the call.
constexpr CommandEntry kRows[] = {
    // settings_commands.cpp
    sync_command<&cmd_get_app_settings>("get_app_settings"),
    sync_command<&cmd_save_app_settings>("save_app_settings", {"settings"}),
    sync_command<&cmd_get_translation_providers>("get_translation_providers"),
    sync_command<&cmd_save_translation_providers>("save_translation_providers", {"providers"}),
    sync_command<&cmd_save_openrouter_key>("save_openrouter_key", {"key"}),
    sync_command<&cmd_get_openrouter_key_info>("get_openrouter_key_info"),

    // library_commands.cpp
    sync_command<&cmd_read_pdf_file>("read_pdf_file", {"path"}),
    sync_command<&cmd_get_recent_books>("get_recent_books"),
    sync_command<&cmd_add_recent_book>(
        "add_recent_book",
        {"id", "filePath", "fileName", "fileType", "title", "author", "coverImage", "totalPages"}),
    sync_command<&cmd_update_book_progress>("update_book_progress",
                                            {"id", "lastPage", "progress"}),
    sync_command<&cmd_update_recent_book_location>(
        "update_recent_book_location", {"id", "filePath", "fileName", "title", "totalPages"}),
    sync_command<&cmd_remove_recent_book>("remove_recent_book", {"id"}),
    sync_command<&cmd_get_vocabulary>("get_vocabulary"),
    sync_command<&cmd_add_vocabulary_word>("add_vocabulary_word",
                                           {"word", "phonetic", "definitions"}),
    sync_command<&cmd_remove_vocabulary_word>("remove_vocabulary_word", {"word"}),
    sync_command<&cmd_is_word_in_vocabulary>("is_word_in_vocabulary", {"word"}),
    sync_command<&cmd_export_vocabulary_markdown>("export_vocabulary_markdown"),
    sync_command<&cmd_get_annotations>("get_annotations", {"docId"}),
    sync_command<&cmd_upsert_annotation>("upsert_annotation", {"annotation"}),
    sync_command<&cmd_delete_annotation>("delete_annotation", {"docId", "annotationId"}),

    // cache_commands.cpp
    sync_command<&cmd_get_cached_pdf_page_translations>(
        "get_cached_pdf_page_translations", {"presetId", "model", "targetLanguage", "pages"}),
    sync_command<&cmd_get_cached_page_translation>(
        "get_cached_page_translation",
        {"presetId", "model", "targetLanguage", "docId", "page", "displayText"}),
    sync_command<&cmd_list_cached_page_translations>(
        "list_cached_page_translations",
        {"presetId", "model", "targetLanguage", "docId", "pages"}),
    sync_command<&cmd_clear_cached_page_translation>(
        "clear_cached_page_translation", {"presetId", "model", "targetLanguage", "docId", "page"}),
    sync_command<&cmd_clear_document_page_translations>(
        "clear_document_page_translations", {"presetId", "model", "targetLanguage", "docId"}),
    sync_command<&cmd_get_translation_cache_summary>("get_translation_cache_summary"),
    sync_command<&cmd_clear_cached_book_language_translations>(
        "clear_cached_book_language_translations", {"docId", "languageCode"}),
    sync_command<&cmd_clear_all_translation_cache>("clear_all_translation_cache"),
    sync_command<&cmd_cache_pdf_extraction_page>("cache_pdf_extraction_page",
                                                 {"docId", "extractionVersion", "page"}),
    sync_command<&cmd_cache_pdf_extraction_pages>("cache_pdf_extraction_pages",
                                                  {"docId", "extractionVersion", "pages"}),
    sync_command<&cmd_get_cached_pdf_extraction_pages>("get_cached_pdf_extraction_pages",
                                                       {"docId", "extractionVersion", "pages"}),
    sync_command<&cmd_get_cached_pdf_extraction_status>(
        "get_cached_pdf_extraction_status", {"docId", "extractionVersion", "totalPages"}),

    // engine_commands.cpp: decoded and run on a worker thread
    async_command<&cmd_openrouter_translate>(
        "openrouter_translate", {"presetId", "model", "temperature", "targetLanguage",
                                 "sentences", "forceFreshIds", "requestId"}),
    async_command<&cmd_translate_page_text>(
        "translate_page_text",
        {"presetId", "model", "temperature", "targetLanguage", "docId", "page", "displayText",
         "previousContext", "nextContext", "requestId"}),
    async_command<&cmd_translate_selection_text>(
        "translate_selection_text", {"presetId", "model", "targetLanguage", "text"}),
    async_command<&cmd_openrouter_word_lookup>("openrouter_word_lookup",
                                               {"presetId", "model", "targetLanguage", "word"}),
    async_command<&cmd_test_translation_preset>("test_translation_preset",
                                                {"preset", "targetLanguage"}),
    async_command<&cmd_test_all_translation_presets>("test_all_translation_presets",
                                                     {"presets", "targetLanguage"}),
    async_command<&cmd_chat_with_context>("chat_with_context", {"model", "context", "question"}),
    async_command<&cmd_list_preset_models>("list_preset_models", {"preset"}),
    async_command<&cmd_list_provider_models>("list_provider_models", {"providerId"}),
    async_command<&cmd_test_openrouter_key>("test_openrouter_key"),
};

// Counts the rows of kRows, in their declared and unsorted order, that have the given mode; it
// runs while compiling, for the two checks below.
constexpr size_t count_mode(CommandMode mode) {
  size_t n = 0;
  for (const CommandEntry& row : kRows) n += row.mode == mode ? 1 : 0;
  return n;
}

// Tallying the rows above gives 32 synchronous and 10 asynchronous commands, 42 in all, so the
// header's two counts must equal these. Adding a row, or moving a row between sync_command and
// async_command, without updating those counts stops the build.
static_assert(count_mode(CommandMode::Synchronous) == kSynchronousCommandCount);
static_assert(count_mode(CommandMode::Asynchronous) == kAsynchronousCommandCount);

// Copies the rows into an array and sorts it by name while compiling, comparing names character by
// character as std::string_view does. For example, "add_recent_book" sorts before
// "add_vocabulary_word" because 'r' comes before 'v'. The sort is not stable, so only unique names
// give a fixed order.
constexpr auto sorted_rows() {
  std::array<CommandEntry, std::size(kRows)> rows{};
  std::copy(std::begin(kRows), std::end(kRows), rows.begin());
  // Orders by name only; each row's mode, runner and keys move with it.
  std::sort(rows.begin(), rows.end(),
            [](const CommandEntry& a, const CommandEntry& b) { return a.name < b.name; });
  return rows;
}

// Built once at compile time; its storage lasts for the whole program, so spans and row pointers
// handed out from it never outlive it.
constexpr auto kCommandTable = sorted_rows();
// Run on the sorted array, where any rows sharing a name would sit side by side.
static_assert(is_valid_command_table(kCommandTable), "command names must be unique");

}  // namespace

// Callers get the table in ascending name order, which is the order find_command needs.
std::span<const CommandEntry> command_table() { return kCommandTable; }

// Binary search by name: the table must be sorted ascending by the same comparison as sorted_rows,
// as command_table's is, or rows can be missed. lower_bound returns the first row whose name is
// not less than the one wanted.
const CommandEntry* find_command(std::span<const CommandEntry> table, std::string_view name) {
  const auto at = std::lower_bound(
      table.begin(), table.end(), name,
      [](const CommandEntry& row, std::string_view wanted) { return row.name < wanted; });
  // lower_bound may stop at the end or at a larger name. Looking up "get_recent" lands on
  // "get_recent_books", which differs, so the answer is null; an empty table gives null too.
  if (at == table.end() || at->name != name) return nullptr;
  // The pointer is into the caller's table and stays valid only as long as that storage does.
  return &*at;
}

}  // namespace tessary
