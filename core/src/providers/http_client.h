// One HTTP exchange over libcurl: a fresh transfer handle per exchange, TLS verified against
// the system's trusted certificates, the system proxy from the usual proxy variables, http and
// https only. Redirects are followed here rather than by libcurl so that the authorisation
// never reaches another origin and an https address is never left for plain http.
//
// Failures are worded as the client's short description: its kind, then " for url ({})" when
// it concerns the request address. Addresses in messages never carry user information.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tessary {

inline constexpr std::chrono::milliseconds kConnectTimeout{15'000};
// From connecting until the reply body has been read, redirects included.
inline constexpr std::chrono::milliseconds kTotalTimeout{90'000};
inline constexpr size_t kMaxReplyBodyBytes = size_t{32} << 20;
inline constexpr int kMaxRedirects = 10;

struct HttpOptions {
  std::chrono::milliseconds connect_timeout = kConnectTimeout;
  std::chrono::milliseconds total_timeout = kTotalTimeout;
  size_t max_body_bytes = kMaxReplyBodyBytes;
  int max_redirects = kMaxRedirects;
  // PEM certificates trusted instead of the system's store; empty for the system's. Only tests
  // set it, to reach a loopback TLS server with a certificate of their own.
  std::string trusted_certificates_pem;
};

enum class HttpMethod : unsigned char { Get, Post };

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;
  // Sent in this order. Besides them only "Host" and, with a body, "Content-Length" go out:
  // no user agent, no "Accept", no "Expect: 100-continue".
  std::vector<HttpHeader> headers;
  std::string body;  // POST only
};

struct HttpResponse {
  int status = 0;
  std::string content_type;  // as sent, empty when none
  std::string body;          // the raw bytes, at most HttpOptions::max_body_bytes
  // Set when the head arrived but the body could not be read whole; `body` is then partial.
  std::optional<std::string> body_failure;
};

// The owners of libcurl's handles, declared once.
using CurlEasy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using CurlHeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;
using CurlUrl = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// Owns the transfer handle of one exchange; move-only, dropped when the exchange ends, so no
// connection outlives it.
class HttpClient {
 public:
  // "Failed to prepare the network client: {}" when libcurl cannot give a handle.
  static Result<HttpClient> create(HttpOptions options);

  // Sends the request and reads the reply. The error is the client's description of a failure
  // before the reply's head: "builder error" for an address that does not parse or is not
  // http or https, "error sending request for url (...)" for name resolution, connection, TLS
  // and time limits, "error following redirect for url (...)" past the redirect limit.
  Result<HttpResponse> send(const HttpRequest& request);

 private:
  HttpClient(CurlEasy easy, HttpOptions options)
      : easy_(std::move(easy)), options_(std::move(options)) {}

  CurlEasy easy_;
  HttpOptions options_;
};

// The address as messages show it: normalised, without user name or password; none when it
// does not parse.
std::optional<std::string> display_address(std::string_view url);

}  // namespace tessary
