/*
 * Translates one page by trying the presets of the fallback list in turn. Each attempt consults
 * the page cache first, and otherwise asks the model and stores the answer. translate_page_text
 * checks the text, loads the settings and the attempt list, and builds one PageWork, so the
 * trimmed text and its source hash are computed once for every attempt. run_with_fallback then
 * calls translate_with per preset until one returns a PageText, and the caller gets that text with
 * the fallback trace.
 */
#include "engine/page_translation.h"

#include <string_view>
#include <utility>

#include "common/text.h"
#include "engine/engine_messages.h"
#include "engine/fallback.h"
#include "engine/prompts.h"
#include "providers/exchange.h"
#include "stores/page_cache.h"
#include "stores/preset_normalization.h"
#include "stores/settings_store.h"

namespace tessary {
namespace {

// is_cached is true when the text came from a cache hit and false when it is a fresh model reply.
struct PageText {
  std::string text;
  bool is_cached = false;
};

// What every attempt of one call shares: the texts trimmed once and the page's source hash.
struct PageWork {
  // context and request are references to the caller's objects, so a PageWork must not outlive the
  // translate_page_text call that builds it.
  const EngineContext& context;
  const PageTranslationRequest& request;
  std::string_view text;  // the display text, trimmed
  // This is the hash of the trimmed text. It keys both the lookup and the stored entry, so
  // whitespace around the page does not change the key.
  std::string source_hash;
};

Result<PageText> translate_with(const PageWork& work, const TranslationPreset& preset) {
  const PageTranslationRequest& request = work.request;
  // The cache identity, not the preset id, goes into both the scope and the entry's provider_id,
  // so a later lookup matches what was stored here.
  const std::string identity = preset_cache_identity(preset);
  const PageCacheScope scope{.doc_id = request.doc_id,
                             .preset_identity = identity,
                             .model = preset.model,
                             .language_code = request.target_language.code};

  // Read afresh for every preset: a page another call stored meanwhile is found.
  Result<PageTranslationCache> cache = load_page_translation_cache(work.context.data());
  // A cache that cannot be read fails this attempt. Whether that moves on to the next preset is
  // decided by the fallback rules on its text.
  if (!cache) return std::move(cache).take_error();
  // A hit also needs the same page and source hash, so a page whose text changed misses and is
  // translated again.
  if (auto hit = lookup_page_translation(*cache, scope, request.page, work.source_hash)) {
    return PageText{std::move(hit->translated_text), true};
  }

  ChatCompletionParams params = preset_chat_params(
      preset, request.temperature, kPageSystemPrompt,
      build_page_prompt(request.target_language, work.text, trim(request.previous_context),
                        trim(request.next_context)));
  Result<std::string> reply = send_chat_completion(params, work.context.exchange);
  if (!reply) return std::move(reply).take_error();
  std::string translation = trimmed(*reply);
  // A reply of only whitespace counts as empty. It fails with the provider's label and is not
  // cached.
  if (translation.empty()) {
    return engine_error(EngineMessage::EmptyTranslation, {params.provider.label});
  }

  CachedPageTranslation entry{.page = request.page,
                              .translated_text = translation,
                              .source_hash = work.source_hash,
                              .provider_id = identity,
                              .model = preset.model,
                              .language = request.target_language.code,
                              .prompt_version = std::string(kPagePromptVersion),
                              .cached_at = work.context.app.clock.now()};
  // Stored into the cache as it is now, reloaded under its lock: the map read before the
  // request would drop whatever other calls saved while the model was answering.
  Status stored = store_page_translation(
      work.context.data(), page_cache_key(scope, request.page, work.source_hash), std::move(entry));
  // A translation that cannot be saved fails the attempt even though the model answered, so its
  // text is not returned.
  if (!stored) return engine_error(EngineMessage::PageNotSaved, {stored.error()});
  return PageText{std::move(translation), false};
}

}  // namespace

Result<PageTranslationResult> translate_page_text(const EngineContext& context,
                                                  const PageTranslationRequest& request) {
  // The text is trimmed before the emptiness check, so a whitespace-only page fails before the
  // settings are read or any preset is tried.
  const std::string_view text = trim(request.display_text);
  if (text.empty()) return engine_error(EngineMessage::PageTextEmpty);
  Result<AppSettings> settings = load_app_settings(context.settings());
  if (!settings) return std::move(settings).take_error();
  Result<std::vector<TranslationPreset>> attempts =
      collect_attempt_presets(*settings, request.preset_id);
  if (!attempts) return std::move(attempts).take_error();

  const PageWork work{context, request, text, source_hash(text)};
  auto done = run_with_fallback<PageText>(
      context.app.events, FallbackRequest{request.preset_id, request.request_id}, *attempts,
      [&](const TranslationPreset& preset, size_t) { return translate_with(work, preset); });
  // When a request id was given, the fallback has already sent its failure event; the error text
  // is passed on unchanged.
  if (!done) return std::move(done).take_error();
  // is_cached describes only the attempt that succeeded. Earlier failed presets appear only in the
  // trace.
  return PageTranslationResult{.page = request.page,
                               .translated_text = std::move(done->value.text),
                               .is_cached = done->value.is_cached,
                               .fallback_trace = std::move(done->trace)};
}

}  // namespace tessary
