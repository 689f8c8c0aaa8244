// FOR TESTS ONLY: the fake model server's answers that it makes itself (echo mode and the
// control requests), apart from its sockets.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/fake_model_server.h"

namespace tessary::test_support::detail {

inline constexpr std::string_view kControlPrefix = "/_control/";

// Echo mode's answer to a chat request or a model list; none for anything else.
std::optional<ScriptedReply> echo_reply(const RecordedRequest& request);

// The answers of a "/_control/replies" body, or none when it is not such a list.
std::optional<std::vector<ScriptedReply>> parse_control_replies(std::string_view body);

// What "/_control/requests" answers.
std::string recorded_requests_json(const std::vector<RecordedRequest>& requests);

}  // namespace tessary::test_support::detail
