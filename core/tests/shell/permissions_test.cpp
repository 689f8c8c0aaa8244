/*
 * Table tests of the shell's permission checks. They cover which plugin operation names are
 * granted, which URL schemes the opener may hand on, which URLs count as the application's own
 * page, and what verdict each kind of navigation gets. Each test lists the inputs that must pass,
 * then near misses that must be refused. Navigation rows use designated initializers, so any field
 * left out keeps NavigationRequest's default.
 */
#include "shell/logic/permissions.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessary {
namespace {

TEST(GrantedOperations, OnlyTheOperationsTheInterfaceUses) {
  const std::string_view granted[] = {
      "plugin:app|version",      "plugin:event|listen",
      "plugin:event|unlisten",   "plugin:resources|close",
      "plugin:window|set_title", "plugin:window|set_size_constraints",
      "plugin:dialog|open",      "plugin:opener|open_url",
      "plugin:process|restart",
  };
  // Streaming the name into the failure message shows which entry broke.
  for (std::string_view name : granted) EXPECT_TRUE(granted_operation(name)) << name;

  // Matching is exact. A trailing space, an upper-case "PLUGIN:", an extra "|x" segment and the
  // empty name are all refused, as are unlisted operations of granted plugins.
  const std::string_view refused[] = {
      "plugin:window|set_size",     "plugin:window|set_min_size",
      "plugin:window|set_max_size", "plugin:window|close",
      "plugin:fs|read_file",        "plugin:shell|execute",
      "plugin:dialog|save",         "plugin:process|exit",
      "plugin:opener|open_path",    "plugin:app|version ",
      "PLUGIN:app|version",         "plugin:window|set_title|x",
      "",
  };
  for (std::string_view name : refused) EXPECT_FALSE(granted_operation(name)) << name;
}

TEST(OpenerSchemes, WebMailAndTelephoneOnly) {
  const std::string_view allowed[] = {
      "https://example.org/a?b", "http://localhost:8080/", "mailto:someone@example.org",
      "tel:+441234567", "HTTPS://EXAMPLE.ORG/",
  };
  for (std::string_view url : allowed) EXPECT_TRUE(opener_may_open(url)) << url;
  // Refused here: leading whitespace, relative and scheme-relative URLs, a bare scheme with no
  // colon, a space inside the scheme, blob URLs, and the app's own scheme.
  const std::string_view refused[] = {
      "file:///etc/passwd", "javascript:alert(1)", "data:text/html,<b>x</b>",
      "tessary://localhost/index.html", "ftp://example.org/", "//example.org/",
      "/relative/path", "https", "", " https://example.org/", "ht tp://x", "blob:https://x/1",
  };
  for (std::string_view url : refused) EXPECT_FALSE(opener_may_open(url)) << url;
}

TEST(AppPages, OnlyTheApplicationsOwnOrigin) {
  EXPECT_TRUE(is_app_page("tessary://localhost/index.html"));
  EXPECT_TRUE(is_app_page("tessary://localhost/"));
  EXPECT_TRUE(is_app_page("tessary://localhost"));
  // The host must be exactly localhost with no port and no userinfo. A longer host name, ":81" or
  // "localhost@" all fail even though the text starts with the app's scheme and host.
  EXPECT_FALSE(is_app_page("tessary://localhost.evil.org/index.html"));
  EXPECT_FALSE(is_app_page("tessary://localhost:81/index.html"));
  EXPECT_FALSE(is_app_page("tessary://localhost@evil.org/"));
  EXPECT_FALSE(is_app_page("https://localhost/index.html"));
  EXPECT_FALSE(is_app_page("about:blank"));
  EXPECT_FALSE(is_app_page(""));
}

struct NavigationCase {
  const char* name;
  NavigationRequest request;
  NavigationVerdict verdict;
};

TEST(Navigation, HeldToTheApplicationWithLinksThroughTheOpener) {
  using V = NavigationVerdict;
  // Rows cover three outcomes. The app's own pages and the book frame's about:blank, about:srcdoc
  // and blob documents stay in the view. A left-button link click to an opener scheme goes to the
  // opener, whether plain or with ctrl, shift or a blank target. Script navigation, window.open,
  // the middle button, an alt modifier, and file, javascript, data or other about URLs are
  // refused.
  const NavigationCase cases[] = {
      {"own page", {.uri = "tessary://localhost/index.html"}, V::Allow},
      {"own page by link", {.uri = "tessary://localhost/x", .link_click = true, .mouse_button = 1},
       V::Allow},
      {"blank target https",
       {.uri = "https://example.org/", .link_click = true, .new_window = true, .mouse_button = 1},
       V::OpenExternally},
      {"ctrl click https",
       {.uri = "https://example.org/", .link_click = true, .mouse_button = 1, .ctrl = true},
       V::OpenExternally},
      {"shift click mailto",
       {.uri = "mailto:a@b.org", .link_click = true, .mouse_button = 1, .shift = true},
       V::OpenExternally},
      {"blank target file",
       {.uri = "file:///etc/passwd", .link_click = true, .new_window = true, .mouse_button = 1},
       V::Refuse},
      {"blank target with alt",
       {.uri = "https://example.org/", .link_click = true, .new_window = true, .mouse_button = 1,
        .alt = true},
       V::Refuse},
      {"middle button", {.uri = "https://example.org/", .link_click = true, .new_window = true,
                         .mouse_button = 2},
       V::Refuse},
      {"window.open by script", {.uri = "https://example.org/", .new_window = true}, V::Refuse},
      {"plain click https leaves through the opener",
       {.uri = "https://example.org/", .link_click = true, .mouse_button = 1},
       V::OpenExternally},
      {"plain click file", {.uri = "file:///tmp/a.pdf", .link_click = true, .mouse_button = 1},
       V::Refuse},
      {"script navigates away", {.uri = "https://example.org/"}, V::Refuse},
      {"book frame about:srcdoc", {.uri = "about:srcdoc"}, V::Allow},
      {"book frame about:blank", {.uri = "about:blank"}, V::Allow},
      {"book frame blob", {.uri = "blob:tessary://localhost/1c3e"}, V::Allow},
      {"about page other than blank or srcdoc", {.uri = "about:config"}, V::Refuse},
      {"javascript url by link",
       {.uri = "javascript:alert(1)", .link_click = true, .mouse_button = 1}, V::Refuse},
      {"data document", {.uri = "data:text/html,<script>1</script>"}, V::Refuse},
  };
  // Each row's name is streamed on failure, so a broken row can be found among the cases.
  for (const auto& c : cases) EXPECT_EQ(judge_navigation(c.request), c.verdict) << c.name;
}

}  // namespace
}  // namespace tessary
