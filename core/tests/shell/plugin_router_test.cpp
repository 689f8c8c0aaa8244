/*
 * Tests PluginRouter, which takes an operation name and parsed JSON arguments, checks the grant
 * and the arguments, acts on a WindowHost and answers through a Responder. FakeWindow records
 * every host call and holds back the dialog callback, so a test can finish the dialog later. The
 * fixture's call helper routes one request and captures its answer in a shared Answer; `last`
 * keeps pointing at it so a deferred reply can be read afterwards. Error texts are compared in
 * full, so their wording is part of what is tested.
 */
#include "shell/logic/plugin_router.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tessary {
namespace {

class FakeWindow final : public WindowHost {
 public:
  void set_title(const std::string& title) override { titles.push_back(title); }
  void set_size_constraints(const SizeConstraints& c) override { constraints = c; }
  void show_open_dialog(const OpenDialogOptions& options,
                        std::function<void(DialogOutcome)> done) override {
    dialogs.push_back(options);
    // Keeping the callback instead of calling it leaves the request unanswered until the test
    // invokes pending_dialog.
    pending_dialog = std::move(done);
  }
  Status open_url(const std::string& url) override {
    opened.push_back(url);
    return Status::success();
  }
  Status restart() override { return Error{"Failed to restart the application: no program"}; }

  std::vector<std::string> titles;
  std::optional<SizeConstraints> constraints;
  std::vector<OpenDialogOptions> dialogs;
  std::function<void(DialogOutcome)> pending_dialog;
  std::vector<std::string> opened;
};

// answered stays false until the responder runs, which tells a deferred reply from an immediate
// one.
struct Answer {
  bool answered = false;
  bool ok = false;
  std::string payload;
};

class PluginRouterTest : public ::testing::Test {
 protected:
  Answer call(std::string_view name, std::string_view args_json = "{}") {
    auto args = json::parse_value(args_json);
    // The arguments must parse; malformed test JSON is reported here rather than inside the
    // router.
    EXPECT_TRUE(args.ok()) << args_json;
    // The answer lives in a shared_ptr because the responder may run after this call returns. The
    // copy returned shows only what was answered by then.
    auto answer = std::make_shared<Answer>();
    router.handle(name, &*args, Responder([answer](bool ok, std::string payload) {
                    *answer = Answer{true, ok, std::move(payload)};
                  }));
    last = answer;
    return *answer;
  }

  FakeWindow window;
  // The version given here is what plugin:app|version must return, quoted as a JSON string.
  PluginRouter router{window, "1.4.0"};
  std::shared_ptr<Answer> last;
};

TEST_F(PluginRouterTest, RefusesEveryOperationOutsideTheGrantWithItsName) {
  for (std::string_view name : {"plugin:window|set_size", "plugin:window|set_min_size",
                                "plugin:fs|read_file", "plugin:updater|check"}) {
    // These arguments would suit a size call, so the refusal comes from the grant alone, not from
    // bad input.
    const Answer a = call(name, R"({"width":10,"height":10})");
    EXPECT_FALSE(a.ok) << name;
    EXPECT_EQ(a.payload, std::string(name) + " not allowed");
  }
  // No refused operation may reach a window method.
  EXPECT_TRUE(window.titles.empty());
  EXPECT_FALSE(window.constraints);
}

TEST_F(PluginRouterTest, AnswersVersionTitleAndConstraints) {
  Answer a = call("plugin:app|version");
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.payload, "\"1.4.0\"");

  a = call("plugin:window|set_title", R"({"title":"Book — tessary"})");
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.payload, "null");
  EXPECT_EQ(window.titles, std::vector<std::string>{"Book — tessary"});

  // An integer and a fraction both read as doubles, and a maximum that is left out stays empty.
  a = call("plugin:window|set_size_constraints", R"({"minWidth":960,"minHeight":600.5})");
  EXPECT_TRUE(a.ok) << a.payload;
  ASSERT_TRUE(window.constraints);
  EXPECT_EQ(window.constraints->min_width, 960.0);
  EXPECT_EQ(window.constraints->min_height, 600.5);
  EXPECT_FALSE(window.constraints->max_width);
}

TEST_F(PluginRouterTest, BadArgumentsNameKeyOperationAndReason) {
  struct Case {
    std::string_view name, args, message;
  };
  // Each message names the argument key and the command, then the reason. A null url counts as a
  // missing field, and -1 where an f64 is expected is reported as an integer type error.
  const Case cases[] = {
      {"plugin:window|set_title", "{}",
       "invalid args `title` for command `plugin:window|set_title`: missing field `title`"},
      {"plugin:window|set_title", R"({"title":5})",
       "invalid args `title` for command `plugin:window|set_title`: invalid type: integer `5`, "
       "expected a string"},
      {"plugin:window|set_size_constraints", R"({"maxWidth":-1})",
       "invalid args `maxWidth` for command `plugin:window|set_size_constraints`: invalid type: "
       "integer `-1`, expected f64"},
      {"plugin:opener|open_url", R"({"url":null})",
       "invalid args `url` for command `plugin:opener|open_url`: missing field `url`"},
      {"plugin:event|listen", R"({"event":"x"})",
       "invalid args `id` for command `plugin:event|listen`: missing field `id`"},
  };
  for (const auto& c : cases) {
    const Answer a = call(c.name, c.args);
    EXPECT_FALSE(a.ok) << c.name << " " << c.args;
    EXPECT_EQ(a.payload, c.message) << c.name << " " << c.args;
  }
}

TEST_F(PluginRouterTest, OpenerChecksTheSchemeBeforeOpening) {
  EXPECT_TRUE(call("plugin:opener|open_url", R"({"url":"https://example.org/"})").ok);
  EXPECT_TRUE(call("plugin:opener|open_url", R"({"url":"mailto:a@example.org"})").ok);
  for (std::string_view url : {"file:///etc/passwd", "javascript:alert(1)"}) {
    // Builds {"url":"<scheme URL>"}. Refused URLs never reach open_url, as the opened list below
    // shows.
    const Answer a = call("plugin:opener|open_url", R"({"url":")" + std::string(url) + "\"}");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.payload, "Not allowed to open url " + std::string(url));
  }
  EXPECT_EQ(window.opened,
            (std::vector<std::string>{"https://example.org/", "mailto:a@example.org"}));
}

TEST_F(PluginRouterTest, OpenDialogAnswersWhenTheUserHasChosen) {
  const Answer pending = call(
      "plugin:dialog|open",
      R"({"multiple":false,"filters":[{"name":"Documents","extensions":["pdf","epub"]}]})");
  // The dialog is shown but nothing has been chosen, so no answer exists yet.
  EXPECT_FALSE(pending.answered);
  ASSERT_EQ(window.dialogs.size(), 1u);
  ASSERT_EQ(window.dialogs[0].filters.size(), 1u);
  EXPECT_EQ(window.dialogs[0].filters[0].name, "Documents");
  EXPECT_EQ(window.dialogs[0].filters[0].extensions, (std::vector<std::string>{"pdf", "epub"}));
  // One chosen path answers with that path as a JSON string: the quotes are escaped and the
  // non-ASCII bytes are kept.
  window.pending_dialog(std::vector<std::string>{"/home/u/Книга \"1\".pdf"});
  EXPECT_TRUE(last->ok);
  EXPECT_EQ(last->payload, R"("/home/u/Книга \"1\".pdf")");

  call("plugin:dialog|open", "{}");
  // An empty choice still succeeds, answering null.
  window.pending_dialog(std::vector<std::string>{});
  EXPECT_TRUE(last->ok);
  EXPECT_EQ(last->payload, "null");  // cancelled

  call("plugin:dialog|open", "{}");
  // An Error from the host becomes a failed answer that carries its text.
  window.pending_dialog(Error{"Failed to show the file dialog: no portal"});
  EXPECT_FALSE(last->ok);
  EXPECT_EQ(last->payload, "Failed to show the file dialog: no portal");
}

TEST_F(PluginRouterTest, ListenersAreTrackedPerEventUntilThePageGoes) {
  EXPECT_FALSE(router.has_listener("translation-fallback-progress"));
  // Two ids on one event keep it listened to until both are removed.
  for (std::string_view id : {"1", "2"}) {
    const std::string args =
        R"({"event":"translation-fallback-progress","id":)" + std::string(id) + "}";
    EXPECT_TRUE(call("plugin:event|listen", args).ok) << args;
  }
  EXPECT_TRUE(router.has_listener("translation-fallback-progress"));
  call("plugin:event|unlisten", R"({"event":"translation-fallback-progress","id":1})");
  EXPECT_TRUE(router.has_listener("translation-fallback-progress"));
  call("plugin:event|unlisten", R"({"event":"translation-fallback-progress","id":2})");
  EXPECT_FALSE(router.has_listener("translation-fallback-progress"));

  call("plugin:event|listen", R"({"event":"translation-fallback-failure","id":3})");
  // forget_listeners drops every registration at once.
  router.forget_listeners();
  EXPECT_FALSE(router.has_listener("translation-fallback-failure"));

  // The name is refused for its space and '!', and the message lists the characters that are
  // allowed.
  const Answer bad = call("plugin:event|listen", R"({"event":"bad name!","id":4})");
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.payload,
            "Event name bad name! is not allowed: only letters, digits, '-', '/', ':' and '_' "
            "may be used");
}

TEST_F(PluginRouterTest, RestartFailureAndClosingAnUnknownResourceAreErrors) {
  Answer a = call("plugin:process|restart");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.payload, "Failed to restart the application: no program");
  // Closing an id that was never opened fails, with that id in the message.
  a = call("plugin:resources|close", R"({"rid":12})");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.payload, "resource id 12 is not open");
}

TEST(ExtensionGlob, MatchesEitherCase) {
  // Each letter becomes a bracket pair of its two cases, so the glob matches either case. Digits
  // such as the 3 in mp3 are kept as they are.
  EXPECT_EQ(extension_glob("pdf"), "*.[pP][dD][fF]");
  EXPECT_EQ(extension_glob("epub"), "*.[eE][pP][uU][bB]");
  EXPECT_EQ(extension_glob("mp3"), "*.[mM][pP]3");
}

}  // namespace
}  // namespace tessary
