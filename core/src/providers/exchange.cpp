/*
 * Runs the two HTTP exchanges with a provider account, a chat completion and a model list, and
 * keeps its API key out of every error message. Each run checks the key, creates an HttpClient,
 * builds the URL and request, and adds a bearer header when request_api_key yields a key. It then
 * hands the decoded 2xx body to a reply reader. The public functions wrap each run in concealed,
 * which replaces every occurrence of the trimmed key in a failure message with "***".
 */
#include "providers/exchange.h"

#include <utility>

#include "common/text.h"
#include "json/record.h"
#include "providers/body_text.h"
#include "providers/exchange_messages.h"
#include "providers/provider_rules.h"
#include "providers/reply_reading.h"

namespace tessary {
namespace {

constexpr std::string_view kConcealedKey = "***";

// Sends the request and gives the decoded body of a 2xx reply, or the message of why not.
Result<std::string> exchange_body(HttpClient& client, const HttpRequest& request,
                                  std::string_view label) {
  Result<HttpResponse> response = client.send(request);
  if (!response) return std::move(response).take_error();
  const HttpResponse& reply = response.value();
  // A non-2xx reply becomes an error whose message is built from the label, the status and the
  // decoded body.
  if (reply.status < 200 || reply.status > 299) {
    // A body that could not be read whole counts as none.
    const std::string body =
        reply.body_failure ? std::string() : decode_body_text(reply.body, reply.content_type);
    return Error{status_failure_message(label, reply.status, body)};
  }
  // This is checked only after the status, so an error reply whose body failed to read still
  // reports its status.
  if (reply.body_failure) {
    return exchange_error(ExchangeMessage::ReadFailed, {label, *reply.body_failure});
  }
  return decode_body_text(reply.body, reply.content_type);
}

void add_authorization(HttpRequest& request, const ProviderConfig& provider) {
  // No Authorization header is sent when request_api_key gives nothing.
  if (std::optional<std::string> key = request_api_key(provider)) {
    request.headers.push_back(HttpHeader{"Authorization", bearer_header_value(*key)});
  }
}

template <class T>
Result<T> concealed(Result<T> result, const ProviderConfig& provider) {
  // A success passes through untouched; only error messages are rewritten.
  if (result) return result;
  return Error{conceal_api_key(std::move(result).take_error().message, provider)};
}

Result<std::string> run_chat_completion(const ChatCompletionParams& params,
                                        const ExchangeOptions& options) {
  const ProviderConfig& provider = params.provider;
  // The key is checked before any client is created, so a missing key fails without network setup.
  if (Status ready = check_provider_api_key(provider); !ready) return std::move(ready).take_error();
  Result<HttpClient> client = HttpClient::create(options.http);
  if (!client) return std::move(client).take_error();
  const json::Value body =
      build_chat_request_body(provider.kind, params.model, params.temperature,
                              params.reasoning_level, params.system_prompt, params.user_prompt);
  Result<std::string> url = chat_completions_url(provider, options.openrouter_host);
  if (!url) return url;

  HttpRequest request;
  request.method = HttpMethod::Post;
  request.url = std::move(url.value());
  request.headers.push_back(HttpHeader{"Content-Type", "application/json"});
  add_authorization(request, provider);
  request.body = json::write_compact(body);

  Result<std::string> text = exchange_body(client.value(), request, provider.label);
  if (!text) return text;
  return read_chat_completion_reply(provider.label, text.value());
}

Result<std::vector<std::string>> run_model_list(const ProviderConfig& provider,
                                                const ExchangeOptions& options) {
  if (Status ready = check_provider_api_key(provider); !ready) return std::move(ready).take_error();
  Result<HttpClient> client = HttpClient::create(options.http);
  if (!client) return std::move(client).take_error();
  Result<std::string> url = models_url(provider, options.openrouter_host);
  if (!url) return std::move(url).take_error();

  HttpRequest request;
  request.method = HttpMethod::Get;
  request.url = std::move(url.value());
  add_authorization(request, provider);

  Result<std::string> text = exchange_body(client.value(), request, provider.label);
  if (!text) return std::move(text).take_error();
  return read_model_list_reply(provider.label, text.value());
}

}  // namespace

std::string conceal_api_key(std::string message, const ProviderConfig& provider) {
  if (!provider.api_key) return message;
  const std::string_view key = trim(*provider.api_key);
  // An empty or all-blank key leaves the message alone; an empty search string would match at
  // every position.
  if (key.empty()) return message;
  size_t at = message.find(key);
  while (at != std::string::npos) {
    message.replace(at, key.size(), kConcealedKey);
    // The search resumes after the inserted "***", so the replacement is never scanned again. For
    // example, key "abc" turns "bad abc abc" into "bad *** ***".
    at = message.find(key, at + kConcealedKey.size());
  }
  return message;
}

Result<std::string> send_chat_completion(const ChatCompletionParams& params,
                                         const ExchangeOptions& options) {
  // Concealment covers every failure of the run, including client creation and URL errors, not
  // just server replies.
  return concealed(run_chat_completion(params, options), params.provider);
}

Result<std::vector<std::string>> fetch_model_ids(const ProviderConfig& provider,
                                                 const ExchangeOptions& options) {
  // The model list gets the same concealment of the account's key as the chat completion.
  return concealed(run_model_list(provider, options), provider);
}

}  // namespace tessary
