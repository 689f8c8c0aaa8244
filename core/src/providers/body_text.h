// Reply bodies as text. A body is decoded with the character set its content type names
// (UTF-8 when it names none or one we do not know), a byte-order mark winning over the label
// as browsers have it; bytes that do not decode become U+FFFD. The result is always UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tessary {

// The "charset" parameter of a Content-Type value, ASCII lower-cased and unquoted; empty when
// there is none.
std::string content_type_charset(std::string_view content_type);

std::string decode_body_text(std::string_view bytes, std::string_view content_type);

}  // namespace tessary
