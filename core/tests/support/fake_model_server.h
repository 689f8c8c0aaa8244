// FOR TESTS ONLY: an OpenAI-compatible model service on 127.0.0.1, in-process. Every request
// is recorded (method, target, headers in order, body) before it is answered; the answers are
// scripted one per request, in order (a delay before the head, any status and headers, raw
// bytes, a body dripped a few bytes at a time, a connection closed without a reply). In echo
// mode the requests without a scripted answer get one made from them: a sentence batch comes
// back with each sentence's text wrapped in a marker, any other chat request with its user
// prompt wrapped, a model list with one model.
//
// The port is free and chosen by the system, and never one whose number contains 401, 402,
// 404, 429, 502, 503 or 504: addresses appear in error texts, which are matched for those
// digits. With `tls` it speaks HTTPS with a certificate made at start-up for 127.0.0.1.
//
// Requests whose path begins with "/_control/" steer the server instead (for the end-to-end
// tests, which run it as a program): POST "/_control/replies" queues a JSON array of answers
// ({"status", "headers": [[name, value], ...], "body", "delayMs", "closeWithoutReply"}),
// GET "/_control/requests" lists what was recorded, POST "/_control/reset" forgets both.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessary::test_support {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
  std::string method;
  std::string target;  // path and query as sent
  HeaderList headers;  // in the order sent, names as written
  std::string body;

  // The first header of that name, ASCII case ignored; none when absent.
  std::optional<std::string> header(std::string_view name) const;
  std::vector<std::string> header_names() const;
};

struct ScriptedReply {
  std::chrono::milliseconds delay_before_head{0};
  int status = 200;
  // Sent after the status line; "Content-Length" (unless given here) and "Connection: close"
  // follow them.
  HeaderList headers;
  std::string body;
  // The body in pieces of this many bytes with `drip_interval` between them; 0 sends it whole.
  size_t drip_bytes = 0;
  std::chrono::milliseconds drip_interval{0};
  bool close_without_reply = false;
  // These bytes exactly, instead of a head and body built from the fields above.
  std::optional<std::string> raw;
};

struct FakeServerOptions {
  bool tls = false;
  bool echo = false;
  std::chrono::milliseconds echo_delay{0};
};

// What echo mode makes of a sentence's text.
std::string echo_translation(std::string_view text);
inline constexpr std::string_view kEchoModelId = "echo-model";

class FakeModelServer {
 public:
  explicit FakeModelServer(FakeServerOptions options = {});
  FakeModelServer(const FakeModelServer&) = delete;
  FakeModelServer& operator=(const FakeModelServer&) = delete;
  ~FakeModelServer();  // stops at once, cutting any reply still being sent

  // Why the server did not start (no loopback port, no TLS certificate); empty when it runs.
  const std::string& failure() const;

  uint16_t port() const;
  std::string origin() const;    // "http://127.0.0.1:{port}" (https with TLS)
  std::string base_url() const;  // origin() + "/v1"
  // The PEM certificate of a TLS server, for a client that is to trust it.
  const std::string& certificate_pem() const;

  void push(ScriptedReply reply);
  std::vector<RecordedRequest> requests() const;
  void reset();

  void stop();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// Answers in the shapes services send.
ScriptedReply json_reply(int status, std::string body);
// {"choices":[{"message":{"content":<content_json>}}]} with status 200.
ScriptedReply chat_reply_json(std::string_view content_json);
// The same with a string content.
ScriptedReply chat_reply(std::string_view content);
// {"data":[{"id":...}, ...]} with status 200.
ScriptedReply model_list_reply(const std::vector<std::string>& ids);
ScriptedReply redirect_reply(int status, std::string location);

// A loopback port with nothing listening on it (and none of the digit groups above).
uint16_t unused_loopback_port();

}  // namespace tessary::test_support
