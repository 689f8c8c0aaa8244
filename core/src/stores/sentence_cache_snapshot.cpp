/*
 * Loads the sentence cache together with the raw text it was parsed from. A later locked update
 * can then skip re-parsing when the file is unchanged. The update compares the current text with
 * the kept one: on a match it reuses the held map, otherwise it parses afresh.
 */
#include "stores/sentence_cache_snapshot.h"

#include <string_view>
#include <utility>

#include "records/caches.h"

namespace tessary {
namespace {

// A parse failure becomes the load's error.
Result<SentenceCache> read_sentence_cache(std::string_view text) {
  auto record = deserialize_cached_translations(text);
  if (!record) return std::move(record).take_error();
  return SentenceCache(std::move(record).value());
}

}  // namespace

Result<SentenceCacheSnapshot> load_translation_cache_snapshot(const DataFileContext& context) {
  // Stays empty when there is no file and the fallback map is used.
  std::optional<std::string> kept;
  auto cache = load_data_file(
      context, kSentenceCacheFile,
      [&](std::string_view text) {
        // Kept before parsing; on a parse failure the load fails anyway.
        kept.emplace(text);
        return read_sentence_cache(text);
      },
      [] { return SentenceCache(); }, kTranslationCacheWording);
  if (!cache) return std::move(cache).take_error();
  return SentenceCacheSnapshot{std::move(cache).value(), std::move(kept)};
}

Status update_translation_cache_from(const DataFileContext& context,
                                     SentenceCacheSnapshot snapshot,
                                     const std::function<bool(SentenceCache&)>& change) {
  // Called under the file's lock with the file's current text.
  auto reuse_or_read = [&](std::string_view text) -> Result<SentenceCache> {
    // The map is moved out, so it serves one update only. Without kept text, any file found now is
    // parsed.
    if (snapshot.text && text == *snapshot.text) return std::move(snapshot.cache);
    return read_sentence_cache(text);
  };
  // As in update_translation_cache: no write when `change` reports nothing, and the file is
  // removed when the map ends up empty.
  return update_or_remove_data_file(
      context, kSentenceCacheFile, reuse_or_read, [] { return SentenceCache(); },
      [](const SentenceCache& cache) {
        return serialize_cached_translations_pretty(cache.record());
      },
      [](const SentenceCache& cache) { return !cache.empty(); },
      [&](SentenceCache& cache) { return change(cache); }, kTranslationCacheWording);
}

}  // namespace tessary
