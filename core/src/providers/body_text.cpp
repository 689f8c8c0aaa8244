/*
 * Turns reply bytes into UTF-8 text with ICU converters. decode_body_text checks for a byte-order
 * mark first, then reads the Content-Type charset through content_type_charset. It maps label
 * aliases onto ICU converter names and decodes through to_utf16 and utf16_to_utf8. An unknown name
 * or a failed conversion falls back to lossy UTF-8 decoding.
 */
#include "providers/body_text.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

#include <memory>

#include "common/text.h"

namespace tessary {
namespace {

using IcuConverter = std::unique_ptr<UConverter, decltype(&ucnv_close)>;

// The WHATWG Encoding Standard reads every Latin-1 label as windows-1252, which is what servers
// that send those labels mean in practice.
constexpr std::string_view kWindows1252Labels[] = {
    "ansi_x3.4-1968", "ascii",     "cp1252",   "cp819",     "csisolatin1", "ibm819",
    "iso-8859-1",     "iso-ir-100", "iso8859-1", "iso88591", "iso_8859-1",  "iso_8859-1:1987",
    "l1",             "latin1",    "us-ascii", "windows-1252", "x-cp1252",
};

// The empty label is listed so that a content type without a charset reads as UTF-8.
constexpr std::string_view kUtf8Labels[] = {"", "unicode-1-1-utf-8", "unicode11utf8",
                                            "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8"};

template <size_t N>
bool is_one_of(std::string_view label, const std::string_view (&labels)[N]) {
  for (std::string_view l : labels) {
    if (l == label) return true;
  }
  return false;
}

// Every byte sequence a converter cannot read becomes one U+FFFD, whatever the converter's own
// substitute would be (some single-byte tables use U+001A).
void replace_with_fffd(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                       UConverterCallbackReason reason, UErrorCode* error) {
  // Other callback reasons (reset, close, clone) must write nothing, so the callback returns with
  // the error untouched.
  if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) return;
  static const UChar kReplacement = 0xFFFD;
  *error = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, error);
}

bool to_utf16(UConverter* converter, std::string_view bytes, std::u16string& out) {
  UErrorCode error = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter, &replace_with_fffd, nullptr, nullptr, nullptr, &error);
  if (U_FAILURE(error)) return false;
  // One UTF-16 unit per byte plus slack fits most inputs; the loop below doubles the buffer on
  // overflow.
  out.assign(bytes.size() + 16, u'\0');
  const char* source = bytes.data();
  const char* source_end = bytes.data() + bytes.size();
  UChar* target = out.data();
  for (;;) {
    error = U_ZERO_ERROR;
    // Flush is true because the whole body is given at once. A truncated trailing sequence
    // therefore reaches the callback instead of staying in the converter's state.
    ucnv_toUnicode(converter, &target, out.data() + out.size(), &source, source_end, nullptr, true,
                   &error);
    if (error != U_BUFFER_OVERFLOW_ERROR) break;
    // The offset is saved because resize may move the buffer. For example, with 116 units full and
    // 100 used, the buffer grows to 232 and target is re-pointed at index 100.
    const size_t used = static_cast<size_t>(target - out.data());
    out.resize(out.size() * 2);
    target = out.data() + used;
  }
  if (U_FAILURE(error)) return false;
  out.resize(static_cast<size_t>(target - out.data()));
  return true;
}

std::string utf16_to_utf8(const std::u16string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    char32_t c = text[i++];
    // A high surrogate followed by a low one combines into one code point. For example, D83D DE00
    // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    append_utf8(out, c);
  }
  return out;
}

// Decodes with ICU's converter of this name; false when ICU has none.
bool decode_with(const char* name, std::string_view bytes, std::string& out) {
  UErrorCode error = U_ZERO_ERROR;
  IcuConverter converter(ucnv_open(name, &error), &ucnv_close);
  if (U_FAILURE(error) || !converter) return false;
  std::u16string wide;
  if (!to_utf16(converter.get(), bytes, wide)) return false;
  out = utf16_to_utf8(wide);
  return true;
}

std::string decode_utf8_lossy(std::string_view bytes) {
  // Valid input is returned unchanged without opening a converter.
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  if (decode_with("UTF-8", bytes, out)) return out;
  // This path is used only when ICU has no UTF-8 converter; decode_utf8 advances i at each step.
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) append_utf8(out, decode_utf8(bytes, i));
  return out;
}

}  // namespace

std::string content_type_charset(std::string_view content_type) {
  size_t at = content_type.find(';');
  // Each pass looks at one parameter after a ';'. For example, `text/html; a=b; charset="UTF-8"`
  // skips a=b, then unquotes and lower-cases the value to "utf-8".
  while (at != std::string_view::npos) {
    std::string_view rest = content_type.substr(at + 1);
    const size_t next = rest.find(';');
    std::string_view parameter = trim(rest.substr(0, next));
    const size_t equals = parameter.find('=');
    if (equals != std::string_view::npos &&
        equals_ignore_ascii_case(trim(parameter.substr(0, equals)), "charset")) {
      std::string_view value = trim(parameter.substr(equals + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      return ascii_lowercase(trim(value));
    }
    at = next == std::string_view::npos ? next : at + 1 + next;
  }
  return {};
}

std::string decode_body_text(std::string_view bytes, std::string_view content_type) {
  // A UTF-8 byte-order mark is stripped and wins over any label.
  if (bytes.starts_with("\xEF\xBB\xBF")) return decode_utf8_lossy(bytes.substr(3));
  std::string out;
  // If a UTF-16 byte-order mark is present but decoding fails, the code falls through to the
  // label.
  if (bytes.starts_with("\xFF\xFE") && decode_with("UTF-16LE", bytes.substr(2), out)) return out;
  if (bytes.starts_with("\xFE\xFF") && decode_with("UTF-16BE", bytes.substr(2), out)) return out;

  const std::string label = content_type_charset(content_type);
  if (is_one_of(label, kUtf8Labels)) return decode_utf8_lossy(bytes);
  std::string name = label;
  if (is_one_of(label, kWindows1252Labels)) name = "windows-1252";
  if (label == "utf-16") name = "UTF-16LE";  // as browsers read a bare "utf-16"
  // Labels outside both lists go to ICU by name as they stand; when ICU has no converter for the
  // name, lossy UTF-8 is used.
  if (decode_with(name.c_str(), bytes, out)) return out;
  return decode_utf8_lossy(bytes);
}

}  // namespace tessary
