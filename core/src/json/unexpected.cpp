#include "json/unexpected.h"

#include <unicode/uchar.h>

#include <cstdio>

#include "common/text.h"
#include "json/number_format.h"

namespace tessary::json {
namespace {

bool is_printable(char32_t cp) {
  // Space is accepted before the category test because its category, space separator, is rejected
  // below.
  if (cp == ' ') return true;
  switch (u_charType(static_cast<UChar32>(cp))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return false;
    default:
      return true;
  }
}

}  // namespace

std::string unexpected_string(std::string_view s) {
  std::string out = "string \"";
  size_t i = 0;
  while (i < s.size()) {
    const size_t start = i;
    // The loop relies on decode_utf8 moving i past the code point; the span from start to i is
    // copied unchanged when the character needs no escape.
    const char32_t cp = decode_utf8(s, i);
    switch (cp) {
      case '\0': out += "\\0"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case '\\': out += "\\\\"; continue;
      case '"': out += "\\\""; continue;
      default: break;
    }
    const bool plain_ascii = cp >= 0x20 && cp < 0x7F;
    if (plain_ascii || (!u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_GRAPHEME_EXTEND) &&
                        is_printable(cp))) {
      out.append(s.substr(start, i - start));
    } else {
      char buf[16];
      const int n = std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(cp));
      out.append(buf, static_cast<size_t>(n));
    }
  }
  out.push_back('"');
  return out;
}

std::string unexpected_unsigned(uint64_t v) {
  std::string out = "integer `";
  append_u64(out, v);
  out.push_back('`');
  return out;
}

std::string unexpected_signed(int64_t v) {
  std::string out = "integer `";
  append_i64(out, v);
  out.push_back('`');
  return out;
}

std::string unexpected_float(double v) {
  std::string out = "floating point `";
  append_f64(out, v);
  out.push_back('`');
  return out;
}

std::string unexpected_number(const Number& n) {
  switch (n.kind) {
    case Number::Kind::Unsigned: return unexpected_unsigned(n.u);
    case Number::Kind::Signed: return unexpected_signed(n.i);
    case Number::Kind::Float: return unexpected_float(n.f);
  }
  // Reached only for a kind outside the three enumerators.
  return {};
}

std::string invalid_type_message(std::string_view found, std::string_view expected) {
  std::string out = "invalid type: ";
  out.append(found).append(", expected ").append(expected);
  return out;
}

std::string invalid_value_message(std::string_view found, std::string_view expected) {
  std::string out = "invalid value: ";
  out.append(found).append(", expected ").append(expected);
  return out;
}

std::string invalid_length_message(size_t length, std::string_view expected) {
  std::string out = "invalid length ";
  out.append(std::to_string(length)).append(", expected ").append(expected);
  return out;
}

std::string missing_field_message(std::string_view key) {
  std::string out = "missing field `";
  out.append(key).push_back('`');
  return out;
}

std::string duplicate_field_message(std::string_view key) {
  std::string out = "duplicate field `";
  out.append(key).push_back('`');
  return out;
}

std::string unknown_variant_message(std::string_view name, std::span<const std::string_view> accepted) {
  std::string out = "unknown variant `";
  out.append(name).append("`, ");
  // Examples: no names gives "there are no variants"; {"a", "b"} gives "expected `a` or `b`";
  // three or more give "expected one of `a`, `b`, `c`".
  if (accepted.empty()) {
    out.append("there are no variants");
    return out;
  }
  out.append("expected ");
  if (accepted.size() == 1) {
    out.append("`").append(accepted[0]).append("`");
  } else if (accepted.size() == 2) {
    out.append("`").append(accepted[0]).append("` or `").append(accepted[1]).append("`");
  } else {
    out.append("one of ");
    for (size_t i = 0; i < accepted.size(); ++i) {
      if (i > 0) out.append(", ");
      out.append("`").append(accepted[i]).append("`");
    }
  }
  return out;
}

}  // namespace tessary::json
