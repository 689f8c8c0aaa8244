// The page translation cache, "page_translation_cache.json": whole-page translations, each bound
// to the preset that made it (through the preset's cache identity), the model and the language.
//
// The current key is "{docId}|{page}|{sourceHash}|{identity}|{model}|{lang}|page-v1"; an
// identity with a reasoning level ("{id}|reasoning=high") carries a "|" of its own, so such a
// key has eight parts, and nothing here counts the parts of a page key. The older key
// "{docId}|{page}|{sourceHash}|{lang}|page-v1" has no preset and no model: such entries are
// still found, listed and cleared for every preset and model of their language, and never
// written any more.
//
// Readers load the file and work on their copy; every writer goes through the file's locked
// load-modify-save. The engine stores a fresh page with store_page_translation, which reloads
// the cache under the lock after the model has answered: storing into the map loaded before a
// request that may take a minute and a half would drop everything saved meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/data_file.h"
#include "records/arguments.h"
#include "records/caches.h"
#include "records/replies.h"
#include "stores/sentence_cache.h"  // source_hash: page keys carry the same digest

namespace tessary {

inline constexpr std::string_view kPageCacheFile = "page_translation_cache.json";
// The prompt version of every entry made now; lookups match only this value.
inline constexpr std::string_view kPagePromptVersion = "page-v1";

// The source hash of a page: that of its display text with white space removed at both ends.
std::string page_source_hash(std::string_view display_text);

// Whose translations: one document, translated by one preset (its cache identity) and model
// into one language, under one prompt version. The texts are borrowed for the call.
struct PageCacheScope {
  std::string_view doc_id;
  std::string_view preset_identity;
  std::string_view model;
  std::string_view language_code;
  std::string_view prompt_version = kPagePromptVersion;
};

std::string page_cache_key(const PageCacheScope& scope, uint32_t page,
                           std::string_view source_hash);
std::string legacy_page_cache_key(std::string_view doc_id, uint32_t page,
                                  std::string_view source_hash, std::string_view language_code,
                                  std::string_view prompt_version = kPagePromptVersion);

[[nodiscard]] Result<PageTranslationCache> load_page_translation_cache(
    const DataFileContext& context);
// Writes the whole map, an empty one too. Writers use the locked operations below instead, so
// that a map loaded before a model request never replaces what was saved meanwhile.
Status save_page_translation_cache(const DataFileContext& context,
                                   const PageTranslationCache& cache);
// As save, except that a map without entries removes the file instead.
Status store_page_translation_cache(const DataFileContext& context,
                                    const PageTranslationCache& cache);

// A copy of the entry under the current key, else of the one under the legacy key; the
// entries' fields are not examined. Never changes the map or the file.
std::optional<CachedPageTranslation> lookup_page_translation(const PageTranslationCache& cache,
                                                             const PageCacheScope& scope,
                                                             uint32_t page,
                                                             std::string_view source_hash);

// Whether an entry belongs to the scope in its current form: the key begins with the document
// id and "|", and the entry's identity, model, language and prompt version are the scope's.
bool matches_page_cache_entry(std::string_view key, const CachedPageTranslation& entry,
                              const PageCacheScope& scope);
// Whether an entry belongs to the document and language in the legacy form: its key is the
// legacy key of its own page and source hash, and its language and prompt version match.
bool matches_legacy_page_cache_entry(std::string_view key, const CachedPageTranslation& entry,
                                     std::string_view doc_id, std::string_view language_code,
                                     std::string_view prompt_version = kPagePromptVersion);
// Either of the two.
bool page_cache_entry_belongs(std::string_view key, const CachedPageTranslation& entry,
                              const PageCacheScope& scope);

// The page numbers of every entry that belongs to the scope, ascending, each once.
std::vector<uint32_t> cached_page_numbers(const PageTranslationCache& cache,
                                          const PageCacheScope& scope);

// --- writers: each holds the file's lock from its load to its save --------------------------

// One load-modify-save under the file's lock. `change` edits the freshly loaded cache and
// returns whether it changed anything; when it did not, nothing is written. A cache left
// without entries removes the file.
Status update_page_translation_cache(const DataFileContext& context,
                                     const std::function<bool(PageTranslationCache&)>& change);

// Reloads the cache under its lock, sets the entry under the key (replacing one stored there)
// and saves.
Status store_page_translation(const DataFileContext& context, std::string key,
                              CachedPageTranslation entry);

// --- the commands ---------------------------------------------------------------------------

// The cache identity of the preset with this id, or the settings' failure ("Unknown preset:
// {}"): resolve_preset_cache_identity of the settings store, passed in by the command layer.
using PresetIdentityResolver = std::function<Result<std::string>(std::string_view preset_id)>;

// What the four page-cache commands receive besides the document and its pages.
struct PageCacheRequest {
  std::string_view preset_id;
  std::string_view model;
  std::string_view language_code;
  std::string_view doc_id;
};

// "get_cached_page_translation": the cached translation of the page, or nothing (null). A
// display text that is blank answers nothing before any preset, file or hash is consulted.
Result<std::optional<PageTranslationResult>> get_cached_page_translation(
    const DataFileContext& context, const PresetIdentityResolver& resolve,
    const PageCacheRequest& request, uint32_t page, std::string_view display_text);

// "list_cached_page_translations": the requested pages whose current display text is cached
// for the preset, model and language, ascending, each once.
Result<std::vector<uint32_t>> list_cached_page_translations(
    const DataFileContext& context, const PresetIdentityResolver& resolve,
    const PageCacheRequest& request, std::span<const PageCacheLookupInput> pages);

// "clear_cached_page_translation": removes the page's entries of the preset, model and
// language (both forms, every source hash). "clear_document_page_translations": the same for
// every page of the document. The file is written only when something was removed.
Status clear_cached_page_translation(const DataFileContext& context,
                                     const PresetIdentityResolver& resolve,
                                     const PageCacheRequest& request, uint32_t page);
Status clear_document_page_translations(const DataFileContext& context,
                                        const PresetIdentityResolver& resolve,
                                        const PageCacheRequest& request);

}  // namespace tessary
