/*
 * Turns raw reply bodies from a model service into the text, the ids or the short error message
 * that the exchanges report. Chat and model-list bodies are first deserialized into their records.
 * A failure there becomes an unreadable-JSON error that also quotes whatever message the body
 * itself holds. Error bodies are parsed as JSON when possible and searched in a fixed order,
 * falling back to the trimmed body. Every message ends in truncate_error_text, so it stays within
 * kErrorTextLimit bytes plus "...".
 */
#include "providers/reply_reading.h"

#include <unordered_set>

#include "common/text.h"
#include "providers/exchange_messages.h"
#include "providers/http_status.h"

namespace tessary {
namespace {

// A member of an object by key; none for a non-object or a missing key.
const json::Value* member(const json::Value* value, std::string_view key) {
  // A null input gives null, so calls can be nested to walk a path, as in member(member(root,
  // "error"), "message"), without a check at each step.
  return value != nullptr ? value->find(key) : nullptr;
}

Error unreadable_json(std::string_view label, std::string_view reader_message,
                      std::string_view body) {
  // The body's own message goes in too, so an HTML error page or other non-JSON body still shows
  // its text, cut to the limit.
  return exchange_error(ExchangeMessage::UnreadableJson,
                        {label, reader_message, extract_provider_error_message(body)});
}

}  // namespace

std::vector<std::string> collect_text_parts(const json::Value::Array& parts) {
  std::vector<std::string> texts;
  for (const json::Value& part : parts) {
    const json::Value* text = member(&part, "text");
    // Elements without a string "text" are skipped, but an empty string is kept and still adds a
    // line feed when joined.
    if (text != nullptr && text->is_string()) texts.push_back(text->as_string());
  }
  return texts;
}

Result<std::string> extract_response_text(const json::Value& content) {
  // A string content is returned even when blank; only the array form is checked for text.
  if (content.is_string()) return content.as_string();
  if (!content.is_array()) return exchange_error(ExchangeMessage::UnsupportedFormat);
  std::string joined;
  bool first = true;
  for (const std::string& text : collect_text_parts(content.as_array())) {
    // The separator goes only between parts: ["a", "b"] joins to "a\nb".
    if (!first) joined.push_back('\n');
    first = false;
    joined += text;
  }
  // An array with no text parts, or with only blank ones, ends here.
  if (is_blank(joined)) return exchange_error(ExchangeMessage::NoTextContent);
  return joined;
}

std::string truncate_error_text(std::string_view text) {
  std::string_view trimmed_text = trim(text);
  if (trimmed_text.size() <= kErrorTextLimit) return std::string(trimmed_text);
  // trimmed_text[end] is the first byte past the cut. For a three-byte character starting at byte
  // 279, byte 280 is a continuation byte, so end backs up to 279 and 279 bytes are kept.
  size_t end = kErrorTextLimit;
  // Back up over continuation bytes so the cut falls before a character, never inside it.
  while (end > 0 && (static_cast<unsigned char>(trimmed_text[end]) & 0xC0) == 0x80) --end;
  std::string out(trimmed_text.substr(0, end));
  out += "...";
  return out;
}

std::string extract_provider_error_message(std::string_view body) {
  const std::string_view trimmed_body = trim(body);
  if (trimmed_body.empty()) return {};
  Result<json::Value> parsed = json::parse_value(trimmed_body);
  // A body that is not JSON is reported as it stands, trimmed and cut.
  if (!parsed) return truncate_error_text(trimmed_body);
  const json::Value* root = &parsed.value();
  // Checked in this order. An "error" that is an object is not a string, so it is skipped here and
  // the nested message is the one used.
  const json::Value* candidates[] = {member(member(root, "error"), "message"),
                                     member(root, "message"), member(root, "error")};
  for (const json::Value* candidate : candidates) {
    if (candidate != nullptr && candidate->is_string() && !is_blank(candidate->as_string())) {
      return truncate_error_text(candidate->as_string());
    }
  }
  // Valid JSON with no usable member, such as {"code":5}, is reported whole.
  return truncate_error_text(trimmed_body);
}

std::string status_failure_message(std::string_view label, int status, std::string_view body) {
  const std::string message = extract_provider_error_message(body);
  const std::string status_text = http_status_text(status);
  // A non-blank body always yields a message, so only a blank body gives the status alone.
  if (message.empty()) return exchange_message(ExchangeMessage::StatusOnly, {label, status_text});
  return exchange_message(ExchangeMessage::StatusWithMessage, {label, status_text, message});
}

Result<std::string> read_chat_completion_reply(std::string_view label, std::string_view body) {
  Result<ChatCompletionResponse> reply = deserialize_chat_completion_response(body);
  if (!reply) return unreadable_json(label, reply.error(), body);
  if (reply->choices.empty()) return exchange_error(ExchangeMessage::NoChoices, {label});
  // Only the first choice is read; any others are ignored.
  return extract_response_text(reply->choices.front().message.content);
}

std::vector<std::string> collect_model_ids(const ModelListResponse& reply) {
  std::vector<std::string> ids;
  // The views point into reply.data, which the caller keeps alive until this returns.
  std::unordered_set<std::string_view> seen;
  for (const ModelRecord& record : reply.data) {
    if (is_blank(record.id)) continue;
    // Repeats are compared exactly as delivered: ["m", "", "m", "x"] gives ["m", "x"].
    if (!seen.insert(record.id).second) continue;
    ids.push_back(record.id);
  }
  return ids;
}

Result<std::vector<std::string>> read_model_list_reply(std::string_view label,
                                                       std::string_view body) {
  Result<ModelListResponse> reply = deserialize_model_list_response(body);
  if (!reply) return unreadable_json(label, reply.error(), body);
  return collect_model_ids(reply.value());
}

}  // namespace tessary
