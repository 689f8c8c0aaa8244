/*
 * Implements the in-memory JSON tree and builds it from text. read_any pulls tokens from a
 * TextReader and recurses into arrays and objects, with the reader's enter and leave bounding
 * nesting depth. Objects go through Value::object, which sorts members by key and keeps the last
 * of any duplicate keys; find and operator== rely on that order. Destruction and move assignment
 * flatten the tree onto an explicit stack, so deep trees do not recurse in destructors.
 */
#include "json/value.h"

#include <algorithm>

#include "json/unexpected.h"

namespace tessary::json {

Value Value::object(Object members) {
  // stable_sort keeps equal keys in input order, so the last of each run is the last one given:
  // members a:1, b:0, a:2 become a:2, b:0.
  std::stable_sort(members.begin(), members.end(),
                   [](const Member& a, const Member& b) { return a.first < b.first; });
  // Keep the last of each run of equal keys.
  Object unique;
  unique.reserve(members.size());
  for (size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
    unique.push_back(std::move(members[i]));
  }
  Value v;
  v.data_ = std::move(unique);
  return v;
}

// The old tree is torn down iteratively before other's data is taken; the self check keeps a
// self-move from emptying the value.
Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    release_children();
    data_ = std::move(other.data_);
  }
  return *this;
}

Value::~Value() { release_children(); }

// Moves every nested value onto an explicit stack and empties containers before they are
// destroyed, so no destructor ever recurses.
void Value::release_children() {
  auto has_children = [](const Value& v) {
    return (v.is_array() && !v.as_array().empty()) || (v.is_object() && !v.as_object().empty());
  };
  // Returns without allocating when nothing is nested.
  if (!has_children(*this)) return;
  std::vector<Value> pending;
  auto take = [&pending](Value& v) {
    if (auto* a = std::get_if<Array>(&v.data_)) {
      for (Value& child : *a) pending.push_back(std::move(child));
      a->clear();
    } else if (auto* o = std::get_if<Object>(&v.data_)) {
      for (Member& m : *o) pending.push_back(std::move(m.second));
      o->clear();
    }
  };
  take(*this);
  // take empties each popped value before it goes out of scope, so its destructor finds no
  // children and returns at once. The nested subtrees wait on this vector instead of on the call
  // stack.
  while (!pending.empty()) {
    Value v = std::move(pending.back());
    pending.pop_back();
    take(v);
  }
}

Value Value::clone() const {
  Value v;
  switch (type()) {
    case Type::Array: {
      Array a;
      a.reserve(as_array().size());
      // clone recurses once per nesting level of the source.
      for (const Value& e : as_array()) a.push_back(e.clone());
      v.data_ = std::move(a);
      break;
    }
    case Type::Object: {
      Object o;
      o.reserve(as_object().size());
      // Members are copied in their stored order, so a sorted source with unique keys stays that
      // way.
      for (const Member& m : as_object()) o.emplace_back(m.first, m.second.clone());
      v.data_ = std::move(o);
      break;
    }
    case Type::Null: break;
    case Type::Bool: v.data_ = as_bool(); break;
    case Type::Unsigned: v.data_ = as_unsigned(); break;
    case Type::Signed: v.data_ = as_signed(); break;
    case Type::Float: v.data_ = as_float(); break;
    case Type::String: v.data_ = as_string(); break;
  }
  return v;
}

const Value* Value::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  const Object& o = as_object();
  // The binary search needs members sorted by key, as Value::object leaves them; a non-object and
  // a missing key both give nullptr.
  auto it = std::lower_bound(o.begin(), o.end(), key,
                             [](const Member& m, std::string_view k) { return m.first < k; });
  if (it == o.end() || it->first != key) return nullptr;
  return &it->second;
}

std::string Value::unexpected() const {
  switch (type()) {
    case Type::Null: return "null";
    case Type::Bool: return as_bool() ? "boolean `true`" : "boolean `false`";
    case Type::Unsigned: return unexpected_unsigned(as_unsigned());
    case Type::Signed: return unexpected_signed(as_signed());
    case Type::Float: return unexpected_float(as_float());
    case Type::String: return unexpected_string(as_string());
    case Type::Array: return "sequence";
    case Type::Object: return "map";
  }
  return {};
}

bool operator==(const Value& a, const Value& b) {
  // Numbers of different kinds never compare equal: unsigned 1, signed 1 and float 1.0 are three
  // distinct values.
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Value::Type::Null: return true;
    case Value::Type::Bool: return a.as_bool() == b.as_bool();
    case Value::Type::Unsigned: return a.as_unsigned() == b.as_unsigned();
    case Value::Type::Signed: return a.as_signed() == b.as_signed();
    // Plain double comparison, so NaN is not equal to itself and 0.0 equals -0.0.
    case Value::Type::Float: return a.as_float() == b.as_float();
    case Value::Type::String: return a.as_string() == b.as_string();
    case Value::Type::Array: {
      const auto& x = a.as_array();
      const auto& y = b.as_array();
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i) {
        if (!(x[i] == y[i])) return false;
      }
      return true;
    }
    case Value::Type::Object: {
      const auto& x = a.as_object();
      const auto& y = b.as_object();
      if (x.size() != y.size()) return false;
      // Comparing pairs in stored order works because both sides are sorted by key and have unique
      // keys.
      for (size_t i = 0; i < x.size(); ++i) {
        if (x[i].first != y[i].first || !(x[i].second == y[i].second)) return false;
      }
      return true;
    }
  }
  return false;
}

bool read_any(TextReader& r, Value& out) {
  const int c = r.peek_ws();
  switch (c) {
    case -1: return r.fail_peek(JsonError::EofWhileParsingValue);
    // The first byte of a literal is consumed here, and parse_ident checks the rest, so a literal
    // such as "nul" fails.
    case 'n': r.eat(); if (!r.parse_ident("ull")) return false; out = Value(); return true;
    case 't': r.eat(); if (!r.parse_ident("rue")) return false; out = Value(true); return true;
    case 'f': r.eat(); if (!r.parse_ident("alse")) return false; out = Value(false); return true;
    case '"': {
      r.eat();
      std::string_view s;
      if (!r.parse_string(s)) return false;
      out = Value(std::string(s));
      return true;
    }
    case '[': {
      // enter runs before the bracket is consumed, so the position of a depth error counts the
      // bracket itself.
      if (!r.enter()) return false;
      r.eat();
      Value::Array items;
      bool first = true;
      bool ok = true;
      for (;;) {
        // On the first pass ']' ends an empty array at once. Later passes require a comma, and a
        // ']' right after that comma is a trailing comma.
        int d = r.peek_ws();
        if (d == ']') break;
        if (!first) {
          if (d != ',') {
            ok = d == -1 ? r.fail_peek(JsonError::EofWhileParsingList)
                         : r.fail_peek(JsonError::ExpectedListCommaOrEnd);
            break;
          }
          r.eat();
          d = r.peek_ws();
          if (d == ']') {
            ok = r.fail_peek(JsonError::TrailingComma);
            break;
          }
        } else if (d == -1) {
          ok = r.fail_peek(JsonError::EofWhileParsingList);
          break;
        }
        first = false;
        // The element is built in place at the back of the list, so a nested array or object is
        // not moved again after it is read.
        items.emplace_back();
        if (!read_any(r, items.back())) {
          ok = false;
          break;
        }
      }
      // leave runs on every exit after a successful enter, including failures, so the depth count
      // stays balanced; end_seq is reached only when the body parsed.
      r.leave();
      if (!ok || !r.end_seq()) return false;
      out = Value(std::move(items));
      return true;
    }
    case '{': {
      if (!r.enter()) return false;
      r.eat();
      Value::Object members;
      bool first = true;
      bool ok = true;
      for (;;) {
        int d = r.peek_ws();
        if (d == '}') break;
        if (!first) {
          if (d != ',') {
            ok = d == -1 ? r.fail_peek(JsonError::EofWhileParsingObject)
                         : r.fail_peek(JsonError::ExpectedObjectCommaOrEnd);
            break;
          }
          r.eat();
          d = r.peek_ws();
        } else if (d == -1) {
          ok = r.fail_peek(JsonError::EofWhileParsingObject);
          break;
        }
        first = false;
        // d can be '}' here only right after a comma, because on the first pass '}' already ended
        // the loop; end of text after a comma means a value was expected.
        if (d != '"') {
          ok = d == '}'  ? r.fail_peek(JsonError::TrailingComma)
               : d == -1 ? r.fail_peek(JsonError::EofWhileParsingValue)
                         : r.fail_peek(JsonError::KeyMustBeAString);
          break;
        }
        r.eat();
        std::string_view key;
        if (!r.parse_string(key)) {
          ok = false;
          break;
        }
        // The key is stored before the colon is checked; duplicate keys stay in the list until
        // Value::object keeps the last.
        members.emplace_back(std::string(key), Value());
        const int colon = r.peek_ws();
        if (colon != ':') {
          ok = colon == -1 ? r.fail_peek(JsonError::EofWhileParsingObject)
                           : r.fail_peek(JsonError::ExpectedColon);
          break;
        }
        r.eat();
        if (!read_any(r, members.back().second)) {
          ok = false;
          break;
        }
      }
      r.leave();
      if (!ok || !r.end_map()) return false;
      out = Value::object(std::move(members));
      return true;
    }
    default:
      // A number is left unconsumed because parse_number starts at its first byte; the number's
      // kind picks the Value alternative.
      if (c == '-' || (c >= '0' && c <= '9')) {
        Number n;
        if (!r.parse_number(n)) return false;
        switch (n.kind) {
          case Number::Kind::Unsigned: out = Value(n.u); break;
          case Number::Kind::Signed: out = Value(n.i); break;
          case Number::Kind::Float: out = Value(n.f); break;
        }
        return true;
      }
      return r.fail_peek(JsonError::ExpectedSomeValue);
  }
}

Result<Value> parse_value(std::string_view text) {
  TextReader r(text);
  Value v;
  // end_document rejects anything but white space after the value, such as the "2" in "1 2"; the
  // message carries the reader's position.
  if (!read_any(r, v) || !r.end_document()) return make_error(r.error_message());
  return v;
}

}  // namespace tessary::json
