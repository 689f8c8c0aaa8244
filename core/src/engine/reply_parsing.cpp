#include "engine/reply_parsing.h"

#include <utility>

#include "common/text.h"
#include "engine/engine_messages.h"
#include "records/model_replies.h"

namespace tessary {
namespace {

constexpr std::string_view kFence = "```";
constexpr std::string_view kJsonFence = "```json";
constexpr std::string_view kClosingFence = "```\n";

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The inside of the first "```json" fence, trimmed; none when the fence closes before any
// text (or not at all). The closing fence is the first "```" at the end of a line, else the
// last "```" of the text, which may be the opening one itself.
std::optional<std::string_view> json_fence_content(std::string_view t) {
  const size_t open = t.find(kJsonFence);
  if (open == std::string_view::npos) return std::nullopt;
  const size_t inside = open + kJsonFence.size();
  size_t close = t.find(kClosingFence, open);
  if (close == std::string_view::npos) {
    // The opening fence itself is a "```", so there is always a last one from `open` on.
    close = open + *find_last_code_fence(t.substr(open));
  }
  if (close <= inside) return std::nullopt;
  return trim(t.substr(inside, close - inside));
}

// The inside of the first pair of "```", its first line (the fence's language tag) dropped.
std::optional<std::string_view> any_fence_content(std::string_view t) {
  const size_t open = t.find(kFence);
  if (open == std::string_view::npos) return std::nullopt;
  const size_t close = t.find(kFence, open + kFence.size());
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view block = t.substr(open + kFence.size(), close - open - kFence.size());
  if (const size_t line_end = block.find('\n'); line_end != std::string_view::npos) {
    block.remove_prefix(line_end + 1);
  }
  return trim(block);
}

// From the first `open` to the last `close`, both included, when the last lies after the first.
std::optional<std::string_view> bracketed_span(std::string_view t, char open, char close) {
  const size_t first = t.find(open);
  const size_t last = t.rfind(close);
  if (first == std::string_view::npos || last == std::string_view::npos || last <= first) {
    return std::nullopt;
  }
  return t.substr(first, last - first + 1);
}

std::string_view translation_candidate(std::string_view reply) {
  const std::string_view t = trim(reply);
  if (t.starts_with('[')) return t;
  if (auto fenced = json_fence_content(t)) return *fenced;
  if (auto fenced = any_fence_content(t)) return *fenced;
  if (auto span = bracketed_span(t, '[', ']')) return *span;
  return t;
}

}  // namespace

std::string preview_reply(std::string_view text) {
  if (text.size() <= kReplyPreviewLimit) return std::string(text);
  size_t end = kReplyPreviewLimit;
  // Back up over continuation bytes so the cut falls before a character, never inside it.
  while (end > 0 && is_continuation_byte(text[end])) --end;
  std::string out(text.substr(0, end));
  out += "...";
  return out;
}

std::optional<size_t> find_last_code_fence(std::string_view text) {
  const size_t at = text.rfind(kFence);
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

Result<std::vector<SentenceTranslation>> parse_translation_reply(std::string_view reply) {
  const std::string_view candidate = translation_candidate(reply);
  Result<std::vector<FlexibleTranslationResult>> items =
      deserialize_flexible_translation_results(candidate);
  if (!items) {
    return engine_error(EngineMessage::ReplyUnreadable, {items.error(), preview_reply(candidate)});
  }
  std::vector<SentenceTranslation> pairs;
  pairs.reserve(items->size());
  for (FlexibleTranslationResult& item : *items) {
    if (!item.translation) continue;
    pairs.push_back(SentenceTranslation{std::move(item.sid), std::move(*item.translation)});
  }
  return pairs;
}

std::string extract_json_object(std::string_view reply) {
  const std::string_view t = trim(reply);
  if (t.starts_with('{')) return std::string(t);
  if (auto fenced = json_fence_content(t)) return std::string(*fenced);
  if (auto span = bracketed_span(t, '{', '}')) return std::string(*span);
  return std::string(t);
}

}  // namespace tessary
