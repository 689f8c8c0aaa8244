// Reading what a model service answers: the text of a chat completion, the ids of a model
// list, and the short message of an error reply. Shared by the chat exchange and the model
// list, so both word their failures alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "json/value.h"
#include "records/model_replies.h"

namespace tessary {

// Error bodies and previews are cut to this many bytes (then "..." follows).
inline constexpr size_t kErrorTextLimit = 280;

// The reply text of a message's content: a string as it is; an array's text parts joined by
// line feeds ("Provider returned a response without text content." when that is blank);
// anything else "Provider returned an unsupported response format.".
Result<std::string> extract_response_text(const json::Value& content);

// The string "text" members of an array's object elements, in order; other elements skipped.
std::vector<std::string> collect_text_parts(const json::Value::Array& parts);

// The message an error body carries: the first non-blank string of "/error/message",
// "/message", "/error"; else the body itself. Trimmed and cut; empty for a blank body.
std::string extract_provider_error_message(std::string_view body);

// Trimmed, and cut to the longest prefix of at most 280 bytes ending on a character boundary
// followed by "..." when longer.
std::string truncate_error_text(std::string_view text);

// "{label} error: {status} {message}", or without the message when the body gives none.
std::string status_failure_message(std::string_view label, int status, std::string_view body);

// The first choice's text of a successful chat reply body, or the message of why there is none.
Result<std::string> read_chat_completion_reply(std::string_view label, std::string_view body);

// The ids of a successful model-list reply body, in reply order, each as delivered, without
// blank ones and without repeats.
Result<std::vector<std::string>> read_model_list_reply(std::string_view label,
                                                       std::string_view body);
std::vector<std::string> collect_model_ids(const ModelListResponse& reply);

}  // namespace tessary
