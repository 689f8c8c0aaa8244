// The bodies of the library commands: reading a book file, recent books, vocabulary and
// annotations. Each is the store operation of the same name; its row is in command_table.cpp,
// which reads the argument kinds from these parameter types (std::optional: may be absent or
// null).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_handle.h"
#include "commands/reply.h"
#include "common/result.h"
#include "records/annotations.h"
#include "records/library.h"

namespace tessary {

// The whole book at `path`, unchanged; touches no data file.
Result<Bytes> cmd_read_pdf_file(AppHandle& app, std::string path);

Result<std::vector<RecentBook>> cmd_get_recent_books(AppHandle& app);
Status cmd_add_recent_book(AppHandle& app, std::string id, std::string file_path,
                           std::string file_name, std::string file_type, std::string title,
                           std::optional<std::string> author,
                           std::optional<std::string> cover_image, uint32_t total_pages);
// `progress` must be sent as a number, but the store computes the progress itself.
Status cmd_update_book_progress(AppHandle& app, std::string id, uint32_t last_page,
                                float progress);
Status cmd_update_recent_book_location(AppHandle& app, std::string id, std::string file_path,
                                       std::string file_name, std::string title,
                                       uint32_t total_pages);
Status cmd_remove_recent_book(AppHandle& app, std::string id);

Result<std::vector<VocabularyEntry>> cmd_get_vocabulary(AppHandle& app);
Status cmd_add_vocabulary_word(AppHandle& app, std::string word,
                               std::optional<std::string> phonetic,
                               std::vector<WordDefinitionResult> definitions);
Status cmd_remove_vocabulary_word(AppHandle& app, std::string word);
Result<bool> cmd_is_word_in_vocabulary(AppHandle& app, std::string word);
Result<std::string> cmd_export_vocabulary_markdown(AppHandle& app);

Result<std::vector<SentenceAnnotationRecord>> cmd_get_annotations(AppHandle& app,
                                                                  std::string doc_id);
Result<SentenceAnnotationRecord> cmd_upsert_annotation(AppHandle& app,
                                                       SentenceAnnotationRecord annotation);
Status cmd_delete_annotation(AppHandle& app, std::string doc_id, std::string annotation_id);

}  // namespace tessary
