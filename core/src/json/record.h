// Records are declared once, as a table of fields; the four ways of a record (pretty writer,
// compact writer, text reader, value reader) are derived from that table here.
//
//   template <> struct RecordTraits<SettingsLanguage> {
//     static constexpr std::string_view kName = "SettingsLanguage";
//     static constexpr auto kFields = std::tuple{field("code", &SettingsLanguage::code),
//                                                field("label", &SettingsLanguage::label)};
//   };
//
// A defaulted field takes the value of the member's default initialiser when it is absent.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/result.h"
#include "json/text_reader.h"
#include "json/timestamp.h"
#include "json/unexpected.h"
#include "json/value.h"
#include "json/writer.h"

namespace tessary::json {

// In the object form only Required fails when its key is missing. In the array form every kind
// except Defaulted and OptionalDefaulted must have its position. On writing, only OptionalOmitted
// skips an empty member.
enum class Presence : unsigned char {
  Required,           // the key must be present, its array position reached
  Defaulted,          // absent: the default; may be left off the end of the array form
  Optional,           // null or absent: none; written as null; its array position must be there
  OptionalDefaulted,  // as Optional, but may be left off the end of the array form
  OptionalOmitted,    // as Optional, but none is not written at all
};

// One row of a record's field table: the JSON key, the pointer to the member it fills, its
// Presence and its alias keys; Record and Member let the codecs name the member's type.
template <class R, class M, size_t NAliases>
struct FieldDesc {
  using Record = R;
  using Member = M;
  std::string_view key;
  M R::*member;
  Presence presence;
  std::array<std::string_view, NAliases> aliases;  // further keys that feed the same field
};

// A field with no aliases, Required unless another Presence is given.
template <class R, class M>
constexpr FieldDesc<R, M, 0> field(std::string_view key, M R::*member,
                                   Presence presence = Presence::Required) {
  return {key, member, presence, {}};
}

// A field with alias keys: each is turned into a string_view, and their number becomes the array
// size of the descriptor's type.
template <class R, class M, class... Alias>
constexpr FieldDesc<R, M, sizeof...(Alias)> field(std::string_view key, M R::*member,
                                                  Presence presence, Alias... aliases) {
  return {key, member, presence, {std::string_view(aliases)...}};
}

template <class T>
struct RecordTraits;

// A type is a record once RecordTraits gives it a name, used in messages, and a field table.
template <class T>
concept Record = requires {
  RecordTraits<T>::kName;
  RecordTraits<T>::kFields;
};

// An enumeration lists every accepted name in the order of the "unknown variant" message;
// `written` marks the one name each value is written as.
template <class E>
struct EnumName {
  std::string_view name;
  E value;
  bool written = true;
};

template <class E>
struct EnumTraits;

// An enumeration needs only its name table; the codec reads and writes through it.
template <class E>
concept Enumeration = requires { EnumTraits<E>::kNames; };

template <class X>
using StringMap = std::unordered_map<std::string, X>;

template <class T>
struct Codec;

// --- shared helpers -----------------------------------------------------------------------

namespace detail {

// The number of fields, read at compile time from the tuple type of kFields; it sizes the seen
// arrays and bounds the array form.
template <Record R>
constexpr size_t field_count() {
  return std::tuple_size_v<std::remove_cvref_t<decltype(RecordTraits<R>::kFields)>>;
}

template <Record R>
std::string struct_word() {
  // The type word used in wrong-type messages, for example "struct SettingsLanguage".
  return "struct " + std::string(RecordTraits<R>::kName);
}

// The expectation written in a length error; for the two-field example above this gives "struct
// SettingsLanguage with 2 elements", and "element" is used when there is exactly one field.
template <Record R>
std::string expectation_text() {
  constexpr size_t n = field_count<R>();
  return "struct " + std::string(RecordTraits<R>::kName) + " with " + std::to_string(n) +
         (n == 1 ? " element" : " elements");
}

// Calls `f(field, index_constant)` for the field at runtime index `i`.
template <Record R, class F>
bool with_field(size_t i, F&& f) {
  constexpr auto& fields = RecordTraits<R>::kFields;
  return [&]<size_t... I>(std::index_sequence<I...>) {
    // The fold over || stops at the first index equal to i, so f runs at most once, with the field
    // and its compile-time index; an i past the last field calls nothing and gives false.
    return ((i == I ? (f(std::get<I>(fields), std::integral_constant<size_t, I>{}), true) : false) ||
            ...);
  }(std::make_index_sequence<field_count<R>()>{});
}

template <Record R, class F>
void for_each_field(F&& f) {
  constexpr auto& fields = RecordTraits<R>::kFields;
  [&]<size_t... I>(std::index_sequence<I...>) {
    (f(std::get<I>(fields), std::integral_constant<size_t, I>{}), ...);
  }(std::make_index_sequence<field_count<R>()>{});
}

// The field a key names, by its key or one of its further keys; -1 for any other key.
template <Record R>
int identify_field(std::string_view key) {
  // for_each_field cannot stop early, so once found is set the remaining fields are skipped.
  // Fields are tried in table order, and the first whose key or alias matches wins.
  int found = -1;
  for_each_field<R>([&](const auto& fd, auto index) {
    if (found >= 0) return;
    if (fd.key == key) {
      found = static_cast<int>(index());
      return;
    }
    for (std::string_view alias : fd.aliases) {
      if (alias == key) {
        found = static_cast<int>(index());
        return;
      }
    }
  });
  return found;
}

// The only kinds that may be missing from the end of the array form.
inline bool may_be_left_off(Presence p) {
  return p == Presence::Defaulted || p == Presence::OptionalDefaulted;
}
// Only Required fields fail when their key is absent from the object form.
inline bool is_required(Presence p) { return p == Presence::Required; }

// Reads an object key and its colon; the cursor stands on the key's opening quote.
inline bool read_key(TextReader& r, std::string_view& key) {
  // eat drops the opening quote that next_member stopped on, and then parse_string reads the key.
  r.eat();
  return r.parse_string(key);
}

inline bool read_colon(TextReader& r) {
  const int c = r.peek_ws();
  if (c == ':') {
    r.eat();
    return true;
  }
  // End of input inside an object reports EOF; any other character means the colon is missing.
  return c == -1 ? r.fail_peek(JsonError::EofWhileParsingObject) : r.fail_peek(JsonError::ExpectedColon);
}

// Moves to the next member of an object. Returns 1 at a member's key, 0 at the closing brace
// (left unconsumed), -1 on a syntax error.
inline int next_member(TextReader& r, bool& first) {
  int d = r.peek_ws();
  // A closing brace ends the object both at the start and right after a value; it is left for the
  // caller, which checks required fields first.
  if (d == '}') return 0;
  // After the first member a comma must come before the next key; at the start a comma is not
  // allowed.
  if (!first) {
    if (d != ',') {
      return d == -1 ? (r.fail_peek(JsonError::EofWhileParsingObject), -1)
                     : (r.fail_peek(JsonError::ExpectedObjectCommaOrEnd), -1);
    }
    r.eat();
    d = r.peek_ws();
  } else if (d == -1) {
    r.fail_peek(JsonError::EofWhileParsingObject);
    return -1;
  }
  first = false;
  if (d == '"') return 1;
  // A brace straight after a comma is a trailing comma, so {"a":1,} fails here rather than ending
  // the object.
  if (d == '}') r.fail_peek(JsonError::TrailingComma);
  else if (d == -1) r.fail_peek(JsonError::EofWhileParsingValue);
  else r.fail_peek(JsonError::KeyMustBeAString);
  return -1;
}

// Moves to the next element of an array. Returns 1 at an element, 0 at the closing bracket
// (left unconsumed), -1 on a syntax error.
inline int next_element(TextReader& r, bool& first) {
  int d = r.peek_ws();
  // An empty array, or the bracket after the last value, ends the loop with the bracket left for
  // the caller.
  if (d == ']') return 0;
  if (!first) {
    if (d != ',') {
      return d == -1 ? (r.fail_peek(JsonError::EofWhileParsingList), -1)
                     : (r.fail_peek(JsonError::ExpectedListCommaOrEnd), -1);
    }
    r.eat();
    d = r.peek_ws();
    // The checks after a comma catch [1,] as a trailing comma and [1, as EOF; the element itself
    // is not inspected, because its codec reads it and reports its own errors.
    if (d == ']') {
      r.fail_peek(JsonError::TrailingComma);
      return -1;
    }
    if (d == -1) {
      r.fail_peek(JsonError::EofWhileParsingValue);
      return -1;
    }
  } else if (d == -1) {
    r.fail_peek(JsonError::EofWhileParsingList);
    return -1;
  }
  first = false;
  return 1;
}

// A record or value error raised inside an array or object: the container is closed as far
// as it goes, then the error takes its position.
inline bool fail_inside(TextReader& r, std::string message, bool is_array) {
  // The message is recorded first. Then, if the container's closing character comes next, it is
  // eaten before fix_position, so the error is placed after the container.
  r.fail_semantic(std::move(message));
  const int c = r.peek_ws();
  if (c == (is_array ? ']' : '}')) r.eat();
  r.fix_position();
  return false;
}

// Only a minus or a digit starts a number; any other character is a wrong type naming the expected
// kind, such as "u32".
inline bool read_number(TextReader& r, Number& n, std::string_view expected) {
  const int c = r.peek_ws();
  if (c == -1) return r.fail_peek(JsonError::EofWhileParsingValue);
  if (c == '-' || (c >= '0' && c <= '9')) return r.parse_number(n);
  r.fail_invalid_type(expected);
  return false;
}

}  // namespace detail

// --- scalars --------------------------------------------------------------------------------

template <>
struct Codec<std::string> {
  static constexpr std::string_view kExpected = "a string";
  // End of input is a syntax error, while any other non-string start is a wrong type; the parsed
  // view is copied into the member.
  static bool read_text(TextReader& r, std::string& out) {
    const int c = r.peek_ws();
    if (c == -1) return r.fail_peek(JsonError::EofWhileParsingValue);
    if (c != '"') return r.fail_invalid_type(kExpected);
    r.eat();
    std::string_view s;
    if (!r.parse_string(s)) return false;
    out.assign(s.data(), s.size());
    return true;
  }
  static bool read_value(const Value& v, std::string& out, std::string& err) {
    if (!v.is_string()) {
      err = invalid_type_message(v.unexpected(), kExpected);
      return false;
    }
    out = v.as_string();
    return true;
  }
  template <class W>
  static void write(W& w, const std::string& s) {
    w.string(s);
  }
};

template <>
struct Codec<bool> {
  static constexpr std::string_view kExpected = "a boolean";
  static bool read_text(TextReader& r, bool& out) {
    const int c = r.peek_ws();
    if (c == -1) return r.fail_peek(JsonError::EofWhileParsingValue);
    // Only the first letter picks the value; parse_ident then requires the rest of the literal, so
    // "tru" fails although out was already set.
    if (c == 't') {
      r.eat();
      out = true;
      return r.parse_ident("rue");
    }
    if (c == 'f') {
      r.eat();
      out = false;
      return r.parse_ident("alse");
    }
    return r.fail_invalid_type(kExpected);
  }
  static bool read_value(const Value& v, bool& out, std::string& err) {
    if (!v.is_bool()) {
      err = invalid_type_message(v.unexpected(), kExpected);
      return false;
    }
    out = v.as_bool();
    return true;
  }
  template <class W>
  static void write(W& w, bool b) {
    w.boolean(b);
  }
};

// Unsigned integers accept integer literals in range only; u64 fields are named "usize".
template <class U, uint64_t kMax>
struct UnsignedCodec {
  // Named by the maximum: UINT32_MAX gives "u32", and anything else "usize".
  static constexpr std::string_view kExpected = kMax == UINT32_MAX ? "u32" : "usize";
  static bool check(const Number& n, U& out, std::string& err) {
    // An unsigned value above kMax is an invalid value, and so is any negative integer; a float is
    // an invalid type. For a u32, 4294967296 and -1 are invalid values, while 1.5 is an invalid
    // type.
    switch (n.kind) {
      case Number::Kind::Unsigned:
        if (n.u > kMax) {
          err = invalid_value_message(unexpected_unsigned(n.u), kExpected);
          return false;
        }
        out = static_cast<U>(n.u);
        return true;
      case Number::Kind::Signed:
        err = invalid_value_message(unexpected_signed(n.i), kExpected);
        return false;
      case Number::Kind::Float:
        err = invalid_type_message(unexpected_float(n.f), kExpected);
        return false;
    }
    return false;
  }
  static bool read_text(TextReader& r, U& out) {
    Number n;
    if (!detail::read_number(r, n, kExpected)) return false;
    std::string err;
    if (!check(n, out, err)) {
      // The range is known only after the number has been read, so the error is a semantic one
      // whose position is fixed just after the number.
      r.fail_semantic(std::move(err));
      r.fix_position();
      return false;
    }
    return true;
  }
  static bool read_value(const Value& v, U& out, std::string& err) {
    Number n;
    switch (v.type()) {
      case Value::Type::Unsigned: n.kind = Number::Kind::Unsigned; n.u = v.as_unsigned(); break;
      case Value::Type::Signed: n.kind = Number::Kind::Signed; n.i = v.as_signed(); break;
      case Value::Type::Float: n.kind = Number::Kind::Float; n.f = v.as_float(); break;
      default:
        err = invalid_type_message(v.unexpected(), kExpected);
        return false;
    }
    return check(n, out, err);
  }
  template <class W>
  static void write(W& w, U v) {
    w.u64(v);
  }
};

template <>
struct Codec<uint32_t> : UnsignedCodec<uint32_t, UINT32_MAX> {};
template <>
struct Codec<uint64_t> : UnsignedCodec<uint64_t, UINT64_MAX> {};

// Any JSON number; a 32-bit field takes the nearest 32-bit value.
template <class F>
struct FloatCodec {
  // 4-byte floats are reported as "f32"; every other type as "f64".
  static constexpr std::string_view kExpected = sizeof(F) == 4 ? "f32" : "f64";
  static F convert(const Number& n) {
    switch (n.kind) {
      case Number::Kind::Unsigned: return static_cast<F>(n.u);
      case Number::Kind::Signed: return static_cast<F>(n.i);
      case Number::Kind::Float: return static_cast<F>(n.f);
    }
    return 0;
  }
  // No kind or range check applies here: any number that reads becomes F.
  static bool read_text(TextReader& r, F& out) {
    Number n;
    if (!detail::read_number(r, n, kExpected)) return false;
    out = convert(n);
    return true;
  }
  static bool read_value(const Value& v, F& out, std::string& err) {
    switch (v.type()) {
      case Value::Type::Unsigned: out = static_cast<F>(v.as_unsigned()); return true;
      case Value::Type::Signed: out = static_cast<F>(v.as_signed()); return true;
      case Value::Type::Float: out = static_cast<F>(v.as_float()); return true;
      default:
        err = invalid_type_message(v.unexpected(), kExpected);
        return false;
    }
  }
  template <class W>
  static void write(W& w, F v) {
    // A 4-byte F goes to the writer's f32 and any other to f64.
    if constexpr (sizeof(F) == 4) {
      w.f32(v);
    } else {
      w.f64(v);
    }
  }
};

template <>
struct Codec<float> : FloatCodec<float> {};
template <>
struct Codec<double> : FloatCodec<double> {};

template <>
struct Codec<Timestamp> {
  static constexpr std::string_view kExpected = "an RFC 3339 formatted date and time string";
  static bool read_text(TextReader& r, Timestamp& out) {
    const int c = r.peek_ws();
    if (c == -1) return r.fail_peek(JsonError::EofWhileParsingValue);
    if (c != '"') return r.fail_invalid_type(kExpected);
    // The text is read as a string first; parse_timestamp's error then becomes a semantic error
    // placed after that string.
    r.eat();
    std::string_view s;
    if (!r.parse_string(s)) return false;
    Result<Timestamp> t = parse_timestamp(s);
    if (!t.ok()) {
      r.fail_semantic(t.error());
      r.fix_position();
      return false;
    }
    out = *t;
    return true;
  }
  static bool read_value(const Value& v, Timestamp& out, std::string& err) {
    if (!v.is_string()) {
      err = invalid_type_message(v.unexpected(), kExpected);
      return false;
    }
    Result<Timestamp> t = parse_timestamp(v.as_string());
    if (!t.ok()) {
      err = t.error();
      return false;
    }
    out = *t;
    return true;
  }
  template <class W>
  static void write(W& w, Timestamp t) {
    w.timestamp(t);
  }
};

// Any JSON value, kept as it is.
template <>
struct Codec<Value> {
  static bool read_text(TextReader& r, Value& out) { return read_any(r, out); }
  static bool read_value(const Value& v, Value& out, std::string&) {
    // The value is cloned, so the result does not share the argument's storage.
    out = v.clone();
    return true;
  }
  template <class W>
  static void write(W& w, const Value& v) {
    write_any(w, v);
  }
  template <class W>
  static void write_any(W& w, const Value& v) {
    // Every number keeps the kind it was read as: Unsigned goes through u64, Signed through i64
    // and Float through f64. Object members are written in the order as_object gives them.
    switch (v.type()) {
      case Value::Type::Null: w.null(); break;
      case Value::Type::Bool: w.boolean(v.as_bool()); break;
      case Value::Type::Unsigned: w.u64(v.as_unsigned()); break;
      case Value::Type::Signed: w.i64(v.as_signed()); break;
      case Value::Type::Float: w.f64(v.as_float()); break;
      case Value::Type::String: w.string(v.as_string()); break;
      case Value::Type::Array: {
        w.begin_array();
        bool first = true;
        for (const Value& e : v.as_array()) {
          w.element(first);
          first = false;
          write_any(w, e);
        }
        // end_array and end_object receive first, so the writer can tell an empty container from
        // one that had elements.
        w.end_array(first);
        break;
      }
      case Value::Type::Object: {
        w.begin_object();
        bool first = true;
        for (const auto& [k, e] : v.as_object()) {
          w.key(k, first);
          first = false;
          write_any(w, e);
        }
        w.end_object(first);
        break;
      }
    }
  }
};

// --- containers -----------------------------------------------------------------------------

template <class X>
struct Codec<std::optional<X>> {
  static bool read_text(TextReader& r, std::optional<X>& out) {
    // Only a leading 'n' is taken as null, and the rest must be "ull"; anything else is read as X
    // into a freshly emplaced value.
    if (r.peek_ws() == 'n') {
      r.eat();
      out.reset();
      return r.parse_ident("ull");
    }
    out.emplace();
    return Codec<X>::read_text(r, *out);
  }
  static bool read_value(const Value& v, std::optional<X>& out, std::string& err) {
    if (v.is_null()) {
      out.reset();
      return true;
    }
    out.emplace();
    return Codec<X>::read_value(v, *out, err);
  }
  template <class W>
  static void write(W& w, const std::optional<X>& v) {
    if (v) {
      Codec<X>::write(w, *v);
    } else {
      // An empty optional is written as null here; the record writer drops OptionalOmitted members
      // before they reach this point.
      w.null();
    }
  }
};

template <class X>
struct Codec<std::vector<X>> {
  static constexpr std::string_view kExpected = "a sequence";
  static bool read_text(TextReader& r, std::vector<X>& out) {
    const int c = r.peek_ws();
    if (c == -1) return r.fail_peek(JsonError::EofWhileParsingValue);
    if (c != '[') return r.fail_invalid_type(kExpected);
    // enter is checked before the bracket is consumed, and a failure ends the read; leave runs
    // only after a complete array.
    if (!r.enter()) return false;
    r.eat();
    // out is cleared first, so a reused vector holds only this array's elements.
    out.clear();
    bool first = true;
    for (;;) {
      const int step = detail::next_element(r, first);
      if (step < 0) return false;
      if (step == 0) break;
      out.emplace_back();
      if (!Codec<X>::read_text(r, out.back())) return false;
    }
    r.leave();
    return r.end_seq();
  }
  static bool read_value(const Value& v, std::vector<X>& out, std::string& err) {
    if (!v.is_array()) {
      err = invalid_type_message(v.unexpected(), kExpected);
      return false;
    }
    out.clear();
    // A parsed argument already knows its length, so the vector is sized once before reading.
    out.reserve(v.as_array().size());
    for (const Value& e : v.as_array()) {
      out.emplace_back();
      if (!Codec<X>::read_value(e, out.back(), err)) return false;
    }
    return true;
  }
  template <class W>
  static void write(W& w, const std::vector<X>& v) {
    w.begin_array();
    bool first = true;
    for (const X& e : v) {
      w.element(first);
      first = false;
      Codec<X>::write(w, e);
    }
    w.end_array(first);
  }
};

// A map from text keys; a key repeated in one object keeps its last value.
template <class X>
struct Codec<StringMap<X>> {
  static constexpr std::string_view kExpected = "a map";
  static bool read_text(TextReader& r, StringMap<X>& out) {
    const int c = r.peek_ws();
    if (c == -1) return r.fail_peek(JsonError::EofWhileParsingValue);
    if (c != '{') return r.fail_invalid_type(kExpected);
    if (!r.enter()) return false;
    r.eat();
    out.clear();
    // The entries are gathered first so the table is sized once; growing it entry by entry
    // rehashes every node about twice over for a cache of 100,000 entries.
    std::vector<std::pair<std::string, X>> entries;
    bool first = true;
    for (;;) {
      const int step = detail::next_member(r, first);
      if (step < 0) return false;
      if (step == 0) break;
      std::string_view k;
      if (!detail::read_key(r, k)) return false;
      // The entry is appended before the colon and value are read, so the value can be parsed in
      // place into entries.back().
      entries.emplace_back(std::string(k), X{});
      if (!detail::read_colon(r)) return false;
      if (!Codec<X>::read_text(r, entries.back().second)) return false;
    }
    out.reserve(entries.size());
    // insert_or_assign in text order lets the last of any repeated keys win.
    for (auto& [key, value] : entries) out.insert_or_assign(std::move(key), std::move(value));
    r.leave();
    return r.end_map();
  }
  static bool read_value(const Value& v, StringMap<X>& out, std::string& err) {
    if (!v.is_object()) {
      err = invalid_type_message(v.unexpected(), kExpected);
      return false;
    }
    out.clear();
    out.reserve(v.as_object().size());
    for (const auto& [k, e] : v.as_object()) {
      X value{};
      if (!Codec<X>::read_value(e, value, err)) return false;
      // Repeated keys in an argument object behave as in the text form: the later value replaces
      // the earlier one.
      out.insert_or_assign(k, std::move(value));
    }
    return true;
  }
  template <class W>
  static void write(W& w, const StringMap<X>& m) {
    w.begin_object();
    bool first = true;
    // Entries come out in the unordered_map's iteration order, so the key order of the written
    // object is not fixed.
    for (const auto& [k, e] : m) {
      w.key(k, first);
      first = false;
      Codec<X>::write(w, e);
    }
    w.end_object(first);
  }
};

// --- enumerations ---------------------------------------------------------------------------

template <Enumeration E>
struct Codec<E> {
  static constexpr auto& kNames = EnumTraits<E>::kNames;

  // Built once on first use, in table order, and including the names whose written flag is false,
  // since those are still accepted on reading.
  static const std::vector<std::string_view>& accepted() {
    static const std::vector<std::string_view> names = [] {
      std::vector<std::string_view> v;
      for (const auto& n : kNames) v.push_back(n.name);
      return v;
    }();
    return names;
  }
  static bool lookup(std::string_view name, E& out, std::string& err) {
    for (const auto& n : kNames) {
      if (n.name == name) {
        out = n.value;
        return true;
      }
    }
    // The message lists every accepted name in kNames order.
    err = unknown_variant_message(name, accepted());
    return false;
  }
  // The first name for the value that is marked written; a value with no such name gives an empty
  // view.
  static std::string_view name_of(E value) {
    for (const auto& n : kNames) {
      if (n.value == value && n.written) return n.name;
    }
    return {};
  }

  // The variant name as a string, its error placed after the string.
  static bool read_name(TextReader& r, E& out, std::string_view expected_if_not_string) {
    const int c = r.peek_ws();
    if (c == -1) return r.fail_peek(JsonError::EofWhileParsingValue);
    if (c != '"') return r.fail_invalid_type(expected_if_not_string);
    r.eat();
    std::string_view s;
    if (!r.parse_string(s)) return false;
    std::string err;
    if (!lookup(s, out, err)) {
      r.fail_semantic(std::move(err));
      r.fix_position();
      return false;
    }
    return true;
  }

  // Two forms are accepted: a bare string naming the variant, or an object with one member whose
  // key is the name and whose value is null, as in {"Name": null}.
  static bool read_text(TextReader& r, E& out) {
    const int c = r.peek_ws();
    if (c == '"') return read_name(r, out, "variant identifier");
    if (c == -1) return r.fail_peek(JsonError::EofWhileParsingValue);
    if (c != '{') return r.fail_peek(JsonError::ExpectedSomeValue);
    // {"name": null}
    if (!r.enter()) return false;
    r.eat();
    // The key is read as the variant name, so an unknown key fails with the unknown-variant
    // message.
    if (!read_name(r, out, "variant identifier")) return false;
    if (!detail::read_colon(r)) return false;
    const int u = r.peek_ws();
    if (u == -1) return r.fail_peek(JsonError::EofWhileParsingValue);
    // A value other than null is a wrong type, with "unit" expected.
    if (u != 'n') return r.fail_invalid_type("unit");
    r.eat();
    if (!r.parse_ident("ull")) return false;
    // leave runs before the closing brace is checked; a second member or anything else instead of
    // the brace fails.
    r.leave();
    const int close = r.peek_ws();
    if (close == '}') {
      r.eat();
      return true;
    }
    return close == -1 ? r.fail(JsonError::EofWhileParsingObject) : r.fail(JsonError::ExpectedSomeValue);
  }

  static bool read_value(const Value& v, E& out, std::string& err) {
    // A string is looked up directly; the object form needs exactly one member, and that member's
    // value must be null.
    if (v.is_string()) return lookup(v.as_string(), out, err);
    if (v.is_object()) {
      const auto& members = v.as_object();
      if (members.size() != 1) {
        err = invalid_value_message("map", "map with a single key");
        return false;
      }
      if (!lookup(members[0].first, out, err)) return false;
      if (!members[0].second.is_null()) {
        err = invalid_type_message(members[0].second.unexpected(), "unit");
        return false;
      }
      return true;
    }
    err = invalid_type_message(v.unexpected(), "string or map");
    return false;
  }
  template <class W>
  static void write(W& w, E value) {
    w.string(name_of(value));
  }
};

// --- records --------------------------------------------------------------------------------

template <Record R>
struct Codec<R> {
  static constexpr size_t kCount = detail::field_count<R>();

  static bool read_text(TextReader& r, R& out) {
    const int c = r.peek_ws();
    if (c == -1) return r.fail_peek(JsonError::EofWhileParsingValue);
    // Either an object keyed by field names or an array of values in table order; enter is checked
    // before the opening character is consumed.
    if (c == '{') {
      if (!r.enter()) return false;
      r.eat();
      return read_object_text(r, out);
    }
    if (c == '[') {
      if (!r.enter()) return false;
      r.eat();
      return read_array_text(r, out);
    }
    return r.fail_invalid_type(detail::struct_word<R>());
  }

  static bool read_object_text(TextReader& r, R& out) {
    // seen marks the fields already set. It catches a second key for a field, where an alias and
    // the main key count as the same field, and afterwards the missing Required fields.
    std::array<bool, kCount> seen{};
    bool first = true;
    for (;;) {
      const int step = detail::next_member(r, first);
      if (step < 0) return false;
      if (step == 0) break;
      std::string_view key;
      if (!detail::read_key(r, key)) return false;
      const int index = detail::identify_field<R>(key);
      // Unknown keys are skipped together with their values, so extra members never fail a read.
      if (index < 0) {
        if (!detail::read_colon(r) || !r.skip_value()) return false;
        continue;
      }
      bool ok = true;
      detail::with_field<R>(static_cast<size_t>(index), [&](const auto& fd, auto) {
        if (seen[static_cast<size_t>(index)]) {
          r.fail_semantic(duplicate_field_message(fd.key));
          // The whitespace after the duplicate key is skipped before the position is fixed, so the
          // error is placed at the next character.
          r.peek_ws();
          r.fix_position();
          ok = false;
          return;
        }
        seen[static_cast<size_t>(index)] = true;
        using M = typename std::remove_cvref_t<decltype(fd)>::Member;
        // Colon and value are read only for a first occurrence, and the value is read straight
        // into the member.
        ok = detail::read_colon(r) && Codec<M>::read_text(r, out.*(fd.member));
      });
      if (!ok) return false;
    }
    r.leave();
    std::string missing;
    detail::for_each_field<R>([&](const auto& fd, auto index) {
      // Only the first missing Required field, in table order, is reported.
      if (missing.empty() && !seen[index()] && detail::is_required(fd.presence)) {
        missing = missing_field_message(fd.key);
      }
    });
    // Reported through fail_inside, which eats the closing brace, so the position falls after the
    // object.
    if (!missing.empty()) return detail::fail_inside(r, std::move(missing), false);
    return r.end_map();
  }

  static bool read_array_text(TextReader& r, R& out) {
    bool first = true;
    bool ended = false;
    bool ok = true;
    std::string short_message;
    // Fields are walked in table order, and each takes the next element until the array ends. A
    // field past the end fails unless it may be left off. A two-field record read from ["en"]
    // fails with length 1 unless its second field is Defaulted or OptionalDefaulted.
    detail::for_each_field<R>([&](const auto& fd, auto index) {
      // ok turns false on a syntax or value error, and short_message is set by the first field
      // past the end that cannot be left off; either one stops the walk.
      if (!ok || !short_message.empty()) return;
      if (!ended) {
        const int step = detail::next_element(r, first);
        if (step < 0) {
          ok = false;
          return;
        }
        if (step == 1) {
          using M = typename std::remove_cvref_t<decltype(fd)>::Member;
          ok = Codec<M>::read_text(r, out.*(fd.member));
          return;
        }
        // Once the closing bracket has been seen, ended stops later fields from calling
        // next_element again; the bracket stays unconsumed until fail_inside or end_seq.
        ended = true;
      }
      if (!detail::may_be_left_off(fd.presence)) {
        short_message = invalid_length_message(index(), detail::expectation_text<R>());
      }
    });
    if (!ok) return false;
    r.leave();
    if (!short_message.empty()) return detail::fail_inside(r, std::move(short_message), true);
    // After the last field no further element is asked for here; what follows is left to end_seq.
    return r.end_seq();
  }

  static bool read_value(const Value& v, R& out, std::string& err) {
    if (v.is_object()) return read_object_value(v, out, err);
    if (v.is_array()) return read_array_value(v, out, err);
    err = invalid_type_message(v.unexpected(), detail::struct_word<R>());
    return false;
  }

  // Members come in ascending byte order of their keys, each key once.
  static bool read_object_value(const Value& v, R& out, std::string& err) {
    std::array<bool, kCount> seen{};
    for (const auto& [key, member] : v.as_object()) {
      // Unknown keys are ignored, as in the text form.
      const int index = detail::identify_field<R>(key);
      if (index < 0) continue;
      bool ok = true;
      detail::with_field<R>(static_cast<size_t>(index), [&](const auto& fd, auto) {
        // A key and one of its aliases both present count as a duplicate, reported under the
        // field's main key.
        if (seen[static_cast<size_t>(index)]) {
          err = duplicate_field_message(fd.key);
          ok = false;
          return;
        }
        seen[static_cast<size_t>(index)] = true;
        using M = typename std::remove_cvref_t<decltype(fd)>::Member;
        ok = Codec<M>::read_value(member, out.*(fd.member), err);
      });
      if (!ok) return false;
    }
    bool ok = true;
    detail::for_each_field<R>([&](const auto& fd, auto index) {
      if (ok && !seen[index()] && detail::is_required(fd.presence)) {
        err = missing_field_message(fd.key);
        ok = false;
      }
    });
    return ok;
  }

  static bool read_array_value(const Value& v, R& out, std::string& err) {
    const auto& items = v.as_array();
    bool ok = true;
    detail::for_each_field<R>([&](const auto& fd, auto index) {
      if (!ok) return;
      // Items are matched to fields by position, and missing trailing items are allowed only for
      // Defaulted and OptionalDefaulted fields.
      if (index() < items.size()) {
        using M = typename std::remove_cvref_t<decltype(fd)>::Member;
        ok = Codec<M>::read_value(items[index()], out.*(fd.member), err);
      } else if (!detail::may_be_left_off(fd.presence)) {
        err = invalid_length_message(index(), detail::expectation_text<R>());
        ok = false;
      }
    });
    // Too many items fail only after every field has been read; three items for a two-field record
    // report length 3, with "fewer elements in array" expected.
    if (ok && items.size() > kCount) {
      err = invalid_length_message(items.size(), "fewer elements in array");
      ok = false;
    }
    return ok;
  }

  template <class W>
  static void write(W& w, const R& value) {
    // Records are always written as objects, in table order and under their main keys; the array
    // form and the aliases are never written.
    w.begin_object();
    bool first = true;
    detail::for_each_field<R>([&](const auto& fd, auto) {
      const auto& member = value.*(fd.member);
      // The requires check keeps has_value away from members that are not optional, so only
      // optional members can be omitted.
      if constexpr (requires { member.has_value(); }) {
        if (fd.presence == Presence::OptionalOmitted && !member.has_value()) return;
      }
      w.key(fd.key, first);
      first = false;
      using M = typename std::remove_cvref_t<decltype(fd)>::Member;
      Codec<M>::write(w, member);
    });
    w.end_object(first);
  }
};

// --- whole texts and values -------------------------------------------------------------------

// Reads one value of type T that must be the whole text.
template <class T>
Result<T> read_text(std::string_view text) {
  TextReader r(text);
  // out is value-initialised, so a defaulted field that is absent keeps its member's default
  // initialiser.
  T out{};
  // end_document must also succeed, so any text after the value fails the read; the message comes
  // from the reader either way.
  if (!Codec<T>::read_text(r, out) || !r.end_document()) return make_error(r.error_message());
  return out;
}

// Reads T from a parsed value (an argument); messages carry no position.
template <class T>
Result<T> read_value(const Value& v) {
  T out{};
  std::string err;
  if (!Codec<T>::read_value(v, out, err)) return make_error(std::move(err));
  return out;
}

// The object form alone; any other value, an array included, is of the wrong type.
template <Record R>
Result<R> read_object_value(const Value& v) {
  // An array fails here with the same wrong-type message as any other non-object.
  if (!v.is_object()) return make_error(invalid_type_message(v.unexpected(), detail::struct_word<R>()));
  R out{};
  std::string err;
  if (!Codec<R>::read_object_value(v, out, err)) return make_error(std::move(err));
  return out;
}

// The array form alone; any other value, an object included, is of the wrong type.
template <Record R>
Result<R> read_array_value(const Value& v) {
  if (!v.is_array()) return make_error(invalid_type_message(v.unexpected(), detail::struct_word<R>()));
  R out{};
  std::string err;
  if (!Codec<R>::read_array_value(v, out, err)) return make_error(std::move(err));
  return out;
}

template <class T>
void append_compact(std::string& out, const T& value) {
  // Both writers drive the same codecs; only the writer type handed to write differs between
  // compact and pretty text.
  CompactWriter w(out);
  Codec<T>::write(w, value);
}

template <class T>
std::string write_compact(const T& value) {
  std::string out;
  append_compact(out, value);
  return out;
}

template <class T>
void append_pretty(std::string& out, const T& value) {
  PrettyWriter w(out);
  Codec<T>::write(w, value);
}

template <class T>
std::string write_pretty(const T& value) {
  std::string out;
  append_pretty(out, value);
  return out;
}

}  // namespace tessary::json
