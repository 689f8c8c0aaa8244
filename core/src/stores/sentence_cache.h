// The sentence translation cache, "translation_cache.json": for every sentence or paragraph a
// model has translated, its translation, under a key of the document, the sentence id, the
// digest of the sentence text and the target language. The keys hold no preset and no model,
// so a translation made with one preset serves every other.
//
// Readers load the file whole and look sentences up in their own copy. Writers (the engine's
// stores, legacy adoptions, the clearing commands) go through the file's locked
// load-modify-save, so a writer never saves over entries another saved in between:
//
//   auto cache = load_translation_cache(ctx);                    // no lock, a copy
//   auto hit = lookup_sentence_translation(*cache, sid, text, "de");
//   ... ask a model for the misses, without any lock held ...
//   store_sentence_translations(ctx, fresh);                      // reload, set, save, locked
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "json/record.h"
#include "platform/data_file.h"
#include "records/arguments.h"
#include "records/caches.h"
#include "records/replies.h"

namespace tessary {

inline constexpr std::string_view kSentenceCacheFile = "translation_cache.json";
// The last part of every sentence key; entries under another version are never found.
inline constexpr std::string_view kSentencePromptVersion = "sentence-v1";

// The SHA-256 digest of the text's UTF-8 bytes exactly as given (nothing trimmed), as 64
// lower-case hexadecimal digits. Part of the sentence and page keys.
std::string source_hash(std::string_view text);

// The sentence id up to its first ":", or the whole id when it has none: the document id of a
// PDF sentence ("{docId}:p{page}:{hash}"), "epub" for an EPUB paragraph ("epub:7").
std::string_view sentence_document_part(std::string_view sid);

// "{doc}|{sid}|{hash}|{lang}|sentence-v1": the key every translation is stored under.
std::string sentence_cache_key(std::string_view sid, std::string_view text,
                               std::string_view language_code);

// The older seven-part form, "{doc}|{sid}|{hash}|{x}|{y}|{lang}|sentence-v1", still found in
// files and never written: a lookup copies such an entry to the current key.
std::string legacy_sentence_cache_key(std::string_view sid, std::string_view text,
                                      std::string_view part4, std::string_view part5,
                                      std::string_view language_code);

// The cache as one load gave it. Besides the entries it keeps an index of the seven-part keys,
// built at the first lookup that misses the current key, so a miss costs one hash look-up
// rather than a walk over every entry (and nothing at all when, as usual, there are none).
class SentenceCache {
 public:
  SentenceCache() = default;
  explicit SentenceCache(CachedTranslations record) : record_(std::move(record)) {}

  const CachedTranslations& record() const { return record_; }
  const json::StringMap<std::string>& entries() const { return record_.entries; }
  size_t size() const { return record_.entries.size(); }
  bool empty() const { return record_.entries.empty(); }

  const std::string* find(const std::string& key) const;
  // Sets or replaces the entry; true when the map changed.
  bool set(std::string key, std::string translation);
  // Adds the entry only when the key is free; true when it was added.
  bool add(std::string key, std::string translation);
  // Removes every entry whose key satisfies `remove`; returns how many went.
  size_t erase_if(const std::function<bool(const std::string& key)>& remove);

  // The value of the seven-part entry a lookup of this sentence adopts: among the entries with
  // this document part, sentence id, hash and language, the one whose whole key is first in
  // byte order. Nothing when there is none.
  const std::string* legacy_candidate(std::string_view sid, std::string_view hash,
                                      std::string_view language_code) const;

 private:
  void build_legacy_index() const;

  CachedTranslations record_;
  // "{doc}|{sid}|{hash}|{lang}" to the first seven-part key of that sentence; nothing until
  // needed, and dropped whenever an edit could change it.
  mutable std::optional<json::StringMap<std::string>> legacy_index_;
};

// The file's map; an empty map when there is no file. Failures read "tessary could not read
// the local translation cache: {}" (or the folder's own text).
[[nodiscard]] Result<SentenceCache> load_translation_cache(const DataFileContext& context);
// Writes the whole map, an empty one too (as an empty "entries" object). A writer that loaded
// the map before doing slow work must not save it: it would drop what others saved meanwhile.
// Writers use the locked operations below.
Status save_translation_cache(const DataFileContext& context, const SentenceCache& cache);
// As save, except that a map without entries removes the file instead.
Status store_translation_cache(const DataFileContext& context, const SentenceCache& cache);

struct SentenceLookup {
  std::string translation;
  bool adopted = false;  // a legacy entry was copied to the current key: the map changed
};

// The cached translation of one sentence under its current key; failing that, the legacy entry
// that `legacy_candidate` names, copied under the current key in `cache` (never in the file: a
// caller that sees `adopted` makes it last with store_adopted_sentence_translations).
std::optional<SentenceLookup> lookup_sentence_translation(SentenceCache& cache,
                                                          std::string_view sid,
                                                          std::string_view text,
                                                          std::string_view language_code);

// --- writers: each holds the file's lock from its load to its save --------------------------

// One load-modify-save under the file's lock. `change` edits the freshly loaded cache and
// returns whether it changed anything; when it did not, nothing is written. A cache left
// without entries removes the file.
Status update_translation_cache(const DataFileContext& context,
                                const std::function<bool(SentenceCache&)>& change);

struct SentenceCacheEntry {
  std::string key;  // a sentence_cache_key
  std::string translation;
};

// Reloads the cache under its lock, sets every entry (replacing an older translation under the
// same key) and saves when that changed something. An empty list touches nothing.
Status store_sentence_translations(const DataFileContext& context,
                                   std::span<const SentenceCacheEntry> entries);

// One sentence as a lookup saw it.
struct SentenceRef {
  std::string sid;
  std::string text;
  std::string language_code;
};

// Makes legacy adoptions last: repeats each sentence's lookup on the cache reloaded under its
// lock and saves when one of them adopted there. Repeating the lookup (rather than writing the
// copy made earlier) keeps a translation stored meanwhile under the current key, and never
// brings back an entry that a clear removed meanwhile. An empty list touches nothing.
Status store_adopted_sentence_translations(const DataFileContext& context,
                                           std::span<const SentenceRef> sentences);

// --- the command ----------------------------------------------------------------------------

// "get_cached_pdf_page_translations": the pages (in request order) whose every sentence is
// cached in the language; a page without sentences, or with one sentence not cached, is left
// out. The file is written only when a lookup adopted a legacy entry.
Result<std::vector<CachedPdfPageTranslations>> get_cached_pdf_page_translations(
    const DataFileContext& context, std::string_view language_code,
    std::span<const CachedPdfPageLookupInput> pages);

}  // namespace tessary
