// The fake model server's own promises, through the real client: its port, echo mode and the
// control requests the end-to-end tests steer it with.
#include <gtest/gtest.h>

#include "json/value.h"
#include "providers/exchange.h"
#include "providers/http_client.h"
#include "support/fake_model_server.h"

namespace tessary {
namespace {

using test_support::FakeModelServer;

// Each entry is an HTTP status code as digit text. The first test checks that the port's decimal
// text contains none of them as a substring, so port 15029 would fail on "502" and port 14044 on
// "404".
constexpr std::string_view kAvoided[] = {"401", "402", "404", "429", "502", "503", "504"};

// Builds an Ollama-kind account aimed at the given base URL. Its label "Ollama" is the word the
// client's error text starts with, as in the 429 check below.
ProviderConfig local_account(std::string base_url) {
  ProviderConfig account;
  account.id = "ollama";
  account.label = "Ollama";
  account.kind = ProviderKind::Ollama;
  account.base_url = std::move(base_url);
  return account;
}

// Sends one raw HTTP request through a new client made from default-initialized options. If the
// client can't be created, its error is returned. Otherwise the send result is returned, and a
// non-2xx status still counts as a response.
Result<HttpResponse> exchange(HttpMethod method, std::string url, std::string body = {}) {
  Result<HttpClient> client = HttpClient::create({});
  if (!client) return std::move(client).take_error();
  HttpRequest request;
  request.method = method;
  request.url = std::move(url);
  request.body = std::move(body);
  return client->send(request);
}

TEST(FakeModelServer, PortNeverHoldsTheDigitsErrorTextsAreMatchedFor) {
  FakeModelServer server;
  ASSERT_EQ(server.failure(), "");
  const std::string port = std::to_string(server.port());
  for (std::string_view digits : kAvoided) EXPECT_EQ(port.find(digits), std::string::npos) << port;
  // base_url is the loopback origin plus "/v1". Control requests use origin() with no suffix, so
  // they never share a path with the model API.
  EXPECT_EQ(server.base_url(), "http://127.0.0.1:" + port + "/v1");
}

TEST(FakeModelServer, EchoesASentenceBatchAndAnyOtherPrompt) {
  FakeModelServer server({.echo = true, .echo_delay = std::chrono::milliseconds(5)});
  ASSERT_EQ(server.failure(), "");
  ChatCompletionParams params;
  params.provider = local_account(server.base_url());
  params.model = "echo-model";
  params.user_prompt = R"(Translate into French.
Input JSON: [{"sid":"d1:p1:a","text":"Hello"},{"sid":"d1:p1:b","text":"World"}])";
  Result<std::string> batch = send_chat_completion(params);
  ASSERT_TRUE(batch.ok()) << batch.error();
  // In echo mode, an "Input JSON:" array of sid/text records comes back as sid/translation records
  // in the same order, each text wrapped in double brackets. For example "Hello" becomes
  // "[[Hello]]".
  EXPECT_EQ(*batch, R"([{"sid":"d1:p1:a","translation":"[[Hello]]"},{"sid":"d1:p1:b","translation":"[[World]]"}])");

  params.user_prompt = "Define: cat";
  Result<std::string> other = send_chat_completion(params);
  ASSERT_TRUE(other.ok()) << other.error();
  // A prompt without that array is echoed whole inside double brackets.
  EXPECT_EQ(*other, "[[Define: cat]]");
}

TEST(FakeModelServer, IsSteeredByItsControlRequests) {
  FakeModelServer server;
  ASSERT_EQ(server.failure(), "");
  // Queues one scripted reply with status 429, a Retry-After header and a JSON error body. The
  // control request itself is answered with 200.
  auto queued = exchange(HttpMethod::Post, server.origin() + "/_control/replies",
                         R"([{"status":429,"headers":[["Retry-After","1"]],"body":{"error":"slow down"}}])");
  ASSERT_TRUE(queued.ok()) << queued.error();
  EXPECT_EQ(queued->status, 200);

  ChatCompletionParams params;
  params.provider = local_account(server.base_url());
  params.model = "m";
  // No prompt is set, because the queued 429 answers the next model request whatever it carries.
  Result<std::string> limited = send_chat_completion(params);
  ASSERT_FALSE(limited.ok());
  // The error text joins the account label, the status code, its reason phrase and the body's
  // "error" string.
  EXPECT_EQ(limited.error(), "Ollama error: 429 Too Many Requests slow down");

  auto recorded = exchange(HttpMethod::Get, server.origin() + "/_control/requests");
  ASSERT_TRUE(recorded.ok()) << recorded.error();
  Result<json::Value> list = json::parse_value(recorded->body);
  ASSERT_TRUE(list.ok()) << recorded->body;
  ASSERT_TRUE(list->is_array());
  ASSERT_EQ(list->as_array().size(), 1u);  // the control requests themselves are not recorded
  const json::Value& first = list->as_array()[0];
  EXPECT_EQ(first.find("method")->as_string(), "POST");
  EXPECT_EQ(first.find("target")->as_string(), "/v1/chat/completions");
  // Headers are recorded as ordered name/value pairs, and Host is the first one sent.
  EXPECT_EQ(first.find("headers")->as_array()[0].as_array()[0].as_string(), "Host");
  // The client writes JSON keys in sorted order, so "messages" is the body's first key.
  EXPECT_TRUE(first.find("body")->as_string().starts_with(R"({"messages":[)"));

  auto reset = exchange(HttpMethod::Post, server.origin() + "/_control/reset");
  ASSERT_TRUE(reset.ok()) << reset.error();
  // The reset empties the same request record that the GET control request returned, and the
  // server() accessor reads it directly.
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace tessary
