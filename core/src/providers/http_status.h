// Reason phrases of HTTP status codes, from a table of our own: a reply's own reason text is
// never shown, so a service cannot word our error messages (HTTP/2 replies carry none anyway).
#pragma once

#include <string>
#include <string_view>

namespace tessary {

// The phrase of the IANA HTTP Status Code Registry (RFC 9110 and its extensions) for a code,
// or "<unknown status code>" for a code the registry does not name.
std::string_view http_status_phrase(int code);

// "401 Unauthorized", "599 <unknown status code>": how error messages write a status.
std::string http_status_text(int code);

}  // namespace tessary
