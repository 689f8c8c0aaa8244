// One chat-completion exchange against the fake model server: what goes out, how each kind of
// reply and each transport failure is worded, redirects, TLS, limits, and that no message
// carries the key.
#include <gtest/gtest.h>

#include <thread>

#include "json/record.h"
#include "providers/body_text.h"
#include "providers/exchange.h"
#include "providers/http_status.h"
#include "providers/reply_reading.h"
#include "support/fake_model_server.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;
using test_support::FakeModelServer;
using test_support::FakeServerOptions;
using test_support::ScriptedReply;

constexpr std::string_view kKey = "sk-test-7f3a9c";
constexpr std::string_view kLabel = "Custom · m-1";

ProviderConfig custom_account(std::string base_url, std::optional<std::string> key = std::string(kKey)) {
  ProviderConfig account;
  account.id = "custom";
  account.label = std::string(kLabel);
  account.kind = ProviderKind::OpenAiCompatible;
  account.base_url = std::move(base_url);
  account.api_key = std::move(key);
  return account;
}

ChatCompletionParams chat_params(ProviderConfig account) {
  ChatCompletionParams params;
  params.provider = std::move(account);
  params.model = "m-1";
  params.temperature = 0.3f;
  params.system_prompt = "Translate.";
  params.user_prompt = "Hello";
  return params;
}

std::string outcome(const Result<std::string>& result) {
  return result ? "ok: " + *result : "error: " + result.error();
}

class Exchange : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(server_.failure(), ""); }

  Result<std::string> send(ExchangeOptions options = {}) {
    return send_chat_completion(chat_params(custom_account(server_.base_url())), options);
  }
  std::string chat_address() const { return server_.base_url() + "/chat/completions"; }

  FakeModelServer server_;
};

TEST_F(Exchange, SendsThePostWithTwoHeadersAndTheCompactBody) {
  server_.push(test_support::chat_reply("Bonjour"));
  EXPECT_EQ(outcome(send()), "ok: Bonjour");

  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/v1/chat/completions");
  EXPECT_EQ(request.header_names(),
            (std::vector<std::string>{"Host", "Content-Type", "Authorization", "Content-Length"}));
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.header("Authorization"), "Bearer " + std::string(kKey));
  EXPECT_EQ(request.body,
            R"({"messages":[{"content":"Translate.","role":"system"},{"content":"Hello","role":"user"}],"model":"m-1","temperature":0.30000001192092896})");
}

TEST_F(Exchange, SendsALargeBodyWithoutAskingToContinue) {
  server_.push(test_support::chat_reply("ok"));
  ChatCompletionParams params = chat_params(custom_account(server_.base_url()));
  params.user_prompt.assign(2 << 20, 'x');
  EXPECT_EQ(outcome(send_chat_completion(params)), "ok: ok");
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0].header("Expect"), std::nullopt);
  EXPECT_GT(server_.requests()[0].body.size(), size_t{2} << 20);
}

struct ReplyCase {
  std::string_view name;
  ScriptedReply reply;
  std::string expected;  // "ok: {text}" or "error: {message}"
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

std::string many_x(size_t n) { return std::string(n, 'x'); }

ScriptedReply with_type(ScriptedReply reply, std::string content_type) {
  reply.headers = {{"Content-Type", std::move(content_type)}};
  return reply;
}

const ReplyCase kReplyCases[] = {
    {"string content", test_support::chat_reply("  Bonjour  "), "ok:   Bonjour  "},
    {"created status", [] { auto r = test_support::chat_reply("Oui"); r.status = 201; return r; }(),
     "ok: Oui"},
    {"text parts", test_support::chat_reply_json(
                       R"([{"type":"text","text":"one"},{"type":"image"},{"text":"two"}])"),
     "ok: one\ntwo"},
    {"parts without text", test_support::chat_reply_json(R"(["plain",{"text":7}])"),
     "error: Provider returned a response without text content."},
    {"empty parts", test_support::chat_reply_json("[]"),
     "error: Provider returned a response without text content."},
    {"null content", test_support::chat_reply_json("null"),
     "error: Provider returned an unsupported response format."},
    {"object content", test_support::chat_reply_json(R"({"text":"x"})"),
     "error: Provider returned an unsupported response format."},
    {"number content", test_support::chat_reply_json("3"),
     "error: Provider returned an unsupported response format."},
    {"second choice ignored",
     test_support::json_reply(200, R"({"choices":[{"message":{"content":"a"}},{"message":{"content":"b"}}]})"),
     "ok: a"},
    {"no choices", test_support::json_reply(200, R"({"choices":[]})"),
     "error: Custom · m-1 returned no choices."},
    {"not json", test_support::json_reply(200, "Service is warming up"),
     "error: Custom · m-1 returned unreadable JSON: expected value at line 1 column 1 (body: "
     "Service is warming up)"},
    {"error object instead of choices",
     test_support::json_reply(200, R"({"error":{"message":"Upstream overloaded"}})"),
     "error: Custom · m-1 returned unreadable JSON: missing field `choices` at line 1 column 43 "
     "(body: Upstream overloaded)"},
    {"no content", test_support::json_reply(204, ""),
     "error: Custom · m-1 returned unreadable JSON: EOF while parsing a value at line 1 column 0 "
     "(body: )"},
    {"unauthorized with error object",
     test_support::json_reply(401, R"({"error":{"message":"Invalid key","code":401}})"),
     "error: Custom · m-1 error: 401 Unauthorized Invalid key"},
    {"rate limited", test_support::json_reply(429, ""),
     "error: Custom · m-1 error: 429 Too Many Requests"},
    {"server error", test_support::json_reply(500, "  "),
     "error: Custom · m-1 error: 500 Internal Server Error"},
    {"unknown status", test_support::json_reply(599, R"({"message":"odd"})"),
     "error: Custom · m-1 error: 599 <unknown status code> odd"},
    {"long text error", test_support::json_reply(400, many_x(1000)),
     "error: Custom · m-1 error: 400 Bad Request " + many_x(280) + "..."},
    {"redirect without location", test_support::json_reply(302, R"({"error":"moved"})"),
     "error: Custom · m-1 error: 302 Found moved"},
    {"latin-1 body",
     with_type(test_support::json_reply(200, "{\"choices\":[{\"message\":{\"content\":\"caf\xE9\"}}]}"),
               "application/json; charset=ISO-8859-1"),
     "ok: caf\xC3\xA9"},
    {"invalid utf-8 body",
     with_type(test_support::json_reply(200, "{\"choices\":[{\"message\":{\"content\":\"a\xFF" "b\"}}]}"),
               "application/json"),
     "ok: a\xEF\xBF\xBD" "b"},
    {"key echoed by the service",
     test_support::json_reply(401, R"({"error":{"message":"Incorrect API key provided: sk-test-7f3a9c"}})"),
     "error: Custom · m-1 error: 401 Unauthorized Incorrect API key provided: ***"},
};

class ExchangeReplies : public Exchange, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ExchangeReplies, AreReadOrWorded) {
  const ReplyCase& c = GetParam();
  ScriptedReply reply = c.reply;
  server_.push(std::move(reply));
  EXPECT_EQ(outcome(send()), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Replies, ExchangeReplies, ::testing::ValuesIn(kReplyCases),
                         [](const auto& info) {
                           std::string name(info.param.name);
                           for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

TEST_F(Exchange, RefusedConnectionIsAFailedSend) {
  const std::string base = "http://127.0.0.1:" + std::to_string(test_support::unused_loopback_port()) + "/v1";
  EXPECT_EQ(outcome(send_chat_completion(chat_params(custom_account(base)))),
            "error: error sending request for url (" + base + "/chat/completions)");
}

TEST_F(Exchange, ConnectionClosedBeforeTheHeadIsAFailedSend) {
  ScriptedReply reply;
  reply.close_without_reply = true;
  server_.push(std::move(reply));
  EXPECT_EQ(outcome(send()), "error: error sending request for url (" + chat_address() + ")");
}

TEST_F(Exchange, HeadThatComesTooLateIsAFailedSend) {
  ScriptedReply reply = test_support::chat_reply("late");
  reply.delay_before_head = 30s;
  server_.push(std::move(reply));
  ExchangeOptions options;
  options.http.total_timeout = 300ms;
  EXPECT_EQ(outcome(send(options)), "error: error sending request for url (" + chat_address() + ")");
}

TEST_F(Exchange, BodyThatStallsIsAFailedRead) {
  ScriptedReply reply = test_support::chat_reply("a reply that never ends arriving");
  reply.drip_bytes = 8;
  reply.drip_interval = 30s;
  server_.push(std::move(reply));
  // Long enough for the head to arrive on a busy machine; the rest of the body never does.
  ExchangeOptions options;
  options.http.total_timeout = 1500ms;
  EXPECT_EQ(outcome(send(options)),
            "error: Custom · m-1 response read failed: request or response body error");
}

TEST_F(Exchange, BodyLargerThanTheCapIsAFailedRead) {
  server_.push(test_support::chat_reply(many_x(4096)));
  ExchangeOptions options;
  options.http.max_body_bytes = 1024;
  EXPECT_EQ(outcome(send(options)),
            "error: Custom · m-1 response read failed: the reply body is larger than 1 KiB");
}

TEST(ExchangeLimits, AreFifteenSecondsToConnectAndNinetyInAll) {
  const ExchangeOptions production;
  EXPECT_EQ(production.http.connect_timeout, 15s);
  EXPECT_EQ(production.http.total_timeout, 90s);
  EXPECT_EQ(production.http.max_body_bytes, size_t{32} << 20);
  EXPECT_EQ(production.http.max_redirects, 10);
  EXPECT_TRUE(production.http.trusted_certificates_pem.empty());
  EXPECT_EQ(production.openrouter_host, "https://openrouter.ai");
}

TEST(ExchangeTls, RefusesAServerItDoesNotTrust) {
  FakeModelServer tls({.tls = true});
  ASSERT_EQ(tls.failure(), "");
  tls.push(test_support::chat_reply("never read"));
  EXPECT_EQ(outcome(send_chat_completion(chat_params(custom_account(tls.base_url())))),
            "error: error sending request for url (" + tls.base_url() + "/chat/completions)");
  EXPECT_TRUE(tls.requests().empty());

  ExchangeOptions trusting;
  trusting.http.trusted_certificates_pem = tls.certificate_pem();
  EXPECT_EQ(outcome(send_chat_completion(chat_params(custom_account(tls.base_url())), trusting)),
            "ok: never read");
}

TEST(ExchangeRedirects, NeverLeaveHttpsForPlainHttp) {
  FakeModelServer tls({.tls = true});
  FakeModelServer plain;
  ASSERT_EQ(tls.failure() + plain.failure(), "");
  tls.push(test_support::redirect_reply(302, plain.base_url() + "/chat/completions"));
  ExchangeOptions options;
  options.http.trusted_certificates_pem = tls.certificate_pem();
  EXPECT_EQ(outcome(send_chat_completion(chat_params(custom_account(tls.base_url())), options)),
            "error: Custom · m-1 error: 302 Found");
  EXPECT_TRUE(plain.requests().empty());
}

TEST(ExchangeRedirects, KeepTheKeyWithinItsOriginAndRewriteAPostAsBrowsersDo) {
  FakeModelServer first;
  FakeModelServer second;
  ASSERT_EQ(first.failure() + second.failure(), "");
  first.push(test_support::redirect_reply(307, "/v2/chat/completions"));
  first.push(test_support::redirect_reply(302, second.base_url() + "/chat/completions"));
  second.push(test_support::chat_reply("moved"));
  EXPECT_EQ(outcome(send_chat_completion(chat_params(custom_account(first.base_url())))),
            "ok: moved");

  const auto on_first = first.requests();
  ASSERT_EQ(on_first.size(), 2u);
  EXPECT_EQ(on_first[1].target, "/v2/chat/completions");
  EXPECT_EQ(on_first[1].method, "POST");
  EXPECT_EQ(on_first[1].header("Authorization"), "Bearer " + std::string(kKey));
  EXPECT_EQ(on_first[1].body, on_first[0].body);

  const auto on_second = second.requests();
  ASSERT_EQ(on_second.size(), 1u);
  EXPECT_EQ(on_second[0].method, "GET");
  EXPECT_EQ(on_second[0].header_names(), std::vector<std::string>{"Host"});
  EXPECT_EQ(on_second[0].body, "");
}

TEST_F(Exchange, StopsFollowingPastTheRedirectLimit) {
  for (int i = 0; i < 3; ++i) server_.push(test_support::redirect_reply(307, chat_address()));
  ExchangeOptions options;
  options.http.max_redirects = 2;
  EXPECT_EQ(outcome(send(options)), "error: error following redirect for url (" + chat_address() + ")");
}

TEST_F(Exchange, AddressesInMessagesLoseTheirUserInformation) {
  const std::string port = std::to_string(test_support::unused_loopback_port());
  const auto result = send_chat_completion(
      chat_params(custom_account("http://reader:hunter2@127.0.0.1:" + port + "/v1")));
  EXPECT_EQ(outcome(result),
            "error: error sending request for url (http://127.0.0.1:" + port + "/v1/chat/completions)");
}

TEST_F(Exchange, KeyInTheAddressIsConcealed) {
  const std::string port = std::to_string(test_support::unused_loopback_port());
  const auto result = send_chat_completion(
      chat_params(custom_account("http://127.0.0.1:" + port + "/v1?key=" + std::string(kKey))));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().find(kKey), std::string::npos) << result.error();
  EXPECT_NE(result.error().find("?key=***"), std::string::npos) << result.error();
}

TEST_F(Exchange, AddressThatIsNotHttpIsABuilderError) {
  EXPECT_EQ(outcome(send_chat_completion(chat_params(custom_account("ftp://127.0.0.1/v1")))),
            "error: builder error for url (ftp://127.0.0.1/v1/chat/completions)");
  EXPECT_EQ(outcome(send_chat_completion(chat_params(custom_account("not an address")))),
            "error: builder error");
}

TEST_F(Exchange, AccountThatIsNotReadySendsNothing) {
  EXPECT_EQ(outcome(send_chat_completion(chat_params(custom_account(server_.base_url(), "   ")))),
            "error: Custom · m-1 API key is missing.");
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(Exchange, OpenRouterPostsToItsFixedPathWhateverTheBaseUrl) {
  server_.push(test_support::chat_reply("routed"));
  ChatCompletionParams params = chat_params(custom_account("https://ignored.example/v1"));
  params.provider.kind = ProviderKind::OpenRouter;
  ExchangeOptions options;
  options.openrouter_host = server_.origin();
  EXPECT_EQ(outcome(send_chat_completion(params, options)), "ok: routed");
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0].target, "/api/v1/chat/completions");
}

TEST(ExchangeConcurrency, ExchangesOnSeveralThreadsShareNothing) {
  FakeModelServer echo({.echo = true});
  ASSERT_EQ(echo.failure(), "");
  constexpr int kThreads = 8;
  constexpr int kEach = 4;
  std::vector<std::vector<std::string>> outcomes(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        ChatCompletionParams params = chat_params(custom_account(echo.base_url()));
        params.user_prompt = "prompt " + std::to_string(t) + "." + std::to_string(i);
        outcomes[t].push_back(outcome(send_chat_completion(params)));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kEach; ++i) {
      EXPECT_EQ(outcomes[t][i], "ok: [[prompt " + std::to_string(t) + "." + std::to_string(i) + "]]");
    }
  }
  EXPECT_EQ(echo.requests().size(), size_t{kThreads * kEach});
}

// --- reading error bodies, without a server ------------------------------------------------

struct ErrorBodyCase {
  std::string body;
  std::string message;
};

void PrintTo(const ErrorBodyCase& c, std::ostream* os) { *os << "body " << c.body.size() << " bytes"; }

class ProviderErrorMessage : public ::testing::TestWithParam<ErrorBodyCase> {};

TEST_P(ProviderErrorMessage, IsTheFirstStringPointerElseTheBody) {
  EXPECT_EQ(extract_provider_error_message(GetParam().body), GetParam().message) << GetParam().body;
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, ProviderErrorMessage,
    ::testing::Values(
        ErrorBodyCase{"", ""}, ErrorBodyCase{" \n ", ""},
        ErrorBodyCase{R"({"error":{"message":" Nested "},"message":"top"})", "Nested"},
        ErrorBodyCase{R"({"error":{"message":"  "},"message":"top"})", "top"},
        ErrorBodyCase{R"({"error":"  plain  "})", "plain"},
        ErrorBodyCase{R"({"error":{"code":5}})", R"({"error":{"code":5}})"},
        ErrorBodyCase{R"({"message":42})", R"({"message":42})"},
        ErrorBodyCase{"  <html>Bad gateway</html>  ", "<html>Bad gateway</html>"}));

TEST(TruncateErrorText, CutsBeforeACharacterThatWouldNotFit) {
  EXPECT_EQ(truncate_error_text(std::string(280, 'a')), std::string(280, 'a'));
  // 279 ASCII bytes, then "é" (two bytes) whose second byte would be the 281st.
  const std::string text = std::string(279, 'a') + "\xC3\xA9" + "tail";
  EXPECT_EQ(truncate_error_text(text), std::string(279, 'a') + "...");
  EXPECT_EQ(truncate_error_text("  short  "), "short");
}

struct DecodeCase {
  std::string bytes;
  std::string content_type;
  std::string text;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << "[" << c.content_type << "]"; }

class BodyDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(BodyDecoding, FollowsTheCharsetAndReplacesWhatDoesNotDecode) {
  EXPECT_EQ(decode_body_text(GetParam().bytes, GetParam().content_type), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Charsets, BodyDecoding,
    ::testing::Values(
        DecodeCase{"caf\xE9 \x80", "text/plain; charset=\"latin1\"", "caf\xC3\xA9 \xE2\x82\xAC"},
        DecodeCase{"caf\xE9", "text/plain;format=flowed; Charset = ISO-8859-1 ", "caf\xC3\xA9"},
        DecodeCase{"ok \xE2\x82", "application/json", "ok \xEF\xBF\xBD"},
        DecodeCase{"\xEF\xBB\xBF{}", "application/json; charset=latin1", "{}"},
        DecodeCase{std::string("\xFF\xFEh\0i\0", 6), "", "hi"},
        DecodeCase{std::string("h\0i\0", 4), "text/plain; charset=utf-16", "hi"},
        DecodeCase{"\x82\xA0", "text/plain; charset=Shift_JIS", "\xE3\x81\x82"},
        DecodeCase{"plain \xFF", "text/plain; charset=no-such-charset", "plain \xEF\xBF\xBD"}));

TEST(StatusPhrases, ComeFromOurOwnTable) {
  EXPECT_EQ(http_status_text(401), "401 Unauthorized");
  EXPECT_EQ(http_status_text(429), "429 Too Many Requests");
  EXPECT_EQ(http_status_text(503), "503 Service Unavailable");
  EXPECT_EQ(http_status_text(418), "418 <unknown status code>");
  EXPECT_EQ(http_status_text(600), "600 <unknown status code>");
}

}  // namespace
}  // namespace tessary
