// Trying a request with one preset after another. A translating command names one preset;
// with automatic fallback on, a failure of a passing kind (a missing or rejected key, a rate
// limit, an outage, an unreadable reply, ...) moves on to the next ready preset in the user's
// order. The interface hears of each move ("translation-fallback-progress") and of a final
// failure ("translation-fallback-failure"), matched to its request by the request id; a
// request without one sends no events.
//
// A command plugs its own attempt into run_with_fallback:
//
//   auto attempts = collect_attempt_presets(settings, preset_id);
//   if (!attempts) return attempts.take_error();
//   auto done = run_with_fallback<std::string>(
//       app.events, FallbackRequest{preset_id, request_id}, *attempts,
//       [&](const TranslationPreset& preset, size_t) { return translate_with(preset); });
//   if (!done) return done.take_error();           // the failure event went out already
//   return Reply{done->value, done->trace};
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/app_handle.h"
#include "common/result.h"
#include "records/replies.h"
#include "records/settings.h"

namespace tessary {

inline constexpr std::string_view kFallbackProgressEvent = "translation-fallback-progress";
inline constexpr std::string_view kFallbackFailureEvent = "translation-fallback-failure";

// The presets to try, each normalised: the requested one first (whether ready or not: its own
// attempt then fails with its readiness message), then, when automatic fallback is on, every
// other preset after it in list order, wrapping round, less those without an id, without a
// model or not ready. "Unknown preset: {}" when no preset has exactly that id.
Result<std::vector<TranslationPreset>> collect_attempt_presets(const AppSettings& settings,
                                                               std::string_view requested_preset_id);

// Whether a failure with this text may move on to another preset: it holds one of the shared
// error phrases and none of the local-cache ones.
bool is_fallback_eligible(std::string_view error_text);

// The few words the progress message gives for why a preset failed ("hit a rate limit").
std::string_view fallback_reason(std::string_view error_text);

// "{failed label} {reason}. Trying {next label} ({next_index + 1}/{total})..."
std::string fallback_progress_message(std::string_view failed_label, std::string_view next_label,
                                      std::string_view error_text, size_t next_index,
                                      size_t total);

// Nothing without a request id; an empty one counts as one.
void emit_fallback_progress(EventEmitter& events, const std::optional<std::string>& request_id,
                            const TranslationPreset& failed, const TranslationPreset& next,
                            std::string_view error_text, size_t next_index, size_t total);
void emit_fallback_failure(EventEmitter& events, const std::optional<std::string>& request_id,
                           const FallbackTrace& trace);

struct FallbackRequest {
  std::string requested_preset_id;  // the argument exactly as received
  std::optional<std::string> request_id;
};

// One attempt with one preset; the index is its place in the attempt list.
using AttemptStep = std::function<Status(const TranslationPreset& preset, size_t index)>;

// Runs the attempts in order until one succeeds and returns the trace of the request. On the
// final failure (the last preset failed, or a failure that may not move on) it emits the
// failure event and then returns that attempt's own text. `attempts` must not be empty.
Result<FallbackTrace> run_attempts(EventEmitter& events, const FallbackRequest& request,
                                   std::span<const TranslationPreset> attempts,
                                   const AttemptStep& attempt);

template <class T>
struct FallbackSuccess {
  T value;
  FallbackTrace trace;
};

// run_attempts for an attempt that gives a value.
template <class T, class Attempt>
Result<FallbackSuccess<T>> run_with_fallback(EventEmitter& events, const FallbackRequest& request,
                                             std::span<const TranslationPreset> attempts,
                                             Attempt&& attempt) {
  std::optional<T> value;
  Result<FallbackTrace> trace = run_attempts(
      events, request, attempts, [&](const TranslationPreset& preset, size_t index) -> Status {
        Result<T> outcome = attempt(preset, index);
        if (!outcome) return std::move(outcome).take_error();
        value.emplace(std::move(outcome).value());
        return Status::success();
      });
  if (!trace) return std::move(trace).take_error();
  return FallbackSuccess<T>{std::move(*value), std::move(trace).value()};
}

}  // namespace tessary
