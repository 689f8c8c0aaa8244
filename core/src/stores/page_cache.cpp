/*
 * Manages the page translation cache. Current keys have seven parts: document, page, source hash,
 * preset identity, model, language and prompt version. An older five-part form without preset and
 * model is still honoured by lookups, listings and clears. Each command resolves the request's
 * preset id to an identity through the caller's resolver and builds a PageCacheScope from it.
 * Commands then load the cache, or change it through update_page_translation_cache, which reads
 * the file, applies the change and writes the file, or removes it when no entry is left. Hashes
 * are taken of trimmed display text, and a hit is answered with a one-attempt fallback trace.
 */
#include "stores/page_cache.h"

#include <algorithm>
#include <utility>

#include "common/text.h"
#include "stores/cache_keys.h"
#include "stores/sentence_cache.h"

namespace tessary {
namespace {

PageTranslationCache no_pages() { return {}; }

bool has_pages(const PageTranslationCache& cache) { return !cache.entries.empty(); }

// The trace of a page answered from the cache: one attempt, with the preset asked for.
FallbackTrace cached_page_trace(std::string_view preset_id) {
  // used_fallback is false with a single attempt: a cached answer is reported as if the requested
  // preset had answered directly.
  return FallbackTrace{.requested_preset_id = std::string(preset_id),
                       .final_preset_id = std::string(preset_id),
                       .used_fallback = false,
                       .attempted_preset_ids = {std::string(preset_id)},
                       .attempt_count = 1,
                       .last_error = std::nullopt};
}

Status clear_page_entries(const DataFileContext& context, const PresetIdentityResolver& resolve,
                          const PageCacheRequest& request, std::optional<uint32_t> page) {
  // The preset is resolved before the file is touched, so a resolver failure leaves the cache
  // unchanged.
  auto identity = resolve(request.preset_id);
  if (!identity) return std::move(identity).take_error();
  const PageCacheScope scope{.doc_id = request.doc_id,
                             .preset_identity = *identity,
                             .model = request.model,
                             .language_code = request.language_code};
  // The file goes when no entry is left, even when nothing matched; a file whose entries all
  // stay is left as it is, since rewriting it would give the same content.
  return update_page_translation_cache(context, [&](PageTranslationCache& cache) {
    // Every source hash of the page goes: the display text may have changed since.
    const size_t removed = std::erase_if(cache.entries, [&](const auto& item) {
      const auto& [key, entry] = item;
      // With no page given, every entry of the document within the scope goes; entries under both
      // key forms count.
      return (!page || entry.page == *page) && page_cache_entry_belongs(key, entry, scope);
    });
    // Example: three entries with one matching leaves two, which are written back; a single
    // matching entry empties the map, so the file is removed.
    return removed > 0 || cache.entries.empty();
  });
}

}  // namespace

std::string page_source_hash(std::string_view display_text) {
  // Trimming first makes "  text\n" and "text" share a hash, matching the trim the commands apply
  // before they hash.
  return source_hash(trim(display_text));
}

std::string page_cache_key(const PageCacheScope& scope, uint32_t page,
                           std::string_view source_hash) {
  // A change in preset identity, model, language or prompt version gives another key, so each
  // combination is cached apart.
  return join_key_parts({scope.doc_id, page_number_text(page), source_hash,
                         scope.preset_identity, scope.model, scope.language_code,
                         scope.prompt_version});
}

std::string legacy_page_cache_key(std::string_view doc_id, uint32_t page,
                                  std::string_view source_hash, std::string_view language_code,
                                  std::string_view prompt_version) {
  // The older form carries no preset or model, so one entry under it answers whatever preset or
  // model the scope holds.
  return join_key_parts(
      {doc_id, page_number_text(page), source_hash, language_code, prompt_version});
}

Result<PageTranslationCache> load_page_translation_cache(const DataFileContext& context) {
  return load_data_file(context, kPageCacheFile, deserialize_page_translation_cache, no_pages,
                        kTranslationCacheWording);
}

Status save_page_translation_cache(const DataFileContext& context,
                                   const PageTranslationCache& cache) {
  // save_data_file writes even an empty map, unlike store_page_translation_cache below, which
  // removes the file in that case.
  return save_data_file(context, kPageCacheFile, cache, serialize_page_translation_cache_pretty,
                        kTranslationCacheWording);
}

Status store_page_translation_cache(const DataFileContext& context,
                                    const PageTranslationCache& cache) {
  return save_or_remove_data_file(context, kPageCacheFile, cache, has_pages(cache),
                                  serialize_page_translation_cache_pretty,
                                  kTranslationCacheWording);
}

std::optional<CachedPageTranslation> lookup_page_translation(const PageTranslationCache& cache,
                                                             const PageCacheScope& scope,
                                                             uint32_t page,
                                                             std::string_view source_hash) {
  // The current key is tried first, so when both forms exist the current entry wins over the
  // legacy one.
  auto found = cache.entries.find(page_cache_key(scope, page, source_hash));
  if (found == cache.entries.end()) {
    found = cache.entries.find(legacy_page_cache_key(scope.doc_id, page, source_hash,
                                                     scope.language_code, scope.prompt_version));
  }
  if (found == cache.entries.end()) return std::nullopt;
  // Returns a copy, so the caller may move out of it without changing the loaded cache.
  return clone_cached_page_translation(found->second);
}

bool matches_page_cache_entry(std::string_view key, const CachedPageTranslation& entry,
                              const PageCacheScope& scope) {
  // The key must begin with the doc id followed by the separator, so document "ab" does not claim
  // the keys of "abc". Page and hash are not checked, so every page and text version of the
  // document matches.
  return key.size() > scope.doc_id.size() && key.starts_with(scope.doc_id) &&
         key[scope.doc_id.size()] == kKeyPartSeparator &&
         entry.provider_id == scope.preset_identity && entry.model == scope.model &&
         entry.language == scope.language_code && entry.prompt_version == scope.prompt_version;
}

bool matches_legacy_page_cache_entry(std::string_view key, const CachedPageTranslation& entry,
                                     std::string_view doc_id, std::string_view language_code,
                                     std::string_view prompt_version) {
  // The field checks first: they turn most entries away without building a key.
  return entry.language == language_code && entry.prompt_version == prompt_version &&
         key == legacy_page_cache_key(doc_id, entry.page, entry.source_hash, language_code,
                                      prompt_version);
}

bool page_cache_entry_belongs(std::string_view key, const CachedPageTranslation& entry,
                              const PageCacheScope& scope) {
  return matches_page_cache_entry(key, entry, scope) ||
         matches_legacy_page_cache_entry(key, entry, scope.doc_id, scope.language_code,
                                         scope.prompt_version);
}

std::vector<uint32_t> cached_page_numbers(const PageTranslationCache& cache,
                                          const PageCacheScope& scope) {
  std::vector<uint32_t> pages;
  for (const auto& [key, entry] : cache.entries) {
    if (page_cache_entry_belongs(key, entry, scope)) pages.push_back(entry.page);
  }
  // One page can hold entries for several source hashes, so the numbers are sorted and duplicates
  // removed. The sorted order is also what binary_search in the listing needs.
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  return pages;
}

Status update_page_translation_cache(const DataFileContext& context,
                                     const std::function<bool(PageTranslationCache&)>& change) {
  return update_or_remove_data_file(
      context, kPageCacheFile, deserialize_page_translation_cache, no_pages,
      serialize_page_translation_cache_pretty, has_pages,
      [&](PageTranslationCache& cache) { return change(cache); }, kTranslationCacheWording);
}

Status store_page_translation(const DataFileContext& context, std::string key,
                              CachedPageTranslation entry) {
  return update_page_translation_cache(context, [&](PageTranslationCache& cache) {
    // Overwrites any entry under the same key. Returning true always writes the file, which cannot
    // be empty right after an insert.
    cache.entries.insert_or_assign(std::move(key), std::move(entry));
    return true;
  });
}

// --- the commands ---------------------------------------------------------------------------

Result<std::optional<PageTranslationResult>> get_cached_page_translation(
    const DataFileContext& context, const PresetIdentityResolver& resolve,
    const PageCacheRequest& request, uint32_t page, std::string_view display_text) {
  const std::string_view text = trim(display_text);
  // Text that is empty after trimming is a miss, answered before resolving the preset or reading
  // the file.
  if (text.empty()) return std::optional<PageTranslationResult>();
  auto identity = resolve(request.preset_id);
  if (!identity) return std::move(identity).take_error();
  const std::string hash = source_hash(text);
  auto cache = load_page_translation_cache(context);
  if (!cache) return std::move(cache).take_error();

  const PageCacheScope scope{.doc_id = request.doc_id,
                             .preset_identity = *identity,
                             .model = request.model,
                             .language_code = request.language_code};
  auto entry = lookup_page_translation(*cache, scope, page, hash);
  if (!entry) return std::optional<PageTranslationResult>();
  // The trace names the preset id as requested, not the resolved identity used in the key.
  return std::optional<PageTranslationResult>(
      PageTranslationResult{.page = page,
                            .translated_text = std::move(entry->translated_text),
                            .is_cached = true,
                            .fallback_trace = cached_page_trace(request.preset_id)});
}

Result<std::vector<uint32_t>> list_cached_page_translations(
    const DataFileContext& context, const PresetIdentityResolver& resolve,
    const PageCacheRequest& request, std::span<const PageCacheLookupInput> pages) {
  auto identity = resolve(request.preset_id);
  if (!identity) return std::move(identity).take_error();
  auto cache = load_page_translation_cache(context);
  if (!cache) return std::move(cache).take_error();

  const PageCacheScope scope{.doc_id = request.doc_id,
                             .preset_identity = *identity,
                             .model = request.model,
                             .language_code = request.language_code};
  // Pages with no entry in scope are skipped before any hashing; only the remaining ones are
  // hashed and looked up.
  const std::vector<uint32_t> candidates = cached_page_numbers(*cache, scope);
  std::vector<uint32_t> listed;
  for (const PageCacheLookupInput& input : pages) {
    const std::string_view text = trim(input.display_text);
    if (text.empty() || !std::binary_search(candidates.begin(), candidates.end(), input.page)) {
      continue;
    }
    // A page whose text changed since it was cached has another hash and is left out.
    if (lookup_page_translation(*cache, scope, input.page, source_hash(text))) {
      listed.push_back(input.page);
    }
  }
  // Inputs may repeat or come in any order. Example: hits for pages 5, 2 and 5 give [2, 5].
  std::sort(listed.begin(), listed.end());
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
  return listed;
}

Status clear_cached_page_translation(const DataFileContext& context,
                                     const PresetIdentityResolver& resolve,
                                     const PageCacheRequest& request, uint32_t page) {
  return clear_page_entries(context, resolve, request, page);
}

Status clear_document_page_translations(const DataFileContext& context,
                                        const PresetIdentityResolver& resolve,
                                        const PageCacheRequest& request) {
  // With no page, clear_page_entries drops every page of the document within the scope.
  return clear_page_entries(context, resolve, request, std::nullopt);
}

}  // namespace tessary
