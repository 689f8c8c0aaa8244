// Table-driven checks shared by the record tests. A case names one record's readers (a probe),
// the reader to use, the input, and the expected outcome: the record written back in compact
// form when it reads, else the whole message.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/result.h"
#include "json/record.h"
#include "json/value.h"

namespace tessary::testing {

enum class Way {
  Text,   // the text reader: data files and model replies
  Value,  // the value reader: a command argument, parsed first (last repeated key wins)
  Both,   // the same outcome from both; a text message's position is dropped for the value
};

struct Outcome {
  bool ok = false;
  std::string text;  // compact form, or the message
};

using Probe = Outcome (*)(Way way, std::string_view input);

struct ReadCase {
  Probe probe;
  Way way;
  std::string_view input;
  bool ok;
  std::string_view expected;
};

inline constexpr bool kReads = true;
inline constexpr bool kFails = false;

template <class T>
Outcome outcome_of(const Result<T>& r) {
  if (r.ok()) return {true, json::write_compact(*r)};
  return {false, r.error()};
}

// A probe over a record's named readers; `Text` or the value readers may be null when the
// record has none. The value is handed to the array reader or the object reader by its form,
// the object reader answering for every other kind of value.
template <class T, auto TextFn, auto ObjectFn, auto ArrayFn>
Outcome probe(Way way, std::string_view input) {
  if (way == Way::Text) {
    if constexpr (std::is_null_pointer_v<decltype(TextFn)>) {
      return {false, "<no text reader>"};
    } else {
      return outcome_of(TextFn(input));
    }
  }
  if constexpr (std::is_null_pointer_v<decltype(ObjectFn)>) {
    return {false, "<no value reader>"};
  } else {
    Result<json::Value> value = json::parse_value(input);
    if (!value.ok()) return {false, "<argument does not parse: " + value.error() + ">"};
    return outcome_of(value->is_array() ? ArrayFn(*value) : ObjectFn(*value));
  }
}

// A probe over the generic entry points, for records read only inside other records.
template <class T>
Outcome generic_probe(Way way, std::string_view input) {
  if (way == Way::Text) return outcome_of(json::read_text<T>(input));
  Result<json::Value> value = json::parse_value(input);
  if (!value.ok()) return {false, "<argument does not parse: " + value.error() + ">"};
  return outcome_of(json::read_value<T>(*value));
}

inline std::string without_position(std::string_view message) {
  static const std::regex kPosition(" at line [0-9]+ column [0-9]+$");
  return std::regex_replace(std::string(message), kPosition, "");
}

inline void check_case(const ReadCase& c, Way way, std::string_view expected) {
  const Outcome got = c.probe(way, c.input);
  const char* reader = way == Way::Text ? "text reader" : "value reader";
  EXPECT_EQ(got.ok, c.ok) << reader << " on " << c.input << "\n  gave: " << got.text;
  EXPECT_EQ(got.text, expected) << reader << " on " << c.input;
}

inline void run_cases(std::span<const ReadCase> cases) {
  for (const ReadCase& c : cases) {
    if (c.way != Way::Value) check_case(c, Way::Text, c.expected);
    if (c.way != Way::Text) {
      check_case(c, Way::Value, c.ok ? std::string(c.expected) : without_position(c.expected));
    }
  }
}

}  // namespace tessary::testing
