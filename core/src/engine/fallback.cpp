/*
 * Plans and runs preset fallback for a request. collect_attempt_presets lists the requested preset
 * first and, when auto fallback is on, every other usable preset in wrap-around order.
 * run_attempts tries them in turn with the caller's step and stops at the first success. A failure
 * moves on only when is_fallback_eligible finds a listed phrase and no blocking one. Each move
 * emits a progress event and a final failure emits a failure event, both only for requests that
 * carry an id.
 */
#include "engine/fallback.h"

#include <iterator>

#include "common/text.h"
#include "engine/engine_messages.h"
#include "engine/error_phrases.h"
#include "json/record.h"
#include "providers/provider_rules.h"
#include "stores/preset_normalization.h"
#include "stores/settings_errors.h"

namespace tessary {
namespace {

// Why a preset failed, as the progress message says it; the first row that matches wins.
// These tests are the message's own, not the phrase list: time-outs come first here, and
// "api key was not accepted" is not among the key tests.
struct FallbackReason {
  std::string_view reason;
  std::span<const ErrorPhrase> tests;
};

constexpr ErrorPhrase kTimedOut[] = {{"timed out", "", false}, {"timeout", "", false}};
constexpr ErrorPhrase kNotAccepted[] = {{"invalid api key", "", false},
                                        {"incorrect api key", "", false},
                                        {"unauthorized", "", false},
                                        {"401", "", false}};
constexpr ErrorPhrase kRateLimited[] = {
    {"too many requests", "", false}, {"rate limit", "", false}, {"429", "", false}};
constexpr ErrorPhrase kOutOfUsage[] = {{"quota", "", false},   {"insufficient", "", false},
                                       {"credit", "", false},  {"balance", "", false},
                                       {"payment required", "", false}, {"402", "", false}};
// The first row needs both "model" and "not found" in the text; every other row needs its one
// phrase.
constexpr ErrorPhrase kUnsupportedModel[] = {
    {"model", "not found", false}, {"unknown model", "", false}, {"invalid model", "", false}};
constexpr ErrorPhrase kNoConnection[] = {{"error sending request", "", false},
                                         {"error trying to connect", "", false},
                                         {"client error (connect)", "", false},
                                         {"connection refused", "", false},
                                         {"connection reset", "", false},
                                         {"connection closed before message completed", "", false},
                                         {"broken pipe", "", false},
                                         {"tls", "", false},
                                         {"certificate", "", false}};

// Order matters: an error containing both "timeout" and "429" reads as "timed out".
constexpr FallbackReason kFallbackReasons[] = {
    {"timed out", kTimedOut},
    {"was not accepted", kNotAccepted},
    {"hit a rate limit", kRateLimited},
    {"ran out of usage", kOutOfUsage},
    {"does not support that model", kUnsupportedModel},
    {"could not connect", kNoConnection},
};
constexpr std::string_view kOtherReason = "failed";

bool any_matches(std::span<const ErrorPhrase> phrases, std::string_view lowered) {
  for (const ErrorPhrase& phrase : phrases) {
    if (phrase_matches(phrase, lowered)) return true;
  }
  return false;
}

// A preset that fallback may move on to: an id, a model and a ready account.
bool is_usable_fallback(const TranslationPreset& preset) {
  // Blank means empty after Unicode trimming. A preset whose account fails the key check is left
  // out without any message.
  if (is_blank(preset.id) || is_blank(preset.model)) return false;
  return check_provider_api_key(provider_config_for_preset(preset)).ok();
}

FallbackTrace make_trace(const FallbackRequest& request, const TranslationPreset& last,
                         size_t index, std::vector<std::string> attempted,
                         std::optional<std::string> last_error) {
  FallbackTrace trace;
  trace.requested_preset_id = request.requested_preset_id;
  trace.final_preset_id = last.id;
  // `index` is the position in the attempt list: index 2 gives attempt_count 3 and used_fallback
  // true. The final id is the preset at that index.
  trace.used_fallback = index > 0;
  trace.attempted_preset_ids = std::move(attempted);
  trace.attempt_count = index + 1;
  trace.last_error = std::move(last_error);
  return trace;
}

}  // namespace

Result<std::vector<TranslationPreset>> collect_attempt_presets(const AppSettings& settings,
                                                               std::string_view requested_preset_id) {
  const std::vector<TranslationPreset>& presets = settings.presets;
  // presets.size() marks "not found"; with duplicate ids the first match wins.
  size_t found = presets.size();
  for (size_t i = 0; i < presets.size(); ++i) {
    if (presets[i].id == requested_preset_id) {
      found = i;
      break;
    }
  }
  if (found == presets.size()) return settings_error(SettingsError::UnknownPreset, requested_preset_id);

  std::vector<TranslationPreset> attempts;
  attempts.push_back(normalize_translation_preset(presets[found]));
  if (!settings.auto_fallback_enabled) return attempts;
  // Walks the list once, starting after the requested preset and wrapping. With five presets and
  // the request at index 3, the candidates are 4, 0, 1, 2. The requested preset is never repeated,
  // and it is kept even if it would fail the usability test.
  for (size_t step = 1; step < presets.size(); ++step) {
    TranslationPreset candidate = normalize_translation_preset(presets[(found + step) % presets.size()]);
    if (is_usable_fallback(candidate)) attempts.push_back(std::move(candidate));
  }
  return attempts;
}

// Every group is scanned in order. A hit in a blocking group returns false at once, even after an
// earlier group matched. With no hit at all the request does not fall back.
bool is_fallback_eligible(std::string_view error_text) {
  const std::string lowered = lowercase_unicode(error_text);
  bool eligible = false;
  for (const ErrorPhraseGroup& group : error_phrase_groups()) {
    const bool hit = any_matches(group.phrases, lowered);
    if (hit && group.blocks_fallback) return false;
    eligible = eligible || hit;
  }
  return eligible;
}

// Uses its own tables, not the phrase list, so the wording is chosen separately from eligibility.
std::string_view fallback_reason(std::string_view error_text) {
  const std::string lowered = lowercase_unicode(error_text);
  for (const FallbackReason& row : kFallbackReasons) {
    if (any_matches(row.tests, lowered)) return row.reason;
  }
  return kOtherReason;
}

std::string fallback_progress_message(std::string_view failed_label, std::string_view next_label,
                                      std::string_view error_text, size_t next_index,
                                      size_t total) {
  std::string message(failed_label);
  message += ' ';
  message += fallback_reason(error_text);
  message += ". Trying ";
  message += next_label;
  message += " (";
  // next_index is zero-based and shown one-based: index 1 of 3 gives "A timed out. Trying B
  // (2/3)...".
  message += std::to_string(next_index + 1);
  message += '/';
  message += std::to_string(total);
  message += ")...";
  return message;
}

void emit_fallback_progress(EventEmitter& events, const std::optional<std::string>& request_id,
                            const TranslationPreset& failed, const TranslationPreset& next,
                            std::string_view error_text, size_t next_index, size_t total) {
  // Requests without an id get no event, and no payload is built for them.
  if (!request_id) return;
  FallbackProgressPayload payload{
      *request_id, fallback_progress_message(failed.label, next.label, error_text, next_index, total)};
  std::string json;
  serialize_fallback_progress_payload(json, payload);
  events.emit(kFallbackProgressEvent, std::move(json));
}

void emit_fallback_failure(EventEmitter& events, const std::optional<std::string>& request_id,
                           const FallbackTrace& trace) {
  if (!request_id) return;
  FallbackFailurePayload payload{*request_id, trace};
  std::string json;
  serialize_fallback_failure_payload(json, payload);
  events.emit(kFallbackFailureEvent, std::move(json));
}

Result<FallbackTrace> run_attempts(EventEmitter& events, const FallbackRequest& request,
                                   std::span<const TranslationPreset> attempts,
                                   const AttemptStep& attempt) {
  std::vector<std::string> attempted;
  std::optional<std::string> last_error;
  for (size_t i = 0; i < attempts.size(); ++i) {
    const TranslationPreset& preset = attempts[i];
    attempted.push_back(preset.id);
    Status outcome = attempt(preset, i);
    // On success last_error holds the previous attempt's failure, or nothing if the first attempt
    // succeeded.
    if (outcome) return make_trace(request, preset, i, std::move(attempted), std::move(last_error));

    std::string error = std::move(outcome).take_error().message;
    // Copied, not moved, because `error` still becomes the returned error below.
    last_error = error;
    const bool last = i + 1 == attempts.size();
    if (last || !is_fallback_eligible(error)) {
      // The interface hears of the final failure before the call is rejected.
      emit_fallback_failure(events, request.request_id,
                            make_trace(request, preset, i, std::move(attempted), last_error));
      return Error{std::move(error)};
    }
    // Only reached when i + 1 < size, so attempts[i + 1] exists.
    emit_fallback_progress(events, request.request_id, preset, attempts[i + 1], error, i + 1,
                           attempts.size());
  }
  // Reached only with an empty attempt list, since the last attempt always returns above.
  return engine_error(EngineMessage::NoAttempts);
}

}  // namespace tessary
