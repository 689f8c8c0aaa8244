// Model lists against the fake model server: the GET that goes out and the ids that come back.
#include <gtest/gtest.h>

#include "providers/exchange.h"
#include "support/fake_model_server.h"

namespace tessary {
namespace {

using test_support::FakeModelServer;

// Every account has id "acc" and label "Acc". The label starts each error text, as in "Acc error:
// 401 Unauthorized".
ProviderConfig account(ProviderKind kind, std::string base_url, std::optional<std::string> key) {
  ProviderConfig config;
  config.id = "acc";
  config.label = "Acc";
  config.kind = kind;
  config.base_url = std::move(base_url);
  config.api_key = std::move(key);
  return config;
}

// Flattens a result into one comparable string. An error becomes "error: " plus its message, and a
// success becomes "ok:" followed by each id in brackets. An empty list gives exactly "ok:", and an
// id " x " shows as "[ x ]", so surrounding spaces stay visible.
std::string outcome(const Result<std::vector<std::string>>& result) {
  if (!result) return "error: " + result.error();
  std::string joined = "ok:";
  for (const std::string& id : *result) joined += " [" + id + "]";
  return joined;
}

class ModelList : public ::testing::Test {
 protected:
  // Stops each test before any request if the fixture's server reported a start failure.
  void SetUp() override { ASSERT_EQ(server_.failure(), ""); }
  // Uses an OpenAI-compatible account with the default key "sk-m". A blank key exercises the
  // missing-key check.
  Result<std::vector<std::string>> fetch(std::optional<std::string> key = "sk-m") {
    return fetch_model_ids(account(ProviderKind::OpenAiCompatible, server_.base_url(), key));
  }
  FakeModelServer server_;
};

struct ListCase {
  std::string_view name;
  int status;
  std::string body;
  std::string expected;
};

// Lets gtest show only the case name when it prints a parameter.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ModelListReplies : public ModelList, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ModelListReplies, GiveTheIdsOrTheMessage) {
  // Queues exactly one reply with the case's status and raw body, and the single fetch consumes
  // it.
  server_.push(test_support::json_reply(GetParam().status, GetParam().body));
  EXPECT_EQ(outcome(fetch()), GetParam().expected) << GetParam().name;
}

// The expected lists show the id rules: empty and whitespace-only ids are dropped, a repeat keeps
// only its first position, and inner or outer spaces are kept, so " x " is distinct from "x". A
// 200 reply that can't be read reports the parse position and then either the body's error message
// or the whole body. A 401 without a body ends at the reason phrase.
INSTANTIATE_TEST_SUITE_P(
    Replies, ModelListReplies,
    ::testing::Values(
        ListCase{"blanks and repeats", 200,
                 R"({"data":[{"id":"a"},{"id":" "},{"id":"b"},{"id":"a"},{"id":""}]})", "ok: [a] [b]"},
        ListCase{"spaces kept", 200, R"({"data":[{"id":"x"},{"id":" x "},{"id":"x"}],"object":"list"})",
                 "ok: [x] [ x ]"},
        ListCase{"empty list", 200, R"({"data":[]})", "ok:"},
        ListCase{"no data", 200, R"({"error":{"message":"nope"}})",
                 "error: Acc returned unreadable JSON: missing field `data` at line 1 column 28 (body: nope)"},
        ListCase{"record without id", 200, R"({"data":[{"id":"a"},{"name":"b"}]})",
                 "error: Acc returned unreadable JSON: missing field `id` at line 1 column 32 (body: "
                 R"({"data":[{"id":"a"},{"name":"b"}]}))"},
        ListCase{"rejected key", 401, R"({"error":{"message":"bad key"}})",
                 "error: Acc error: 401 Unauthorized bad key"},
        ListCase{"rejected key without a body", 401, "", "error: Acc error: 401 Unauthorized"}),
    [](const auto& info) {
      // Gtest needs alphanumeric parameter names, so every other character becomes '_'. For
      // example "rejected key" becomes "rejected_key".
      std::string name(info.param.name);
      for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST_F(ModelList, IsAGetWithOnlyTheAuthorization) {
  server_.push(test_support::model_list_reply({"m"}));
  EXPECT_EQ(outcome(fetch()), "ok: [m]");
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/v1/models");
  // Only Host and Authorization go out, in that order, so the GET carries no content type and no
  // body.
  EXPECT_EQ(request.header_names(), (std::vector<std::string>{"Host", "Authorization"}));
  EXPECT_EQ(request.header("Authorization"), "Bearer sk-m");
  EXPECT_EQ(request.body, "");
}

TEST_F(ModelList, OfTheLocalServerCarriesNoKey) {
  server_.push(test_support::model_list_reply({"llama3.2"}));
  // The Ollama account still stores a key, yet the request below shows that no Authorization
  // header is sent.
  EXPECT_EQ(outcome(fetch_model_ids(account(ProviderKind::Ollama, server_.base_url(), "leftover"))),
            "ok: [llama3.2]");
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0].header("Authorization"), std::nullopt);
}

TEST_F(ModelList, OfOpenRouterUsesItsFixedPath) {
  server_.push(test_support::model_list_reply({"openrouter/free"}));
  ExchangeOptions options;
  // OpenRouter ignores the account's empty base URL. The option points its fixed host at the fake
  // server, and the fixed path /api/v1/models is appended.
  options.openrouter_host = server_.origin();
  EXPECT_EQ(outcome(fetch_model_ids(account(ProviderKind::OpenRouter, "", "sk-or"), options)),
            "ok: [openrouter/free]");
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0].target, "/api/v1/models");
}

TEST_F(ModelList, WithoutAKeyAsksNothing) {
  // A missing or whitespace-only key fails before anything is sent. For OpenRouter the message
  // names the kind, not the label "Acc".
  EXPECT_EQ(outcome(fetch_model_ids(account(ProviderKind::OpenRouter, "", std::nullopt))),
            "error: OpenRouter API key is missing.");
  EXPECT_EQ(outcome(fetch(" ")), "error: Acc API key is missing.");
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(ModelList, EchoModeListsItsModel) {
  // A second server in echo mode runs beside the fixture's. With no reply queued, it lists its
  // single model "echo-model".
  FakeModelServer echo({.echo = true});
  ASSERT_EQ(echo.failure(), "");
  EXPECT_EQ(outcome(fetch_model_ids(account(ProviderKind::Ollama, echo.base_url(), std::nullopt))),
            "ok: [echo-model]");
}

}  // namespace
}  // namespace tessary
