// The one catalogue of the messages an exchange with a model service produces. Each "{}" is
// filled, in order, by exchange_message. These texts are shown to the user and matched, as
// lower-cased substrings, by the fallback rule and by the interface's error kinds, so their
// wording is part of the interface.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessary {

enum class ExchangeMessage : unsigned char {
  PrepareClient,       // the client's description
  StatusWithMessage,   // label, status text, provider's message
  StatusOnly,          // label, status text
  ReadFailed,          // label, the client's description
  UnreadableJson,      // label, the JSON reader's message, provider's message
  NoChoices,           // label
  NoTextContent,
  UnsupportedFormat,
  // The network client's own descriptions of a failure: a short kind, then the address when
  // the failure concerns it. They carry no underlying cause.
  SendingRequest,
  BuilderError,
  FollowingRedirect,
  BodyError,
  DecodingBody,
  ForUrl,              // address (appended to one of the kinds above)
  BodyTooLarge,        // the limit, as "32 MiB"
  HandleUnavailable,
  Count,
};

struct ExchangeMessageText {
  ExchangeMessage code;
  std::string_view text;
};

inline constexpr ExchangeMessageText kExchangeMessages[] = {
    {ExchangeMessage::PrepareClient, "Failed to prepare the network client: {}"},
    {ExchangeMessage::StatusWithMessage, "{} error: {} {}"},
    {ExchangeMessage::StatusOnly, "{} error: {}"},
    {ExchangeMessage::ReadFailed, "{} response read failed: {}"},
    {ExchangeMessage::UnreadableJson, "{} returned unreadable JSON: {} (body: {})"},
    {ExchangeMessage::NoChoices, "{} returned no choices."},
    {ExchangeMessage::NoTextContent, "Provider returned a response without text content."},
    {ExchangeMessage::UnsupportedFormat, "Provider returned an unsupported response format."},
    {ExchangeMessage::SendingRequest, "error sending request"},
    {ExchangeMessage::BuilderError, "builder error"},
    {ExchangeMessage::FollowingRedirect, "error following redirect"},
    {ExchangeMessage::BodyError, "request or response body error"},
    {ExchangeMessage::DecodingBody, "error decoding response body"},
    {ExchangeMessage::ForUrl, " for url ({})"},
    // A reply that would not fit in memory is cut off rather than read whole.
    {ExchangeMessage::BodyTooLarge, "the reply body is larger than {}"},
    {ExchangeMessage::HandleUnavailable, "libcurl could not create a transfer handle"},
};
static_assert(std::size(kExchangeMessages) == static_cast<size_t>(ExchangeMessage::Count));
static_assert([] {
  for (size_t i = 0; i < std::size(kExchangeMessages); ++i) {
    if (static_cast<size_t>(kExchangeMessages[i].code) != i) return false;
  }
  return true;
}(), "the messages are looked up by their code's position");

// The text with its placeholders filled in order; missing arguments leave "{}" in place.
std::string exchange_message(ExchangeMessage code,
                             std::initializer_list<std::string_view> args = {});

inline Error exchange_error(ExchangeMessage code,
                            std::initializer_list<std::string_view> args = {}) {
  return Error{exchange_message(code, args)};
}

}  // namespace tessary
