// Writing a body's success value in its reply form: nothing as null, a flag, a text as a JSON
// string, a record in its compact form, a list as an array of compact forms, a record or
// nothing as the record or null, and the bytes of a book as an array of numbers.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "common/result.h"
#include "json/record.h"

namespace tessary {

// The bytes of a book file (read_pdf_file), kept as a string of raw bytes.
struct Bytes {
  std::string data;
};

// "[80,68,70]": one decimal number per byte, no spaces, written into one buffer reserved for
// the longest form, so a book of many megabytes is written without regrowth.
std::string encode_byte_array(std::string_view bytes);

// A reply already written in its compact form by the record layer's own reply writer.
struct CompactJson {
  std::string text;
};

template <class T>
std::string encode_reply(const T& value) {
  if constexpr (std::is_same_v<T, Bytes>) {
    return encode_byte_array(value.data);
  } else if constexpr (std::is_same_v<T, CompactJson>) {
    return value.text;
  } else {
    // The record writers cannot fail: every value they meet has a JSON form (a non-finite
    // number is written as null), so there is no writer message to reject with.
    return json::write_compact(value);
  }
}

inline constexpr std::string_view kNullReply = "null";

}  // namespace tessary
