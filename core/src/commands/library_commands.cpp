// The library commands' bodies: each hands its decoded arguments to the store operation of
// the same name (core/src/stores) with the handle's data files and clock.
#include "commands/library_commands.h"

#include <utility>

#include "stores/annotation_store.h"
#include "stores/book_file.h"
#include "stores/recent_books_store.h"
#include "stores/vocabulary_store.h"

namespace tessary {

// Reads the book through read_book_file, passing the clock. It then wraps the text in Bytes, so
// the reply is written as an array of numbers rather than a JSON string. A read failure is passed
// on as its error.
Result<Bytes> cmd_read_pdf_file(AppHandle& app, std::string path) {
  // Touches no data file: only the clock, for the time stamped on a packed folder's entries.
  Result<std::string> bytes = read_book_file(path, app.clock);
  if (!bytes) return std::move(bytes).take_error();
  return Bytes{std::move(bytes).value()};
}

// Each store call builds data_file_context(app) at the call. Only the adding and updating
// operations also get app.clock; reads and removals get none.
Result<std::vector<RecentBook>> cmd_get_recent_books(AppHandle& app) {
  return get_recent_books(data_file_context(app));
}

// author and cover_image may be absent or null and reach the store as empty optionals. Every other
// field is required, and total_pages is taken as a uint32_t.
Status cmd_add_recent_book(AppHandle& app, std::string id, std::string file_path,
                           std::string file_name, std::string file_type, std::string title,
                           std::optional<std::string> author,
                           std::optional<std::string> cover_image, uint32_t total_pages) {
  return add_recent_book(data_file_context(app), app.clock,
                         NewRecentBook{
                             .id = std::move(id),
                             .file_path = std::move(file_path),
                             .file_name = std::move(file_name),
                             .file_type = std::move(file_type),
                             .title = std::move(title),
                             .author = std::move(author),
                             .cover_image = std::move(cover_image),
                             .total_pages = total_pages,
                         });
}

// The store gets only the id and the last page. The decoded progress value is dropped here.
Status cmd_update_book_progress(AppHandle& app, std::string id, uint32_t last_page,
                                float /*progress*/) {
  return update_book_progress(data_file_context(app), app.clock, id, last_page);
}

// Sends no file_type, author or cover_image, only the fields of MovedRecentBook, so the store is
// told nothing about those three.
Status cmd_update_recent_book_location(AppHandle& app, std::string id, std::string file_path,
                                       std::string file_name, std::string title,
                                       uint32_t total_pages) {
  return update_recent_book_location(data_file_context(app), app.clock,
                                     MovedRecentBook{
                                         .id = std::move(id),
                                         .file_path = std::move(file_path),
                                         .file_name = std::move(file_name),
                                         .title = std::move(title),
                                         .total_pages = total_pages,
                                     });
}

// A removal passes only the id and no clock.
Status cmd_remove_recent_book(AppHandle& app, std::string id) {
  return remove_recent_book(data_file_context(app), id);
}

Result<std::vector<VocabularyEntry>> cmd_get_vocabulary(AppHandle& app) {
  return get_vocabulary(data_file_context(app));
}

// phonetic may be absent, while definitions is a required list; nothing here checks its size. The
// word and the lists are moved into the store call.
Status cmd_add_vocabulary_word(AppHandle& app, std::string word,
                               std::optional<std::string> phonetic,
                               std::vector<WordDefinitionResult> definitions) {
  return add_vocabulary_word(data_file_context(app), app.clock, std::move(word),
                             std::move(phonetic), std::move(definitions));
}

Status cmd_remove_vocabulary_word(AppHandle& app, std::string word) {
  return remove_vocabulary_word(data_file_context(app), word);
}

// A store failure becomes an error reply, which is distinct from a false reply meaning the word is
// not in the vocabulary.
Result<bool> cmd_is_word_in_vocabulary(AppHandle& app, std::string word) {
  return is_word_in_vocabulary(data_file_context(app), word);
}

Result<std::string> cmd_export_vocabulary_markdown(AppHandle& app) {
  return export_vocabulary_markdown(data_file_context(app));
}

Result<std::vector<SentenceAnnotationRecord>> cmd_get_annotations(AppHandle& app,
                                                                  std::string doc_id) {
  return get_annotations(data_file_context(app), doc_id);
}

// Replies with the record that upsert_annotation returns rather than echoing the argument.
Result<SentenceAnnotationRecord> cmd_upsert_annotation(AppHandle& app,
                                                       SentenceAnnotationRecord annotation) {
  return upsert_annotation(data_file_context(app), app.clock, std::move(annotation));
}

// An annotation is addressed by both its doc_id and its annotation_id. Nothing here checks that
// either is non-empty.
Status cmd_delete_annotation(AppHandle& app, std::string doc_id, std::string annotation_id) {
  return delete_annotation(data_file_context(app), doc_id, annotation_id);
}

}  // namespace tessary
