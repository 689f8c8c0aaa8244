// The one catalogue of the JSON reader's syntax messages, and the one function that adds a
// position to a message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessary::json {

enum class JsonError : unsigned char {
  EofWhileParsingList,
  EofWhileParsingObject,
  EofWhileParsingString,
  EofWhileParsingValue,
  ExpectedColon,
  ExpectedListCommaOrEnd,
  ExpectedObjectCommaOrEnd,
  ExpectedSomeIdent,
  ExpectedSomeValue,
  ExpectedDoubleQuote,
  InvalidEscape,
  InvalidNumber,
  NumberOutOfRange,
  InvalidUnicodeCodePoint,
  ControlCharacterWhileParsingString,
  KeyMustBeAString,
  LoneLeadingSurrogateInHexEscape,
  TrailingComma,
  TrailingCharacters,
  UnexpectedEndOfHexEscape,
  RecursionLimitExceeded,
  Count,
};

struct JsonErrorText {
  JsonError code;
  std::string_view text;
};

inline constexpr JsonErrorText kJsonMessages[] = {
    {JsonError::EofWhileParsingList, "EOF while parsing a list"},
    {JsonError::EofWhileParsingObject, "EOF while parsing an object"},
    {JsonError::EofWhileParsingString, "EOF while parsing a string"},
    {JsonError::EofWhileParsingValue, "EOF while parsing a value"},
    {JsonError::ExpectedColon, "expected `:`"},
    {JsonError::ExpectedListCommaOrEnd, "expected `,` or `]`"},
    {JsonError::ExpectedObjectCommaOrEnd, "expected `,` or `}`"},
    {JsonError::ExpectedSomeIdent, "expected ident"},
    {JsonError::ExpectedSomeValue, "expected value"},
    {JsonError::ExpectedDoubleQuote, "expected `\"`"},
    {JsonError::InvalidEscape, "invalid escape"},
    {JsonError::InvalidNumber, "invalid number"},
    {JsonError::NumberOutOfRange, "number out of range"},
    {JsonError::InvalidUnicodeCodePoint, "invalid unicode code point"},
    {JsonError::ControlCharacterWhileParsingString,
     "control character (\\u0000-\\u001F) found while parsing a string"},
    {JsonError::KeyMustBeAString, "key must be a string"},
    {JsonError::LoneLeadingSurrogateInHexEscape, "lone leading surrogate in hex escape"},
    {JsonError::TrailingComma, "trailing comma"},
    {JsonError::TrailingCharacters, "trailing characters"},
    {JsonError::UnexpectedEndOfHexEscape, "unexpected end of hex escape"},
    {JsonError::RecursionLimitExceeded, "recursion limit exceeded"},
};
static_assert(std::size(kJsonMessages) == static_cast<size_t>(JsonError::Count));

constexpr std::string_view json_message(JsonError code) {
  return kJsonMessages[static_cast<size_t>(code)].text;
}

// Line and column of a byte offset: the line counts from 1, the column is the number of bytes
// from the start of that line up to the offset (0 at the very start of a line).
struct TextPosition {
  size_t line = 1;
  size_t column = 0;
};
TextPosition position_of(std::string_view text, size_t offset);

// "{message} at line {line} column {column}": the only place a position is written.
std::string with_position(std::string_view message, std::string_view text, size_t offset);

}  // namespace tessary::json
