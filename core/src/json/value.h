// The dynamic JSON value: command arguments as the bridge hands them over, and the free-form
// parts of model replies. Object keys are kept in ascending byte order, each once (the last
// occurrence in the text wins).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/result.h"
#include "json/text_reader.h"

namespace tessary::json {

class Value {
 public:
  enum class Type : unsigned char { Null, Bool, Unsigned, Signed, Float, String, Array, Object };
  using Array = std::vector<Value>;
  using Member = std::pair<std::string, Value>;
  using Object = std::vector<Member>;  // sorted by key, keys unique

  Value() = default;
  Value(std::nullptr_t) {}                                            // NOLINT
  Value(bool b) : data_(b) {}                                         // NOLINT
  Value(uint64_t u) : data_(u) {}                                     // NOLINT
  Value(int64_t i) : data_(i) {}                                      // NOLINT
  Value(double f) : data_(f) {}                                       // NOLINT
  Value(std::string s) : data_(std::move(s)) {}                       // NOLINT
  Value(const char* s) : data_(std::string(s)) {}                     // NOLINT
  Value(Array a) : data_(std::move(a)) {}                             // NOLINT
  static Value object(Object members);  // sorts and keeps the last of repeated keys

  Value(Value&&) noexcept = default;
  Value& operator=(Value&& other) noexcept;
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  // Frees nested arrays and objects without recursion, whatever their depth.
  ~Value();

  Value clone() const;

  Type type() const { return static_cast<Type>(data_.index()); }
  bool is_null() const { return type() == Type::Null; }
  bool is_bool() const { return type() == Type::Bool; }
  bool is_string() const { return type() == Type::String; }
  bool is_array() const { return type() == Type::Array; }
  bool is_object() const { return type() == Type::Object; }
  bool is_number() const {
    return type() == Type::Unsigned || type() == Type::Signed || type() == Type::Float;
  }

  bool as_bool() const { return std::get<bool>(data_); }
  uint64_t as_unsigned() const { return std::get<uint64_t>(data_); }
  int64_t as_signed() const { return std::get<int64_t>(data_); }
  double as_float() const { return std::get<double>(data_); }
  const std::string& as_string() const { return std::get<std::string>(data_); }
  const Array& as_array() const { return std::get<Array>(data_); }
  Array& as_array() { return std::get<Array>(data_); }
  const Object& as_object() const { return std::get<Object>(data_); }

  // The member with this key of an object; null for a missing key or a non-object.
  const Value* find(std::string_view key) const;

  // How the reader's messages name this value: null, boolean `true`, integer `5`,
  // floating point `2.0`, string "x", sequence, map.
  std::string unexpected() const;

  friend bool operator==(const Value& a, const Value& b);

 private:
  void release_children();
  std::variant<std::monostate, bool, uint64_t, int64_t, double, std::string, Array, Object> data_;
};

// Parses a whole JSON text into a value ("trailing characters" after it, 127 levels at most).
Result<Value> parse_value(std::string_view text);
// Reads one value at the reader's cursor; false with the reader's error on failure.
bool read_any(TextReader& reader, Value& out);

}  // namespace tessary::json
