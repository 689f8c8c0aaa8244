/*
 * Tests the sentence translation cache in two layers. The pure-function layer covers source_hash
 * as a SHA-256 hex digest, the five-part current key whose document part comes from the sentence
 * id, and the seven-part legacy key. It also covers lookups that fall back to a legacy entry and
 * adopt it by copying it under the current key. The file layer uses a temporary folder and a
 * fault-injecting file system to check the PDF page command, which answers only fully cached pages
 * and writes only when a lookup adopted. It also checks when the store and save commands write,
 * keep or remove the file, and the wording of read and save errors.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/record.h"
#include "records/replies.h"
#include "stores/sentence_cache.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

using test_support::FaultyFileSystem;
using test_support::FsFault;
using test_support::FsOperation;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// SHA-256 of the empty text, in lower-case hex, as source_hash must return it.
constexpr std::string_view kEmptyDigest =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
// SHA-256 of "abc" in the same form; the key tests expect it inside their keys.
constexpr std::string_view kAbcDigest =
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// --- digests and keys -------------------------------------------------------------------------

struct HashCase {
  std::string_view text;
  std::string_view digest;
};

class SourceHash : public ::testing::TestWithParam<HashCase> {};

TEST_P(SourceHash, IsTheLowerCaseSha256OfTheTextAsGiven) {
  // The text is printed on failure so that a case with trailing spaces can be told apart.
  EXPECT_EQ(source_hash(GetParam().text), GetParam().digest) << "text: '" << GetParam().text << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Digests, SourceHash,
    ::testing::Values(HashCase{"", kEmptyDigest}, HashCase{"abc", kAbcDigest},
                      // A trailing space is part of the text: nothing is trimmed.
                      HashCase{"abc ", "5488613c42b0d34d60f7aa9e94be317a3ee102a2bbd91ccc73cc79fbc2269955"}));

// A sentence id and language, together with the key expected when the text is "abc".
struct KeyCase {
  std::string_view sid;
  std::string_view language;
  std::string expected;  // with the digest of "abc"
};

class SentenceKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SentenceKey, HasFiveParts) {
  // The text passed in is hashed, so "abc" appears in the key as kAbcDigest.
  EXPECT_EQ(sentence_cache_key(GetParam().sid, "abc", GetParam().language), GetParam().expected);
}

// The document part is the sentence id up to its first ':'.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SentenceKey,
    ::testing::Values(
        KeyCase{"0123456789ab:p12:9f3c", "de",
                "0123456789ab|0123456789ab:p12:9f3c|" + std::string(kAbcDigest) + "|de|sentence-v1"},
        // No ":": the sentence id is its own document part.
        KeyCase{"loose", "de", "loose|loose|" + std::string(kAbcDigest) + "|de|sentence-v1"},
        // EPUB paragraphs of every book share the document part "epub".
        KeyCase{"epub:7", "zh-CN", "epub|epub:7|" + std::string(kAbcDigest) + "|zh-CN|sentence-v1"}));

TEST(SentenceKey, LegacyFormHasSevenParts) {
  // The legacy form keeps two extra parts between the hash and the language, here "x" and "y".
  EXPECT_EQ(legacy_sentence_cache_key("d:p1:x", "abc", "x", "y", "de"),
            "d|d:p1:x|" + std::string(kAbcDigest) + "|x|y|de|sentence-v1");
}

// --- lookups and legacy adoption --------------------------------------------------------------

std::string legacy(std::string_view part4, std::string_view part5, std::string_view language = "de",
                   std::string_view version = "sentence-v1") {
  // A legacy key for sentence "d:p1:s" and text "abc" with chosen middle parts. The language and
  // tag can be changed to build keys that are not candidates.
  return "d|d:p1:s|" + std::string(kAbcDigest) + "|" + std::string(part4) + "|" +
         std::string(part5) + "|" + std::string(language) + "|" + std::string(version);
}

struct LookupCase {
  // Also serves as the test's name suffix.
  std::string name;
  json::StringMap<std::string> entries;
  std::optional<std::string> translation;  // of a lookup of "d:p1:s", "abc", "de"
  // Whether the hit came from a legacy entry copied under the current key.
  bool adopted = false;
};

class SentenceLookupCases : public ::testing::TestWithParam<LookupCase> {};

TEST_P(SentenceLookupCases, FindsTheCurrentKeyElseAdoptsTheFirstLegacyKey) {
  const LookupCase& c = GetParam();
  // Built from the case's entries; the lookup may add to it.
  SentenceCache cache(CachedTranslations{c.entries});
  auto hit = lookup_sentence_translation(cache, "d:p1:s", "abc", "de");
  ASSERT_EQ(hit.has_value(), c.translation.has_value());
  // A miss adds no entry.
  if (!hit) {
    EXPECT_EQ(cache.size(), c.entries.size()) << "a miss changes nothing";
    return;
  }
  EXPECT_EQ(hit->translation, *c.translation);
  EXPECT_EQ(hit->adopted, c.adopted);
  if (c.adopted) {
    // The copy is under the current key, the legacy entries stay, and it is found as current.
    EXPECT_EQ(cache.size(), c.entries.size() + 1);
    EXPECT_EQ(*cache.find(sentence_cache_key("d:p1:s", "abc", "de")), *c.translation);
    // A second lookup hits the copy under the current key, so it reports no adoption.
    auto again = lookup_sentence_translation(cache, "d:p1:s", "abc", "de");
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->adopted);
  }
}

// Candidates are seven-part keys with the same document, sentence id, hash, language and tag. When
// several match, the least whole key in byte order wins. Language case counts, and a current key
// with another tag is not a hit.
INSTANTIATE_TEST_SUITE_P(
    Cases, SentenceLookupCases,
    ::testing::Values(
        LookupCase{"Current", {{sentence_cache_key("d:p1:s", "abc", "de"), "Hallo"}, {legacy("x", "y"), "alt"}}, "Hallo", false},
        LookupCase{"LegacyOnly", {{legacy("x", "y"), "Hallo"}}, "Hallo", true},
        LookupCase{"LegacyWithEmptyMiddleParts", {{legacy("", ""), "leer"}}, "leer", true},
        // Whole keys in byte order: "x" (0x78) sorts before "|" (0x7C), so "a|x|" beats "a||".
        LookupCase{"WinnerByWholeKeyByteOrder", {{legacy("a", ""), "second"}, {legacy("a", "x"), "first"}}, "first", true},
        LookupCase{"UpperCaseSortsFirst", {{legacy("b", "y"), "lower"}, {legacy("B", "y"), "upper"}}, "upper", true},
        LookupCase{"OtherLanguageIsNoCandidate", {{legacy("x", "y", "fr"), "Bonjour"}}, std::nullopt},
        LookupCase{"LanguageCaseCounts", {{legacy("x", "y", "DE"), "Hallo"}}, std::nullopt},
        LookupCase{"OtherVersionIsNoCandidate", {{legacy("x", "y", "de", "sentence-v0"), "alt"}}, std::nullopt},
        LookupCase{"EightPartsIsNoCandidate", {{legacy("x", "y|z"), "alt"}}, std::nullopt},
        LookupCase{"CurrentKeyOfAnotherVersionIsNotFound",
                   {{"d|d:p1:s|" + std::string(kAbcDigest) + "|de|sentence-v2", "neu"}}, std::nullopt},
        LookupCase{"OtherTextIsNoCandidate",
                   {{"d|d:p1:s|" + std::string(kEmptyDigest) + "|x|y|de|sentence-v1", "leer"}}, std::nullopt}),
    [](const auto& info) { return info.param.name; });

// The lookup index follows the cache's contents: an entry set after the first lookup is found, and
// erasing everything makes later lookups miss.
TEST(SentenceCacheIndex, SeesEditsMadeAfterItWasBuilt) {
  SentenceCache cache;
  EXPECT_FALSE(lookup_sentence_translation(cache, "d:p1:s", "abc", "de"));
  // The first lookup ran on an empty cache, and this legacy entry added afterwards must still be
  // found.
  ASSERT_TRUE(cache.set(legacy("x", "y"), "spät"));
  auto hit = lookup_sentence_translation(cache, "d:p1:s", "abc", "de");
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->translation, "spät");
  cache.erase_if([](const std::string&) { return true; });
  EXPECT_FALSE(lookup_sentence_translation(cache, "d:p1:s", "abc", "de"));
}

// --- the file and the command -----------------------------------------------------------------

class SentenceCacheFile : public ::testing::Test {
 protected:
  std::filesystem::path path() const { return folder_ / "translation_cache.json"; }
  void write(std::string_view text) {
    std::filesystem::create_directories(folder_);
    write_file(path(), text);
  }
  void write_entries(const json::StringMap<std::string>& entries) {
    write(serialize_cached_translations_pretty(CachedTranslations{entries}));
  }
  // Empty map when the load fails, after recording the failure.
  json::StringMap<std::string> stored() {
    auto cache = load_translation_cache(context_);
    EXPECT_TRUE(cache) << cache.error();
    return cache ? cache->entries() : json::StringMap<std::string>{};
  }
  // The reply as the interface receives it.
  std::string pages_reply(const std::vector<CachedPdfPageLookupInput>& pages) {
    // Language is fixed to "de", and errors are prefixed so that one string comparison covers both
    // outcomes.
    auto answer = get_cached_pdf_page_translations(context_, "de", pages);
    if (!answer) return "error: " + answer.error();
    return encode_cached_pdf_page_translations_reply(std::move(answer).value());
  }

  // Same layout as the other store fixtures; here the file is translation_cache.json.
  TempDir root_;
  std::filesystem::path folder_ = root_ / "com.qel.tessary";
  ConfigDirResolver resolver_{folder_};
  FaultyFileSystem files_;
  DataFileContext context_{resolver_, files_};
};

// Tests give the sentences as brace-initialised id-and-text pairs.
CachedPdfPageLookupInput page_of(uint32_t page, std::vector<TranslateSentence> paragraphs) {
  return CachedPdfPageLookupInput{.page = page, .paragraphs = std::move(paragraphs)};
}

TEST_F(SentenceCacheFile, AnswersOnlyPagesWhoseEverySentenceIsCached) {
  write_entries({{sentence_cache_key("d:p1:a", "A", "de"), "a"},
                 {sentence_cache_key("d:p1:b", "B", "de"), "b"},
                 {sentence_cache_key("d:p1:c", "C", "de"), "c"},
                 {sentence_cache_key("d:p2:a", "A", "de"), "2a"},
                 {sentence_cache_key("d:p2:c", "C", "de"), "2c"}});
  // Page 2 lacks "d:p2:b" and page 3 has no sentences, so only page 1 is answered, with its
  // translations in sentence order.
  EXPECT_EQ(pages_reply({page_of(2, {{"d:p2:a", "A"}, {"d:p2:b", "B"}, {"d:p2:c", "C"}}),
                         page_of(3, {}),
                         page_of(1, {{"d:p1:a", "A"}, {"d:p1:b", "B"}, {"d:p1:c", "C"}})}),
            R"([{"page":1,"translations":[{"sid":"d:p1:a","translation":"a"},)"
            R"({"sid":"d:p1:b","translation":"b"},{"sid":"d:p1:c","translation":"c"}]}])");
  // An empty request gives an empty array.
  EXPECT_EQ(pages_reply({}), "[]");
  // Every hit was a current key, so nothing was written.
  EXPECT_EQ(files_.count(FsOperation::ReplaceFile), 0u);
}

TEST_F(SentenceCacheFile, WritesOnlyWhenALookupAdopted) {
  // Page 1 misses its second sentence, so its third (a legacy entry) is never looked up.
  const json::StringMap<std::string> entries = {
      {sentence_cache_key("d:p1:a", "A", "de"), "a"},
      {"d|d:p1:c|" + source_hash("C") + "|x|y|de|sentence-v1", "c"}};
  write_entries(entries);
  // The lookup of page 1 stops at the missing "d:p1:b", so the legacy entry for "d:p1:c" is never
  // adopted and the file keeps its two entries.
  EXPECT_EQ(pages_reply({page_of(1, {{"d:p1:a", "A"}, {"d:p1:b", "B"}, {"d:p1:c", "C"}})}), "[]");
  EXPECT_EQ(files_.count(FsOperation::ReplaceFile), 0u);
  EXPECT_EQ(stored(), entries);

  // Asked alone, "d:p1:c" is found through its legacy key and adopted, which costs one write and
  // leaves a copy under the current key. The reply uses the requested page number, 4.
  EXPECT_EQ(pages_reply({page_of(4, {{"d:p1:c", "C"}})}),
            R"([{"page":4,"translations":[{"sid":"d:p1:c","translation":"c"}]}])");
  EXPECT_EQ(files_.count(FsOperation::ReplaceFile), 1u);
  EXPECT_EQ(stored().at(sentence_cache_key("d:p1:c", "C", "de")), "c");
}

TEST_F(SentenceCacheFile, LeavesAnEmptyOrMissingFileAsItIs) {
  // With no file the lookup misses, and not even the folder is created.
  EXPECT_EQ(pages_reply({page_of(1, {{"d:p1:a", "A"}})}), "[]");
  EXPECT_FALSE(std::filesystem::exists(folder_));
  write(R"({"entries": {}})");
  EXPECT_EQ(pages_reply({page_of(1, {{"d:p1:a", "A"}})}), "[]");
  // A file with no entries is left byte for byte, not rewritten in the pretty layout.
  EXPECT_EQ(read_file(path()), R"({"entries": {}})");
}

TEST_F(SentenceCacheFile, FailsWithTheSaveWordingOnlyWhenAnAdoptionMustBeWritten) {
  write_entries({{sentence_cache_key("d:p1:a", "A", "de"), "a"},
                 {"d|d:p1:c|" + source_hash("C") + "|x|y|de|sentence-v1", "c"}});
  // Every file replacement now fails with EACCES.
  files_.fail(FsFault{.operation = FsOperation::ReplaceFile, .os_error = EACCES});
  // Hits on current keys need no write, so the failing file system does not matter here.
  EXPECT_EQ(pages_reply({page_of(1, {{"d:p1:a", "A"}})}),
            R"([{"page":1,"translations":[{"sid":"d:p1:a","translation":"a"}]}])");
  // Adopting "d:p1:c" needs a write, and its failure turns the whole answer into the save error.
  EXPECT_EQ(pages_reply({page_of(1, {{"d:p1:a", "A"}, {"d:p1:c", "C"}})}),
            "error: tessary could not save the local translation cache: Permission denied (os "
            "error 13)");
}

struct BadFileCase {
  std::string_view text;
  std::string_view message;
};

class SentenceCacheBadFile : public SentenceCacheFile,
                             public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(SentenceCacheBadFile, FailsEveryLoadInTheReadWording) {
  write(GetParam().text);
  // Even an empty page list loads the file, so each bad file fails in the read wording.
  EXPECT_EQ(pages_reply({}), "error: " + std::string(GetParam().message));
}

// The cases are an empty file, an object without entries, and a file that is not valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Files, SentenceCacheBadFile,
    ::testing::Values(
        BadFileCase{"", "tessary could not read the local translation cache: EOF while parsing a "
                        "value at line 1 column 0"},
        BadFileCase{"{}", "tessary could not read the local translation cache: missing field "
                          "`entries` at line 1 column 2"},
        BadFileCase{"{\"entries\": {\"k\": \"\xff\"}}",
                    "tessary could not read the local translation cache: stream did not contain "
                    "valid UTF-8"}));

TEST_F(SentenceCacheFile, StoreSetsEntriesAndWritesOnlyWhatChanges) {
  const std::string key = sentence_cache_key("d:p1:a", "A", "de");
  // An empty list is handled without any file operation.
  EXPECT_TRUE(store_sentence_translations(context_, {}).ok());
  EXPECT_TRUE(files_.calls().empty()) << "an empty list touches nothing";

  std::vector<SentenceCacheEntry> fresh = {{key, "a"}};
  ASSERT_TRUE(store_sentence_translations(context_, fresh).ok());
  // Storing the same value again writes nothing.
  ASSERT_TRUE(store_sentence_translations(context_, fresh).ok());
  EXPECT_EQ(files_.count(FsOperation::ReplaceFile), 1u) << "the second store changed nothing";
  fresh[0].translation = "neu";
  // A changed value is written.
  ASSERT_TRUE(store_sentence_translations(context_, fresh).ok());
  EXPECT_EQ(stored(), (json::StringMap<std::string>{{key, "neu"}}));
}

TEST_F(SentenceCacheFile, AnAdoptionNeverBringsBackAClearedEntryNorReplacesAFreshOne) {
  const std::string legacy_key = "d|d:p1:a|" + source_hash("A") + "|x|y|de|sentence-v1";
  const std::string current_key = sentence_cache_key("d:p1:a", "A", "de");
  // The sentence, text and language whose legacy entry the adoption would copy under current_key.
  const std::vector<SentenceRef> seen = {{"d:p1:a", "A", "de"}};

  // Cleared between the lookup and the store: nothing is written back.
  ASSERT_TRUE(store_adopted_sentence_translations(context_, seen).ok());
  // With no file and nothing to adopt, the store creates no file.
  EXPECT_FALSE(std::filesystem::exists(path()));

  // Translated afresh meanwhile: the fresh translation stays.
  write_entries({{legacy_key, "alt"}, {current_key, "frisch"}});
  ASSERT_TRUE(store_adopted_sentence_translations(context_, seen).ok());
  // An existing current entry is not overwritten by the legacy value.
  EXPECT_EQ(stored().at(current_key), "frisch");

  write_entries({{legacy_key, "alt"}});
  ASSERT_TRUE(store_adopted_sentence_translations(context_, seen).ok());
  // With only the legacy entry present, its value is copied under the current key.
  EXPECT_EQ(stored().at(current_key), "alt");
}

TEST_F(SentenceCacheFile, StoreOfAnEmptyMapRemovesTheFileAndSaveKeepsIt) {
  write(R"({"entries": {"k": "v"}})");
  // Save writes even an empty cache, leaving an empty entries object in the pretty layout.
  ASSERT_TRUE(save_translation_cache(context_, SentenceCache()).ok());
  EXPECT_EQ(read_file(path()), "{\n  \"entries\": {}\n}");
  // Store removes the file instead when the cache is empty.
  ASSERT_TRUE(store_translation_cache(context_, SentenceCache()).ok());
  EXPECT_FALSE(std::filesystem::exists(path()));
  // With the file already gone, storing an empty cache still succeeds.
  ASSERT_TRUE(store_translation_cache(context_, SentenceCache()).ok());
}

}  // namespace
}  // namespace tessary
