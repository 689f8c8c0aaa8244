/*
 * Tests the page translation cache: how a page's text is hashed, how keys are built in the current
 * and legacy layouts, and the store's commands against a JSON file in a temporary folder. Before
 * each test the fixture writes eight sample entries, each a different neighbour of one document,
 * preset, model and language, so every command's test can show what it takes and what it leaves.
 * Commands receive a preset id and turn it into an identity through a resolver that the fixture
 * supplies. The resolver counts its calls and the faulty file system records its operations, so
 * tests can prove that a command stopped before reaching either.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/record.h"
#include "records/replies.h"
#include "stores/page_cache.h"
#include "stores/sentence_cache.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

using test_support::FaultyFileSystem;
using test_support::FsOperation;
using test_support::TempDir;
using test_support::write_file;

TEST(PageSourceHash, TrimsWhiteSpaceAtBothEndsOnly) {
  // Leading and trailing tab, ideographic space and newline are removed before hashing, so the
  // page hash equals the plain source hash of the trimmed text.
  EXPECT_EQ(page_source_hash(" \t\u3000Hello world.\n"), source_hash("Hello world."));
  // Inner spaces are kept as they are: a doubled space gives a different hash.
  EXPECT_NE(page_source_hash("Hello  world."), page_source_hash("Hello world."));
}

TEST(PageCacheKey, CarriesTheIdentityAndModelAndHasALegacyForm) {
  const PageCacheScope plain{.doc_id = "doc", .preset_identity = "p1", .model = "m", .language_code = "de"};
  // Current layout: doc, page, hash, identity, model, language, then the page-v1 tag.
  EXPECT_EQ(page_cache_key(plain, 7, "h"), "doc|7|h|p1|m|de|page-v1");
  // An identity with a reasoning level adds a part: eight in all.
  const PageCacheScope reasoning{.doc_id = "doc", .preset_identity = "p1|reasoning=high", .model = "m", .language_code = "de"};
  EXPECT_EQ(page_cache_key(reasoning, 7, "h"), "doc|7|h|p1|reasoning=high|m|de|page-v1");
  // The legacy layout has no identity or model: doc, page, hash, language, tag.
  EXPECT_EQ(legacy_page_cache_key("doc", 0, "h", "de"), "doc|0|h|de|page-v1");
}

// --- a file of entries, and the four commands -------------------------------------------------

CachedPageTranslation entry_of(uint32_t page, std::string text, std::string hash,
                               std::string identity, std::string model, std::string language,
                               std::string version = "page-v1") {
  // Every entry shares one cached_at, and the identity argument is stored as provider_id.
  return CachedPageTranslation{.page = page,
                               .translated_text = std::move(text),
                               .source_hash = std::move(hash),
                               .provider_id = std::move(identity),
                               .model = std::move(model),
                               .language = std::move(language),
                               .prompt_version = std::move(version),
                               .cached_at = Timestamp{1700000000, 0}};
}

const std::string kHash1 = page_source_hash("Page one.");
const std::string kHash2 = page_source_hash("Page two.");
// Stands for page 1's text before an edit, so the same page can hold entries under two hashes.
const std::string kOldHash = page_source_hash("Page one, before an edit.");

const PageCacheScope kP1{.doc_id = "doc", .preset_identity = "p1", .model = "m", .language_code = "de"};
// Its identity contains a '|', exactly as the resolver produces for preset "deep".
const PageCacheScope kDeep{.doc_id = "doc", .preset_identity = "deep|reasoning=high", .model = "r1", .language_code = "de"};

// Every kind of neighbour an entry of "doc", preset p1, model m, "de" can have.
json::StringMap<CachedPageTranslation> sample_entries() {
  // Eight entries: the target (p1, m, de, page 1), the same page under an older hash, another
  // preset, a legacy page 2 that any preset may use, another model, another language, another
  // document, and a stray legacy entry.
  return {
      {page_cache_key(kP1, 1, kHash1), entry_of(1, "Seite eins", kHash1, "p1", "m", "de")},
      {page_cache_key(kP1, 1, kOldHash), entry_of(1, "Seite eins, alt", kOldHash, "p1", "m", "de")},
      {page_cache_key(kDeep, 1, kHash1), entry_of(1, "Seite eins, tief", kHash1, "deep|reasoning=high", "r1", "de")},
      {legacy_page_cache_key("doc", 2, kHash2, "de"), entry_of(2, "Seite zwei", kHash2, "old", "old", "de")},
      {page_cache_key({.doc_id = "doc", .preset_identity = "p1", .model = "m2", .language_code = "de"}, 3, kHash1),
       entry_of(3, "anderes Modell", kHash1, "p1", "m2", "de")},
      {page_cache_key({.doc_id = "doc", .preset_identity = "p1", .model = "m", .language_code = "fr"}, 1, kHash1),
       entry_of(1, "Page un", kHash1, "p1", "m", "fr")},
      {page_cache_key({.doc_id = "doc2", .preset_identity = "p1", .model = "m", .language_code = "de"}, 1, kHash1),
       entry_of(1, "anderes Buch", kHash1, "p1", "m", "de")},
      // A legacy key whose page part is not its entry's page belongs to nothing.
      {legacy_page_cache_key("doc", 9, kHash2, "de"), entry_of(8, "verirrt", kHash2, "old", "old", "de")},
  };
}

class PageCacheFile : public ::testing::Test {
 protected:
  // Every test starts from the full sample file.
  void SetUp() override { write_cache(sample_entries()); }

  void write_cache(const json::StringMap<CachedPageTranslation>& entries) {
    std::filesystem::create_directories(folder_);
    // Written through test_support rather than files_, so setup adds no recorded calls, as the
    // blank-text test relies on.
    write_file(path(), serialize_page_translation_cache_pretty(PageTranslationCache{entries}));
  }
  std::filesystem::path path() const { return folder_ / "page_translation_cache.json"; }
  // Sorted key list; a failed load fails the test and gives an empty list.
  std::vector<std::string> stored_keys() {
    auto cache = load_page_translation_cache(context_);
    EXPECT_TRUE(cache) << cache.error();
    std::vector<std::string> keys;
    if (cache) {
      for (const auto& [key, entry] : cache->entries) keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
  }
  // Resolves "p1" and "deep"; any other id is unknown, as the settings would say.
  PresetIdentityResolver resolver() {
    return [this](std::string_view id) -> Result<std::string> {
      // Counted so a test can show that no preset was resolved.
      ++resolutions_;
      if (id == "p1") return std::string("p1");
      if (id == "deep") return std::string("deep|reasoning=high");
      // Commands hand this text back unchanged, as the unknown-preset tests expect.
      return make_error("Unknown preset: " + std::string(id));
    };
  }
  std::string get_reply(std::string_view preset, std::string_view model, uint32_t page,
                        std::string_view text) {
    // Language and document are fixed to "de" and "doc"; only preset, model, page and text vary.
    auto found = get_cached_page_translation(
        context_, resolver(),
        {.preset_id = preset, .model = model, .language_code = "de", .doc_id = "doc"}, page, text);
    // Prefixing errors lets one string comparison cover a hit, a miss (encoded as "null") and a
    // failure.
    if (!found) return "error: " + found.error();
    return encode_cached_page_translation_reply(std::move(found).value());
  }

  TempDir root_;
  std::filesystem::path folder_ = root_ / "com.qel.tessary";
  ConfigDirResolver resolver_{folder_};
  FaultyFileSystem files_;
  DataFileContext context_{resolver_, files_};
  // Number of resolver calls made across all commands in a test.
  int resolutions_ = 0;
};

TEST_F(PageCacheFile, LookupPrefersTheCurrentKeyAndFindsLegacyEntriesForAnyPreset) {
  auto cache = load_page_translation_cache(context_);
  ASSERT_TRUE(cache) << cache.error();
  // A legacy entry for page 1 is added in memory only, beside the current keys.
  cache->entries.emplace(legacy_page_cache_key("doc", 1, kHash1, "de"),
                         entry_of(1, "legacy", kHash1, "x", "x", "de"));
  // The current key wins over the legacy one for the same page and hash.
  EXPECT_EQ(lookup_page_translation(*cache, kP1, 1, kHash1)->translated_text, "Seite eins");
  EXPECT_EQ(lookup_page_translation(*cache, kDeep, 1, kHash1)->translated_text, "Seite eins, tief");
  const PageCacheScope other{.doc_id = "doc", .preset_identity = "p9", .model = "any", .language_code = "de"};
  // Preset p9 has no current entries, so page 1 falls back to the legacy key, which ignores preset
  // and model.
  EXPECT_EQ(lookup_page_translation(*cache, other, 1, kHash1)->translated_text, "legacy");
  EXPECT_EQ(lookup_page_translation(*cache, other, 2, kHash2)->translated_text, "Seite zwei");
  // The exact key still finds the stray legacy entry, whatever its fields say.
  EXPECT_EQ(lookup_page_translation(*cache, other, 9, kHash2)->translated_text, "verirrt");
  // Page 3 exists only under model m2's current key and has no legacy key, so the lookup misses.
  EXPECT_FALSE(lookup_page_translation(*cache, other, 3, kHash1));
}

TEST_F(PageCacheFile, GetAnswersTheCachedPageWithAOneAttemptTrace) {
  // Surrounding whitespace is trimmed before hashing, so this finds page 1. The trace names the
  // requested preset id, not the resolved identity.
  EXPECT_EQ(get_reply("p1", "m", 1, "  Page one.\n"),
            R"({"page":1,"translatedText":"Seite eins","isCached":true,"fallbackTrace":)"
            R"({"requestedPresetId":"p1","finalPresetId":"p1","usedFallback":false,)"
            R"("attemptedPresetIds":["p1"],"attemptCount":1}})");
  // "deep" resolves to "deep|reasoning=high", which with model r1 selects the deep entry, yet the
  // reply still shows "deep".
  EXPECT_EQ(get_reply("deep", "r1", 1, "Page one."),
            R"({"page":1,"translatedText":"Seite eins, tief","isCached":true,"fallbackTrace":)"
            R"({"requestedPresetId":"deep","finalPresetId":"deep","usedFallback":false,)"
            R"("attemptedPresetIds":["deep"],"attemptCount":1}})");
  // Edited text hashes differently, so no entry matches and the reply is null.
  EXPECT_EQ(get_reply("p1", "m", 1, "Page one, edited."), "null");
  // An unknown preset fails with the resolver's own message.
  EXPECT_EQ(get_reply("nobody", "m", 1, "Page one."), "error: Unknown preset: nobody");
}

TEST_F(PageCacheFile, GetWithBlankTextAnswersNullBeforeAnyPresetOrFile) {
  // Blank text, including a no-break space, is answered with null before the unknown preset could
  // fail.
  EXPECT_EQ(get_reply("nobody", "m", 1, " \u00A0\n"), "null");
  EXPECT_EQ(resolutions_, 0);
  EXPECT_TRUE(files_.calls().empty());
}

TEST_F(PageCacheFile, AnUnknownPresetFailsBeforeTheCacheIsRead) {
  std::filesystem::remove(path());
  // Reading "{}" would fail with a parse error, so getting the preset error proves that resolution
  // happens first.
  write_file(path(), "{}");  // unreadable, but never reached
  const PageCacheRequest unknown{.preset_id = "nobody", .model = "m", .language_code = "de", .doc_id = "doc"};
  EXPECT_EQ(list_cached_page_translations(context_, resolver(), unknown, {}).error(),
            "Unknown preset: nobody");
  EXPECT_EQ(clear_document_page_translations(context_, resolver(), unknown).error(),
            "Unknown preset: nobody");
  EXPECT_EQ(files_.count(FsOperation::ReadFile), 0u);
}

TEST_F(PageCacheFile, ListAnswersTheRequestedPagesWhoseTextIsStillCached) {
  // Pages 1 and 2 hit, and the repeated page 2 with padded text hashes the same. Page 3's text is
  // cached only under model m2, and page 4 is blank.
  const std::vector<PageCacheLookupInput> pages = {{2, "Page two."},  {1, "Page one."},
                                                   {2, " Page two. "}, {3, "Page one."},
                                                   {8, "Page two."},   {9, "Page two."},
                                                   {4, "   "}};
  auto listed = list_cached_page_translations(
      context_, resolver(), {.preset_id = "p1", .model = "m", .language_code = "de", .doc_id = "doc"},
      pages);
  // The answer is sorted and lists each page once. Neither 8 nor 9 appears: the stray entry's key
  // names page 9 while its entry records page 8, and exact-key lookup does find it, so listing
  // checks more than the key.
  ASSERT_TRUE(listed) << listed.error();
  // Page 3 is another model's; 8 and 9 are the stray legacy entry.
  EXPECT_EQ(*listed, (std::vector<uint32_t>{1, 2}));

  auto edited = list_cached_page_translations(
      context_, resolver(), {.preset_id = "p1", .model = "m", .language_code = "de", .doc_id = "doc"},
      std::vector<PageCacheLookupInput>{{1, "Page one, edited."}});
  ASSERT_TRUE(edited) << edited.error();
  // The hash of the request's text decides, so an edited page is not listed even though page 1 has
  // entries.
  EXPECT_TRUE(edited->empty());

  auto deep = load_page_translation_cache(context_);
  // Under deep, page 1 comes from deep's own current key and page 2 from the legacy entry; the
  // stray entry adds neither 8 nor 9.
  EXPECT_EQ(cached_page_numbers(*deep, kDeep), (std::vector<uint32_t>{1, 2}));
}

TEST_F(PageCacheFile, ClearingAPageTakesEveryHashOfItsPresetAndItsLegacyEntries) {
  // Clearing page 1 under p1, m, de removes both of its hashes, while deep's page 1 and the other
  // model, language and document entries stay.
  ASSERT_TRUE(clear_cached_page_translation(
                  context_, resolver(),
                  {.preset_id = "p1", .model = "m", .language_code = "de", .doc_id = "doc"}, 1)
                  .ok());
  json::StringMap<CachedPageTranslation> expected = sample_entries();
  expected.erase(page_cache_key(kP1, 1, kHash1));
  expected.erase(page_cache_key(kP1, 1, kOldHash));
  std::vector<std::string> keys;
  for (const auto& [key, entry] : expected) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(stored_keys(), keys);

  // Clearing page 2 under deep removes the legacy page-2 entry, since legacy entries serve every
  // preset.
  ASSERT_TRUE(clear_cached_page_translation(
                  context_, resolver(),
                  {.preset_id = "deep", .model = "r1", .language_code = "de", .doc_id = "doc"}, 2)
                  .ok());
  expected.erase(legacy_page_cache_key("doc", 2, kHash2, "de"));
  EXPECT_EQ(stored_keys().size(), expected.size());
}

TEST_F(PageCacheFile, ClearingADocumentKeepsOtherPresetsModelsLanguagesAndBooks) {
  ASSERT_TRUE(clear_document_page_translations(
                  context_, resolver(),
                  {.preset_id = "p1", .model = "m", .language_code = "de", .doc_id = "doc"})
                  .ok());
  // Survivors of the document clear: p1's two page-1 entries and the legacy page 2 are gone, and
  // the stray legacy key stays.
  std::vector<std::string> expected = {
      page_cache_key(kDeep, 1, kHash1),
      page_cache_key({.doc_id = "doc", .preset_identity = "p1", .model = "m2", .language_code = "de"}, 3, kHash1),
      page_cache_key({.doc_id = "doc", .preset_identity = "p1", .model = "m", .language_code = "fr"}, 1, kHash1),
      page_cache_key({.doc_id = "doc2", .preset_identity = "p1", .model = "m", .language_code = "de"}, 1, kHash1),
      legacy_page_cache_key("doc", 9, kHash2, "de")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(stored_keys(), expected);
}

TEST_F(PageCacheFile, AClearThatRemovesNothingKeepsTheFileAndTheLastEntryTakesTheFile) {
  const PageCacheRequest request{.preset_id = "p1", .model = "m", .language_code = "de", .doc_id = "doc"};
  const std::vector<std::string> before = stored_keys();
  // Page 77 has no entries, so nothing is written.
  ASSERT_TRUE(clear_cached_page_translation(context_, resolver(), request, 77).ok());
  EXPECT_EQ(files_.count(FsOperation::ReplaceFile), 0u);
  EXPECT_EQ(stored_keys(), before);

  // A file without entries goes, though nothing was removed from it.
  write_cache({});
  // A document clear deletes an empty file even though it removed nothing.
  ASSERT_TRUE(clear_document_page_translations(context_, resolver(), request).ok());
  EXPECT_FALSE(std::filesystem::exists(path()));

  write_cache({{page_cache_key(kP1, 1, kHash1), entry_of(1, "Seite eins", kHash1, "p1", "m", "de")}});
  // Removing the only entry deletes the file instead of saving an empty map.
  ASSERT_TRUE(clear_document_page_translations(context_, resolver(), request).ok());
  EXPECT_FALSE(std::filesystem::exists(path()));
}

TEST_F(PageCacheFile, StoreReplacesTheEntryUnderItsKey) {
  const std::string key = page_cache_key(kP1, 1, kHash1);
  // The key already exists, so the entry is replaced and the count stays at eight.
  ASSERT_TRUE(store_page_translation(context_, key, entry_of(1, "neu", kHash1, "p1", "m", "de")).ok());
  auto cache = load_page_translation_cache(context_);
  ASSERT_TRUE(cache) << cache.error();
  EXPECT_EQ(cache->entries.at(key).translated_text, "neu");
  EXPECT_EQ(cache->entries.size(), sample_entries().size());
}

}  // namespace
}  // namespace tessary
