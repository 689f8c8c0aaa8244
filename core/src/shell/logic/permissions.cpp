/*
 * Answers the bridge's and the web view's permission questions from the constant tables in the
 * header. Operation names are found by binary search in the sorted granted table, external
 * addresses are judged by their parsed scheme, and each navigation is sorted into allow, open
 * externally or refuse. No state is kept; every answer depends only on the argument.
 */
#include "shell/logic/permissions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <string>

namespace tessary {

namespace {

// Runs at compile time so the binary search in granted_operation can rely on strictly ascending
// names; a duplicate or out-of-order entry stops the build.
constexpr bool granted_table_sorted() {
  for (size_t i = 1; i < std::size(kGrantedOperations); ++i) {
    if (!(kGrantedOperations[i - 1].name < kGrantedOperations[i].name)) return false;
  }
  return true;
}
static_assert(granted_table_sorted());

// Compared against the lower-cased result of scheme_of, so these must stay lower case; "HTTPS:"
// matches "https".
constexpr std::array<std::string_view, 4> kOpenerSchemes = {"http", "https", "mailto", "tel"};

// The scheme of an absolute address in lower case (RFC 3986: a letter, then letters, digits,
// "+", "-" or "."), or nothing for text that has none.
std::optional<std::string> scheme_of(std::string_view uri) {
  const size_t colon = uri.find(':');
  // A leading colon or no colon gives no scheme: ":x" and "index.html" both yield nothing.
  if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
  std::string scheme;
  for (size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(uri[i]);
    // Only the first character must be a letter: "a+b:" gives "a+b", while "1http:" gives nothing.
    const bool allowed = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' ||
                                                       c == '.'));
    if (!allowed) return std::nullopt;
    scheme.push_back(static_cast<char>(std::tolower(c)));
  }
  return scheme;
}

bool is_book_frame_document(std::string_view uri) {
  return uri == "about:blank" || uri == "about:srcdoc" || uri.starts_with("blob:");
}

}  // namespace

std::optional<PluginOperation> granted_operation(std::string_view name) {
  // The comparator takes the entry first and the key second, as lower_bound requires; "plugin:app"
  // lands on "plugin:app|version" and fails the equality check below.
  const auto it = std::lower_bound(
      std::begin(kGrantedOperations), std::end(kGrantedOperations), name,
      [](const GrantedOperation& entry, std::string_view key) { return entry.name < key; });
  if (it == std::end(kGrantedOperations) || it->name != name) return std::nullopt;
  return it->operation;
}

bool opener_may_open(std::string_view url) {
  const auto scheme = scheme_of(url);
  if (!scheme) return false;
  return std::find(kOpenerSchemes.begin(), kOpenerSchemes.end(), *scheme) != kOpenerSchemes.end();
}

bool is_app_page(std::string_view uri) {
  // Only a prefix test; the next line rules out a longer host or a port.
  if (!uri.starts_with(kAppOrigin)) return false;
  const std::string_view rest = uri.substr(kAppOrigin.size());
  // "tessary://localhost.evil/" or "tessary://localhost:8080/" is another origin.
  return rest.empty() || rest.front() == '/';
}

NavigationVerdict judge_navigation(const NavigationRequest& request) {
  const bool opener_click = request.link_click && request.mouse_button == 1 && !request.alt &&
                            !request.meta &&
                            (request.new_window || request.ctrl || request.shift);
  if (opener_click && opener_may_open(request.uri)) return NavigationVerdict::OpenExternally;
  // Reached only when the opener did not take the address, so no new-window request becomes a
  // document, not even an application page.
  if (request.new_window) return NavigationVerdict::Refuse;
  if (is_app_page(request.uri)) return NavigationVerdict::Allow;
  if (is_book_frame_document(request.uri)) return NavigationVerdict::Allow;
  if (request.link_click && opener_may_open(request.uri)) {
    return NavigationVerdict::OpenExternally;
  }
  return NavigationVerdict::Refuse;
}

}  // namespace tessary
