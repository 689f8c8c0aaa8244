// The two exchanges with a model service: one chat completion and one model list. Each builds
// a fresh client, sends one request and reads the reply whole; nothing is retried and nothing
// is kept afterwards. Every failure is one message text (see exchange_messages.h), and no
// message ever carries the account's API key.
//
// Both block their thread until the exchange ends, bounded by the client's time limits; they
// run on the command handler's worker threads, never on the event-loop thread.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "providers/catalogue.h"
#include "providers/http_client.h"
#include "providers/request.h"
#include "records/providers.h"

namespace tessary {

struct ExchangeOptions {
  HttpOptions http;
  // Where OpenRouter's fixed endpoints live; tests point it at a loopback server.
  std::string openrouter_host = std::string(kOpenRouterApiHost);
};

// The text of the first choice of the reply, or the message of the first failure: the
// account's readiness, the client, the address, sending, the status, reading the body, its
// JSON, an empty choice list, the content's form.
Result<std::string> send_chat_completion(const ChatCompletionParams& params,
                                         const ExchangeOptions& options = {});

// The model ids the account's service lists, in its order, without blank ids or repeats.
Result<std::vector<std::string>> fetch_model_ids(const ProviderConfig& provider,
                                                 const ExchangeOptions& options = {});

// The message with every occurrence of the account's key (trimmed) replaced by "***".
std::string conceal_api_key(std::string message, const ProviderConfig& provider);

}  // namespace tessary
