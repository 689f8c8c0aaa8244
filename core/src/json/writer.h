// The compact and pretty JSON writers, appending to one growing buffer. The pretty form is the
// data files' form: two spaces per level, ": " after keys, no line break after the last bracket.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "json/number_format.h"
#include "json/timestamp.h"

namespace tessary::json {

// Appends a JSON string: only '"', '\\' and characters below U+0020 are escaped.
void append_quoted(std::string& out, std::string_view s);

template <bool Pretty>
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  std::string& buffer() { return out_; }

  void begin_object() {
    out_.push_back('{');
    ++depth_;
  }
  // Before each member; `first` for the first member written.
  void key(std::string_view k, bool first) {
    separate(first);
    append_quoted(out_, k);
    if constexpr (Pretty) {
      out_.append(": ");
    } else {
      out_.push_back(':');
    }
  }
  void end_object(bool empty) { close('}', empty); }

  void begin_array() {
    out_.push_back('[');
    ++depth_;
  }
  // Before each element; `first` for the first element.
  void element(bool first) { separate(first); }
  void end_array(bool empty) { close(']', empty); }

  void null() { out_.append("null"); }
  void boolean(bool b) { out_.append(b ? "true" : "false"); }
  void string(std::string_view s) { append_quoted(out_, s); }
  void u64(uint64_t v) { append_u64(out_, v); }
  void i64(int64_t v) { append_i64(out_, v); }
  void f64(double v) { append_f64(out_, v); }
  void f32(float v) { append_f32(out_, v); }
  void timestamp(Timestamp t) {
    out_.push_back('"');
    append_timestamp(out_, t);
    out_.push_back('"');
  }

 private:
  void separate(bool first) {
    if (!first) out_.push_back(',');
    if constexpr (Pretty) {
      out_.push_back('\n');
      out_.append(static_cast<size_t>(depth_) * 2, ' ');
    }
  }
  void close(char bracket, bool empty) {
    --depth_;
    if constexpr (Pretty) {
      if (!empty) {
        out_.push_back('\n');
        out_.append(static_cast<size_t>(depth_) * 2, ' ');
      }
    }
    out_.push_back(bracket);
  }

  std::string& out_;
  int depth_ = 0;
};

using CompactWriter = Writer<false>;
using PrettyWriter = Writer<true>;

}  // namespace tessary::json
