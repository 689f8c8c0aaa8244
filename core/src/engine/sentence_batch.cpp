#include "engine/sentence_batch.h"

#include <span>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "common/text.h"
#include "engine/engine_messages.h"
#include "engine/fallback.h"
#include "engine/prompts.h"
#include "engine/reply_parsing.h"
#include "providers/exchange.h"
#include "stores/sentence_cache.h"
#include "stores/sentence_cache_snapshot.h"
#include "stores/settings_store.h"

namespace tessary {
namespace {

// The trace of a call that needed no model: nothing to translate, or everything cached.
FallbackTrace trace_without_request(const std::string& preset_id,
                                    std::vector<std::string> attempted) {
  FallbackTrace trace;
  trace.requested_preset_id = preset_id;
  trace.final_preset_id = preset_id;
  trace.attempt_count = attempted.size();
  trace.attempted_preset_ids = std::move(attempted);
  return trace;
}

// Sets the entries in the cache as it is now, under its lock: into the snapshot's map when
// the file is unchanged since it was taken, else into the file read afresh. A cache that
// cannot be read is its own failure; one that cannot be written says that the translations
// were made all the same.
Status store_translations(const DataFileContext& data,
                          std::optional<SentenceCacheSnapshot> snapshot,
                          std::span<const SentenceCacheEntry> entries) {
  if (entries.empty()) return Status::success();
  bool loaded = false;
  auto set_entries = [&](SentenceCache& cache) {
    loaded = true;
    bool changed = false;
    for (const SentenceCacheEntry& entry : entries) {
      changed = cache.set(entry.key, entry.translation) || changed;
    }
    return changed;
  };
  Status stored = snapshot
                      ? update_translation_cache_from(data, std::move(*snapshot), set_entries)
                      : update_translation_cache(data, set_entries);
  if (stored || !loaded) return stored;
  return engine_error(EngineMessage::SentenceResultsNotSaved, {stored.error()});
}

// One call's working state: what has been found so far and what is still to translate.
class BatchRun {
 public:
  BatchRun(const EngineContext& context, const SentenceBatchRequest& request)
      : context_(context), request_(request) {}

  // Takes every sentence the cache holds (except those to translate afresh) and queues the
  // rest; legacy entries found on the way are made to last under their current keys.
  Status take_cached();
  bool complete() const { return pending_.empty(); }
  // One attempt with one preset over the sentences still pending.
  Status attempt(const TranslationPreset& preset);
  std::vector<SentenceTranslation> results() const;

 private:
  Result<std::vector<SentenceTranslation>> ask_model(const TranslationPreset& preset) const;
  // The first pending sentence of each sid.
  std::unordered_map<std::string_view, const TranslateSentence*> pending_by_sid() const;

  const EngineContext& context_;
  const SentenceBatchRequest& request_;
  FoundTranslations found_;
  std::vector<TranslateSentence> pending_;  // input order, duplicates kept
  // The cache as the look-ups read it, for the first store to save into without parsing the
  // file again; dropped once used, and when a look-up changed the map.
  std::optional<SentenceCacheSnapshot> snapshot_;
};

Status BatchRun::take_cached() {
  Result<SentenceCacheSnapshot> loaded = load_translation_cache_snapshot(context_.data());
  if (!loaded) return std::move(loaded).take_error();
  SentenceCache& cache = loaded->cache;
  bool map_changed = false;
  const std::unordered_set<std::string_view> forced(request_.force_fresh_ids.begin(),
                                                    request_.force_fresh_ids.end());
  const std::string& code = request_.target_language.code;
  std::vector<SentenceRef> adopted;
  for (const TranslateSentence& sentence : request_.sentences) {
    std::optional<SentenceLookup> hit;
    if (!forced.contains(sentence.sid)) {
      hit = lookup_sentence_translation(cache, sentence.sid, sentence.text, code);
      map_changed = map_changed || (hit && hit->adopted);
    }
    // A blank entry (older versions stored them) is asked again rather than shown as done.
    if (!hit || is_blank(hit->translation)) {
      pending_.push_back(sentence);
      continue;
    }
    if (hit->adopted) adopted.push_back(SentenceRef{sentence.sid, sentence.text, code});
    found_[sentence.sid] = std::move(hit->translation);
  }
  if (!map_changed) snapshot_ = std::move(loaded).value();
  if (adopted.empty()) return Status::success();
  Status kept = store_adopted_sentence_translations(context_.data(), adopted);
  if (!kept) return engine_error(EngineMessage::SharedCacheNotUpdated, {kept.error()});
  return Status::success();
}

Result<std::vector<SentenceTranslation>> BatchRun::ask_model(
    const TranslationPreset& preset) const {
  const TargetLanguage& language = request_.target_language;
  ChatCompletionParams params = preset_chat_params(preset, request_.temperature,
                                                   kSentenceSystemPrompt,
                                                   build_sentence_prompt(language, pending_));
  Result<std::string> reply = send_chat_completion(params, context_.exchange);
  if (!reply) return std::move(reply).take_error();
  Result<std::vector<SentenceTranslation>> pairs = parse_translation_reply(*reply);
  if (pairs) return pairs;

  // One repair request, the same but for a stricter prompt; the unreadable reply is not sent
  // back, and there is never a second repair.
  params.user_prompt = build_repair_prompt(language, pending_);
  reply = send_chat_completion(params, context_.exchange);
  if (!reply) return std::move(reply).take_error();
  pairs = parse_translation_reply(*reply);
  if (!pairs) return engine_error(EngineMessage::TranslationJsonUnreadable, {pairs.error()});
  return pairs;
}

std::unordered_map<std::string_view, const TranslateSentence*> BatchRun::pending_by_sid() const {
  std::unordered_map<std::string_view, const TranslateSentence*> first;
  for (const TranslateSentence& sentence : pending_) first.try_emplace(sentence.sid, &sentence);
  return first;
}

Status BatchRun::attempt(const TranslationPreset& preset) {
  Result<std::vector<SentenceTranslation>> pairs = ask_model(preset);
  if (!pairs) return std::move(pairs).take_error();

  // Only what answers a sentence that was sent counts: an unknown sid would add an entry that
  // matches no sentence to a file every call reads, and a blank translation is no answer.
  const auto pending = pending_by_sid();
  std::vector<SentenceCacheEntry> entries;
  std::vector<SentenceTranslation*> answered;
  for (SentenceTranslation& pair : *pairs) {
    auto sentence = pending.find(pair.sid);
    if (sentence == pending.end() || is_blank(pair.translation)) continue;
    entries.push_back(SentenceCacheEntry{
        sentence_cache_key(pair.sid, sentence->second->text, request_.target_language.code),
        pair.translation});
    answered.push_back(&pair);
  }
  Status stored = store_translations(context_.data(), std::exchange(snapshot_, std::nullopt),
                                     entries);
  if (!stored) return stored;
  for (SentenceTranslation* pair : answered) found_[pair->sid] = std::move(pair->translation);

  std::erase_if(pending_, [&](const TranslateSentence& s) { return found_.contains(s.sid); });
  if (pending_.empty()) return Status::success();
  // The translations found so far stay found (and cached); the next preset gets the rest.
  return engine_error(EngineMessage::IncompleteTranslations, {preset.label});
}

std::vector<SentenceTranslation> BatchRun::results() const {
  std::vector<SentenceTranslation> results;
  results.reserve(request_.sentences.size());
  for (const TranslateSentence& sentence : request_.sentences) {
    if (auto picked = pick_cached_translation(found_, sentence)) {
      results.push_back(std::move(*picked));
    }
  }
  return results;
}

}  // namespace

std::optional<SentenceTranslation> pick_cached_translation(const FoundTranslations& found,
                                                           const TranslateSentence& sentence) {
  auto it = found.find(sentence.sid);
  if (it == found.end()) return std::nullopt;
  return SentenceTranslation{sentence.sid, it->second};
}

Result<TranslationBatchResult> translate_sentence_batch(const EngineContext& context,
                                                        const SentenceBatchRequest& request) {
  // Nothing to translate answers at once, whatever the preset and without reading a file.
  if (request.sentences.empty()) {
    return TranslationBatchResult{{}, trace_without_request(request.preset_id, {})};
  }
  Result<AppSettings> settings = load_app_settings(context.settings());
  if (!settings) return std::move(settings).take_error();
  Result<std::vector<TranslationPreset>> attempts =
      collect_attempt_presets(*settings, request.preset_id);
  if (!attempts) return std::move(attempts).take_error();

  BatchRun run(context, request);
  if (Status cached = run.take_cached(); !cached) return std::move(cached).take_error();
  if (run.complete()) {
    return TranslationBatchResult{run.results(),
                                  trace_without_request(request.preset_id, {request.preset_id})};
  }
  Result<FallbackTrace> trace = run_attempts(
      context.app.events, FallbackRequest{request.preset_id, request.request_id}, *attempts,
      [&](const TranslationPreset& preset, size_t) { return run.attempt(preset); });
  if (!trace) return std::move(trace).take_error();
  return TranslationBatchResult{run.results(), std::move(trace).value()};
}

}  // namespace tessary
