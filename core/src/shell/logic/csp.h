// The Content-Security-Policy sent with every embedded asset. Book content (EPUB pages) is
// shown in the same web view whose bridge can read files and reach model services, so the
// policy keeps scripts to the application's own files: no inline or remote script and no
// remote connection at all (model services are reached by the core, never by the page).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tessary {

// The policy text, with each script's hash source expression among the script sources.
std::string content_security_policy(std::span<const std::string_view> script_hashes);

}  // namespace tessary
