/*
 * Stores translated sentences in one JSON map, keyed by document, sentence id, text digest,
 * language and prompt version. Lookups try the current five-part key first. Failing that, they
 * adopt an older seven-part entry by copying it under the current key, using an index of
 * seven-part keys that is built lazily. Writers go through a locked load-modify-save that re-runs
 * their change on the file's current content. The page command looks up on an unlocked copy, then
 * saves any adoptions through that locked path.
 */
#include "stores/sentence_cache.h"

#include <openssl/evp.h>

#include <array>
#include <utility>

#include "stores/cache_keys.h"

namespace tessary {
namespace {

// Decides whether a save writes the file or removes it.
bool has_translations(const SentenceCache& cache) { return !cache.empty(); }

// A parse failure becomes the load's error.
Result<SentenceCache> read_sentence_cache(std::string_view text) {
  auto record = deserialize_cached_translations(text);
  if (!record) return std::move(record).take_error();
  return SentenceCache(std::move(record).value());
}

std::string write_sentence_cache(const SentenceCache& cache) {
  return serialize_cached_translations_pretty(cache.record());
}

SentenceCache empty_sentence_cache() { return SentenceCache(); }

// "{doc}|{sid}|{hash}|{lang}": the parts of a seven-part key that a lookup compares.
std::string legacy_index_key(std::string_view document, std::string_view sid,
                             std::string_view hash, std::string_view language_code) {
  // Takes parts 0, 1, 2 and 5 of a seven-part key, leaving out the two middle parts that lookups
  // ignore.
  return join_key_parts({document, sid, hash, language_code});
}

}  // namespace

// Each digest byte becomes two hex digits, high nibble first; byte 0x3F gives "3f".
std::string source_hash(std::string_view text) {
  // Fetched once: an implicit fetch inside every digest costs more than hashing a sentence.
  static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest.data(), &length, sha256, nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex(static_cast<size_t>(length) * 2, '0');
  for (unsigned int i = 0; i < length; ++i) {
    hex[2 * i] = kHex[digest[i] >> 4];
    hex[2 * i + 1] = kHex[digest[i] & 0x0F];
  }
  return hex;
}

// "abc:p3:ff" gives "abc" and "epub:7" gives "epub"; with no ":", find returns npos and substr
// keeps the whole id.
std::string_view sentence_document_part(std::string_view sid) {
  return sid.substr(0, sid.find(':'));
}

// Same key as lookup_sentence_translation builds, so stored entries are found by later lookups.
std::string sentence_cache_key(std::string_view sid, std::string_view text,
                               std::string_view language_code) {
  return join_key_parts({sentence_document_part(sid), sid, source_hash(text), language_code,
                         kSentencePromptVersion});
}

std::string legacy_sentence_cache_key(std::string_view sid, std::string_view text,
                                      std::string_view part4, std::string_view part5,
                                      std::string_view language_code) {
  return join_key_parts({sentence_document_part(sid), sid, source_hash(text), part4, part5,
                         language_code, kSentencePromptVersion});
}

// --- SentenceCache ----------------------------------------------------------------------------

const std::string* SentenceCache::find(const std::string& key) const {
  auto it = record_.entries.find(key);
  return it == record_.entries.end() ? nullptr : &it->second;
}

// The comparison relies on try_emplace leaving `translation` unmoved when the key is already
// taken. Returning false for an equal value lets writers skip the save.
bool SentenceCache::set(std::string key, std::string translation) {
  // Writers store current keys only; a seven-part key set by hand still keeps the index true.
  if (legacy_index_ && key_part_count(key) == 7) legacy_index_.reset();
  auto [it, inserted] = record_.entries.try_emplace(std::move(key), std::move(translation));
  if (inserted) return true;
  if (it->second == translation) return false;
  it->second = std::move(translation);
  return true;
}

// Never replaces an existing translation; a five-part key leaves the index as it is.
bool SentenceCache::add(std::string key, std::string translation) {
  if (legacy_index_ && key_part_count(key) == 7) legacy_index_.reset();
  return record_.entries.try_emplace(std::move(key), std::move(translation)).second;
}

// Any removal drops the index, since a removed key may be the one an index slot names.
size_t SentenceCache::erase_if(const std::function<bool(const std::string& key)>& remove) {
  const size_t removed =
      std::erase_if(record_.entries, [&](const auto& entry) { return remove(entry.first); });
  if (removed > 0) legacy_index_.reset();
  return removed;
}

// Keys that do not split into exactly seven parts, or end in another version, are skipped. Keeping
// the smaller key on a tie makes the choice independent of map iteration order.
void SentenceCache::build_legacy_index() const {
  legacy_index_.emplace();
  for (const auto& [key, value] : record_.entries) {
    std::array<std::string_view, 7> parts;
    if (!split_key_exactly(key, parts) || parts[6] != kSentencePromptVersion) continue;
    // Parts 4 and 5 may hold anything; the first whole key in byte order wins.
    auto [slot, inserted] =
        legacy_index_->try_emplace(legacy_index_key(parts[0], parts[1], parts[2], parts[5]), key);
    if (!inserted && key < slot->second) slot->second = key;
  }
}

const std::string* SentenceCache::legacy_candidate(std::string_view sid, std::string_view hash,
                                                   std::string_view language_code) const {
  // Built on first use and kept until an edit resets it.
  if (!legacy_index_) build_legacy_index();
  // With no seven-part entries, no key string is built at all.
  if (legacy_index_->empty()) return nullptr;
  auto slot =
      legacy_index_->find(legacy_index_key(sentence_document_part(sid), sid, hash, language_code));
  if (slot == legacy_index_->end()) return nullptr;
  // The value is looked up again in the entries; the pointer stays valid only until the map next
  // changes.
  return find(slot->second);
}

// --- the file ---------------------------------------------------------------------------------

Result<SentenceCache> load_translation_cache(const DataFileContext& context) {
  // Wording sets the text of load failures.
  return load_data_file(context, kSentenceCacheFile, read_sentence_cache, empty_sentence_cache,
                        kTranslationCacheWording);
}

Status save_translation_cache(const DataFileContext& context, const SentenceCache& cache) {
  return save_data_file(context, kSentenceCacheFile, cache, write_sentence_cache,
                        kTranslationCacheWording);
}

Status store_translation_cache(const DataFileContext& context, const SentenceCache& cache) {
  // When the map has no entries, the file is removed instead of written.
  return save_or_remove_data_file(context, kSentenceCacheFile, cache, has_translations(cache),
                                  write_sentence_cache, kTranslationCacheWording);
}

std::optional<SentenceLookup> lookup_sentence_translation(SentenceCache& cache,
                                                          std::string_view sid,
                                                          std::string_view text,
                                                          std::string_view language_code) {
  // Hashed once and reused for both the current key and the legacy search.
  const std::string hash = source_hash(text);
  std::string key = join_key_parts(
      {sentence_document_part(sid), sid, hash, language_code, kSentencePromptVersion});
  // A current-key hit changes nothing, so adopted is false.
  if (const std::string* current = cache.find(key)) return SentenceLookup{*current, false};
  const std::string* legacy = cache.legacy_candidate(sid, hash, language_code);
  if (legacy == nullptr) return std::nullopt;
  // The legacy entry stays; the copy under the current key is what later lookups find.
  std::string translation = *legacy;
  // A five-part key, so the index stays valid.
  cache.add(std::move(key), translation);
  return SentenceLookup{std::move(translation), true};
}

// --- writers ----------------------------------------------------------------------------------

Status update_translation_cache(const DataFileContext& context,
                                const std::function<bool(SentenceCache&)>& change) {
  // A change returning false writes nothing; a cache left empty removes the file.
  return update_or_remove_data_file(context, kSentenceCacheFile, read_sentence_cache,
                                    empty_sentence_cache, write_sentence_cache, has_translations,
                                    [&](SentenceCache& cache) { return change(cache); },
                                    kTranslationCacheWording);
}

Status store_sentence_translations(const DataFileContext& context,
                                   std::span<const SentenceCacheEntry> entries) {
  // Returns before taking the lock or reading the file.
  if (entries.empty()) return Status::success();
  return update_translation_cache(context, [&](SentenceCache& cache) {
    bool changed = false;
    for (const SentenceCacheEntry& entry : entries) {
      // set is placed first so it runs for every entry; with `changed ||` first, it would stop
      // after the first change.
      changed = cache.set(entry.key, entry.translation) || changed;
    }
    return changed;
  });
}

Status store_adopted_sentence_translations(const DataFileContext& context,
                                           std::span<const SentenceRef> sentences) {
  if (sentences.empty()) return Status::success();
  return update_translation_cache(context, [&](SentenceCache& cache) {
    bool adopted = false;
    for (const SentenceRef& sentence : sentences) {
      auto hit = lookup_sentence_translation(cache, sentence.sid, sentence.text,
                                             sentence.language_code);
      // The lookup is placed before `||` so it runs for every sentence.
      adopted = (hit && hit->adopted) || adopted;
    }
    return adopted;
  });
}

// --- the command ------------------------------------------------------------------------------

Result<std::vector<CachedPdfPageTranslations>> get_cached_pdf_page_translations(
    const DataFileContext& context, std::string_view language_code,
    std::span<const CachedPdfPageLookupInput> pages) {
  // Unlocked copy; adoptions made in it are never saved directly.
  auto cache = load_translation_cache(context);
  if (!cache) return std::move(cache).take_error();

  std::vector<CachedPdfPageTranslations> answer;
  std::vector<SentenceRef> adoptions;
  for (const CachedPdfPageLookupInput& page : pages) {
    // Pages without sentences are never part of the answer.
    if (page.paragraphs.empty()) continue;
    CachedPdfPageTranslations found{.page = page.page, .translations = {}};
    found.translations.reserve(page.paragraphs.size());
    bool complete = true;
    for (const TranslateSentence& paragraph : page.paragraphs) {
      // Adoptions land in this copy, so a later page with the same sentence hits the current key.
      auto hit = lookup_sentence_translation(*cache, paragraph.sid, paragraph.text, language_code);
      // The first sentence not cached abandons the page: the rest are not looked up.
      if (!hit) {
        complete = false;
        break;
      }
      if (hit->adopted) {
        // Recorded as soon as adopted, so an abandoned page still has its adoptions saved.
        adoptions.push_back(SentenceRef{paragraph.sid, paragraph.text, std::string(language_code)});
      }
      found.translations.push_back(
          SentenceTranslation{.sid = paragraph.sid, .translation = std::move(hit->translation)});
    }
    // An incomplete page is left out entirely, not returned in part.
    if (complete) answer.push_back(std::move(found));
  }

  // Runs even when no page was complete; an empty list writes nothing, and a failed write fails
  // the whole reply.
  if (Status kept = store_adopted_sentence_translations(context, adoptions); !kept) {
    return std::move(kept).take_error();
  }
  return answer;
}

}  // namespace tessary
