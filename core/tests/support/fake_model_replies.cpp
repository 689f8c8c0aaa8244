/*
 * Builds the answers the fake model server makes by itself when no reply is scripted: echo-mode
 * replies to chat and model-list requests, the parsing of scripted replies posted to its control
 * path, and the JSON listing of recorded requests. Echo mode takes the last user message of a chat
 * request; if it holds a sentence list after the batch marker, each sentence gets its echo under
 * its sid, otherwise the whole prompt is echoed. An echo wraps the text in double brackets, so
 * tests can predict each translation. The reply helpers build JSON bodies with a Content-Type
 * header, for test code to push.
 */
#include "support/fake_model_replies.h"

#include "common/text.h"
#include "json/record.h"
#include "json/value.h"

namespace tessary::test_support {
namespace {

constexpr std::string_view kBatchMarker = "Input JSON: ";

// Builds an object with members in the given order, moving each value out of what its pointer
// names, so the callers' values are left moved-from.
json::Value object_of(std::initializer_list<std::pair<std::string_view, json::Value*>> members) {
  json::Value::Object object;
  for (const auto& [key, value] : members) object.emplace_back(std::string(key), std::move(*value));
  return json::Value::object(std::move(object));
}

// Drops any query string: "/v1/models?x=1" gives "/v1/models".
std::string_view path_of(std::string_view target) { return target.substr(0, target.find('?')); }

const std::string* string_member(const json::Value& value, std::string_view key) {
  const json::Value* member = value.find(key);
  // Null both when the key is absent and when its value is not a string.
  return member != nullptr && member->is_string() ? &member->as_string() : nullptr;
}

// The content of the last user message of a chat request body.
std::optional<std::string> user_prompt(std::string_view body) {
  Result<json::Value> parsed = json::parse_value(body);
  if (!parsed) return std::nullopt;
  const json::Value* messages = parsed->find("messages");
  if (messages == nullptr || !messages->is_array()) return std::nullopt;
  std::optional<std::string> prompt;
  for (const json::Value& message : messages->as_array()) {
    const std::string* role = string_member(message, "role");
    const std::string* content = string_member(message, "content");
    // A later user message replaces an earlier one, and one without string content is skipped, so
    // the result is the last user message that has text.
    if (role != nullptr && *role == "user" && content != nullptr) prompt = *content;
  }
  return prompt;
}

// The sentences after "Input JSON: ", answered each with its echo; none when the prompt holds
// no such list.
std::optional<std::string> echo_batch(std::string_view prompt) {
  const size_t marker = prompt.find(kBatchMarker);
  if (marker == std::string_view::npos) return std::nullopt;
  // Only the first marker counts; the list runs from the first '[' after it to the last ']' in the
  // prompt, so brackets inside sentence texts do not cut it short.
  std::string_view list = prompt.substr(marker + kBatchMarker.size());
  const size_t open = list.find('[');
  const size_t close = list.rfind(']');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    return std::nullopt;
  }
  Result<json::Value> sentences = json::parse_value(list.substr(open, close - open + 1));
  if (!sentences || !sentences->is_array()) return std::nullopt;
  json::Value::Array results;
  for (const json::Value& sentence : sentences->as_array()) {
    const std::string* sid = string_member(sentence, "sid");
    const std::string* text = string_member(sentence, "text");
    // Entries lacking a string sid or text are dropped instead of failing the whole batch.
    if (sid == nullptr || text == nullptr) continue;
    json::Value sid_value(*sid);
    json::Value translation(echo_translation(*text));
    results.push_back(object_of({{"sid", &sid_value}, {"translation", &translation}}));
  }
  // For example [{"sid":"s1","text":"Hi"}] gives [{"sid":"s1","translation":"[[Hi]]"}].
  return json::write_compact(json::Value(std::move(results)));
}

uint64_t number_or(const json::Value& object, std::string_view key, uint64_t fallback) {
  const json::Value* member = object.find(key);
  // Only an unsigned JSON number counts; a missing member or any other type gives the fallback.
  return member != nullptr && member->type() == json::Value::Type::Unsigned ? member->as_unsigned()
                                                                            : fallback;
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    // Names match without regard to ASCII case, and the first match wins when a header repeats.
    if (equals_ignore_ascii_case(key, name)) return value;
  }
  return std::nullopt;
}

std::vector<std::string> RecordedRequest::header_names() const {
  std::vector<std::string> names;
  // Kept in received order, repeats included.
  for (const auto& header : headers) names.push_back(header.first);
  return names;
}

std::string echo_translation(std::string_view text) { return "[[" + std::string(text) + "]]"; }

ScriptedReply json_reply(int status, std::string body) {
  ScriptedReply reply;
  reply.status = status;
  reply.headers = {{"Content-Type", "application/json"}};
  reply.body = std::move(body);
  return reply;
}

ScriptedReply chat_reply_json(std::string_view content_json) {
  // content_json goes into the body unescaped, so it must already be valid JSON; chat_reply does
  // the escaping for plain text.
  return json_reply(200, R"({"choices":[{"message":{"role":"assistant","content":)" +
                             std::string(content_json) + "}}]}");
}

ScriptedReply chat_reply(std::string_view content) {
  return chat_reply_json(json::write_compact(json::Value(std::string(content))));
}

ScriptedReply model_list_reply(const std::vector<std::string>& ids) {
  json::Value::Array data;
  for (const std::string& id : ids) {
    json::Value id_value(id);
    data.push_back(object_of({{"id", &id_value}}));
  }
  json::Value list(std::move(data));
  return json_reply(200, json::write_compact(object_of({{"data", &list}})));
}

ScriptedReply redirect_reply(int status, std::string location) {
  ScriptedReply reply;
  reply.status = status;
  // The status is taken as given and no body is set.
  reply.headers = {{"Location", std::move(location)}};
  return reply;
}

namespace detail {

std::optional<ScriptedReply> echo_reply(const RecordedRequest& request) {
  const std::string_view path = path_of(request.target);
  // Because the query string is dropped, the path alone decides; a GET ending in "/models" lists
  // only kEchoModelId.
  if (request.method == "GET" && path.ends_with("/models")) {
    return model_list_reply({std::string(kEchoModelId)});
  }
  // Any other method or path yields none, and the server then falls back to its unscripted reply.
  if (request.method != "POST" || !path.ends_with("/chat/completions")) return std::nullopt;
  const std::optional<std::string> prompt = user_prompt(request.body);
  // A chat body that does not parse, or has no user message with text, gets a 400 error body.
  if (!prompt) return json_reply(400, R"({"error":{"message":"no user message"}})");
  if (std::optional<std::string> batch = echo_batch(*prompt)) return chat_reply(*batch);
  return chat_reply(echo_translation(*prompt));
}

std::optional<std::vector<ScriptedReply>> parse_control_replies(std::string_view body) {
  Result<json::Value> parsed = json::parse_value(body);
  // Any malformed item rejects the whole list, so none of it is queued.
  if (!parsed || !parsed->is_array()) return std::nullopt;
  std::vector<ScriptedReply> replies;
  for (const json::Value& item : parsed->as_array()) {
    if (!item.is_object()) return std::nullopt;
    ScriptedReply reply;
    // Missing or non-unsigned numbers take the defaults: status 200, no delay and no dripping.
    reply.status = static_cast<int>(number_or(item, "status", 200));
    reply.delay_before_head = std::chrono::milliseconds(number_or(item, "delayMs", 0));
    reply.drip_bytes = number_or(item, "dripBytes", 0);
    reply.drip_interval = std::chrono::milliseconds(number_or(item, "dripIntervalMs", 0));
    const json::Value* close = item.find("closeWithoutReply");
    // Only a JSON true closes without a reply; any other value counts as false.
    reply.close_without_reply = close != nullptr && close->is_bool() && close->as_bool();
    if (const json::Value* body_value = item.find("body")) {
      // A string body is sent as is; any other JSON value is sent in its compact serialized form.
      reply.body = body_value->is_string() ? body_value->as_string() : json::write_compact(*body_value);
    }
    if (const json::Value* headers = item.find("headers"); headers && headers->is_array()) {
      for (const json::Value& pair : headers->as_array()) {
        // Each header must be a two-string array such as ["X-A","1"]; anything else rejects the
        // whole list.
        if (!pair.is_array() || pair.as_array().size() != 2 || !pair.as_array()[0].is_string() ||
            !pair.as_array()[1].is_string()) {
          return std::nullopt;
        }
        reply.headers.emplace_back(pair.as_array()[0].as_string(), pair.as_array()[1].as_string());
      }
    }
    replies.push_back(std::move(reply));
  }
  return replies;
}

// Lists requests in arrival order as objects with method, target, headers and body; headers are
// kept as [name, value] pairs so repeats and order survive.
std::string recorded_requests_json(const std::vector<RecordedRequest>& requests) {
  json::Value::Array list;
  for (const RecordedRequest& request : requests) {
    json::Value::Array headers;
    for (const auto& [name, value] : request.headers) {
      json::Value::Array pair;
      pair.emplace_back(name);
      pair.emplace_back(value);
      headers.emplace_back(std::move(pair));
    }
    json::Value method(request.method);
    json::Value target(request.target);
    json::Value header_list(std::move(headers));
    json::Value body(request.body);
    list.push_back(object_of(
        {{"method", &method}, {"target", &target}, {"headers", &header_list}, {"body", &body}}));
  }
  return json::write_compact(json::Value(std::move(list)));
}

}  // namespace detail
}  // namespace tessary::test_support
