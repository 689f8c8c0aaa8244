/*
 * Writes `s` as a JSON string literal between double quotes. Runs of bytes that need no escape are
 * copied whole, up to the stop that find_string_stop reports. Each stopping byte is then escaped,
 * and the scan resumes just after it.
 */
#include "json/writer.h"

#include "json/string_scan.h"

namespace tessary::json {
void append_quoted(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  const char* data = s.data();
  size_t start = 0;
  for (;;) {
    const size_t stop = find_string_stop(data, start, s.size());
    out.append(data + start, stop - start);
    // A stop at the end of the input means the last run has been copied, so only the closing quote
    // remains.
    if (stop == s.size()) break;
    const unsigned char c = static_cast<unsigned char>(data[stop]);
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default: {
        const char esc[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(esc, sizeof esc);
      }
    }
    start = stop + 1;
  }
  out.push_back('"');
}

}  // namespace tessary::json
