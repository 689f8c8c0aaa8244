/*
 * Carries out one HTTP exchange over libcurl, following redirects by hand. send parses the address
 * once into an Address, then loops over hops: each hop resets the one easy handle, sets time
 * limits, TLS, headers and method, and performs the transfer while on_header and on_body fill a
 * Transfer with the status, whether the final head has ended, and the body up to its cap. After
 * each hop send turns libcurl's code into a failure kind, returned as an error before the head and
 * as the reply's body_failure after it, then decides whether to follow the Location. One deadline
 * spans every hop.
 */
#include "providers/http_client.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <utility>

#include "common/text.h"
#include "providers/exchange_messages.h"

namespace tessary {
namespace {

struct CurlFree {
  void operator()(char* p) const { curl_free(p); }
};
using CurlText = std::unique_ptr<char, CurlFree>;

// curl_global_init is not safe to race with other threads; the first exchange runs it once.
void ensure_curl_initialised() {
  // The flag is static, so every thread and every later call shares the one initialisation.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A request address taken apart once: what libcurl is given, what messages show, and the
// origin that decides whether the authorisation may follow a redirect.
struct Address {
  std::string scheme;  // lower case
  std::string full;    // as libcurl receives it
  std::string shown;   // without user name, password or login options
  std::string origin;  // scheme, host and port (the scheme's default when none is written)
};

std::string url_part(CURLU* url, CURLUPart part, unsigned int flags) {
  char* out = nullptr;
  // A part that cannot be read comes back empty; parse_address treats an empty scheme, URL or
  // shown form as an address that does not parse.
  if (curl_url_get(url, part, &out, flags) != CURLUE_OK || out == nullptr) return {};
  CurlText owned(out);
  return std::string(owned.get());
}

std::optional<Address> parse_address(std::string_view text) {
  // The text reaches libcurl as a C string, so an embedded NUL would silently cut it short; such
  // text is refused instead.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  CurlUrl url(curl_url(), &curl_url_cleanup);
  if (!url) return std::nullopt;
  const std::string copy(text);
  // Any scheme is accepted here so that send can reject a non-web scheme with a described "builder
  // error for url (...)" instead of a bare parse failure.
  if (curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  Address address;
  address.scheme = ascii_lowercase(url_part(url.get(), CURLUPART_SCHEME, 0));
  address.full = url_part(url.get(), CURLUPART_URL, CURLU_NON_SUPPORT_SCHEME);
  if (address.scheme.empty() || address.full.empty()) return std::nullopt;
  const std::string host = ascii_lowercase(url_part(url.get(), CURLUPART_HOST, 0));
  // The port is asked for with its default, so an https address with no port and the same address
  // written with ":443" share one origin; the host is lower-cased for the same comparison.
  address.origin = address.scheme + "://" + host + ":" +
                   url_part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);

  // User information is the user's business with that server, never a message's.
  curl_url_set(url.get(), CURLUPART_USER, nullptr, 0);
  curl_url_set(url.get(), CURLUPART_PASSWORD, nullptr, 0);
  curl_url_set(url.get(), CURLUPART_OPTIONS, nullptr, 0);
  // Read again after the user parts are cleared; CURLU_NO_DEFAULT_PORT drops an explicitly written
  // default port from what messages show.
  address.shown =
      url_part(url.get(), CURLUPART_URL, CURLU_NON_SUPPORT_SCHEME | CURLU_NO_DEFAULT_PORT);
  if (address.shown.empty()) return std::nullopt;
  return address;
}

// Compared with the already lower-cased scheme, so "HTTPS" passes too.
bool is_web_scheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

// The kinds of failure the client reports, each worded by one catalogue entry.
enum class FailureKind : unsigned char { Builder, Request, Redirect, Body, Decode };

std::string describe(FailureKind kind, std::string_view address) {
  ExchangeMessage code = ExchangeMessage::SendingRequest;
  switch (kind) {
    case FailureKind::Builder: code = ExchangeMessage::BuilderError; break;
    case FailureKind::Request: code = ExchangeMessage::SendingRequest; break;
    case FailureKind::Redirect: code = ExchangeMessage::FollowingRedirect; break;
    case FailureKind::Body: code = ExchangeMessage::BodyError; break;
    case FailureKind::Decode: code = ExchangeMessage::DecodingBody; break;
  }
  std::string text = exchange_message(code);
  // An empty address leaves the kind alone, as for a failure after the reply's head.
  if (!address.empty()) text += exchange_message(ExchangeMessage::ForUrl, {address});
  return text;
}

// libcurl's result codes, mapped once. Whatever is not listed is a transport failure: before
// the reply's head it is a failed request, after it a failed body. Nothing maps to success.
FailureKind failure_kind(CURLcode code, bool head_complete) {
  const FailureKind transport = head_complete ? FailureKind::Body : FailureKind::Request;
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_NOT_BUILT_IN:
    case CURLE_UNKNOWN_OPTION:
    case CURLE_OUT_OF_MEMORY:
      // These arise while setting up the transfer; after the head has ended they can only have
      // stopped the body.
      return head_complete ? FailureKind::Body : FailureKind::Builder;
    case CURLE_TOO_MANY_REDIRECTS:
      return FailureKind::Redirect;
    case CURLE_BAD_CONTENT_ENCODING:
      return head_complete ? FailureKind::Decode : FailureKind::Request;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_PROXY:
    case CURLE_WRITE_ERROR:
    case CURLE_OK:  // never passed here; if it were, it would still not be a success
      return transport;
    default:
      return transport;
  }
}

// Only exact multiples get a unit: 32 << 20 bytes gives "32 MiB", 2048 gives "2 KiB", 1536 gives
// "1536 bytes".
std::string size_text(size_t bytes) {
  constexpr size_t kKiB = 1024;
  constexpr size_t kMiB = kKiB * 1024;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + " bytes";
}

// What the callbacks of one hop collect.
struct Transfer {
  // With 0 every non-empty chunk is refused and the reply is marked too large.
  size_t max_body = 0;
  int status = 0;
  // True once the blank line ending a non-1xx head has been seen; send uses it to tell a failed
  // request from a failed body.
  bool head_complete = false;
  // Checked by send before libcurl's code, so the write error caused by refusing a chunk is
  // reported as BodyTooLarge.
  bool too_large = false;
  std::string body;
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  const std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    // A new head: an interim 1xx reply is followed by the real one.
    transfer.head_complete = false;
    transfer.status = 0;
    const size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      const char* begin = line.data() + space + 1;
      // from_chars stops at the first non-digit, so "HTTP/1.1 200 OK" gives 200; if no number
      // follows, status stays 0.
      std::from_chars(begin, line.data() + line.size(), transfer.status);
    }
  } else if (line == "\r\n" || line == "\n") {
    // A status of 0 (unparsed) also completes the head, so only a recognised 1xx keeps waiting for
    // the next head.
    if (transfer.status < 100 || transfer.status >= 200) transfer.head_complete = true;
  }
  return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  // Written as a subtraction so it cannot overflow; body.size() never exceeds max_body because a
  // chunk is appended only when it fits.
  if (length > transfer.max_body - transfer.body.size()) {
    transfer.too_large = true;
    return 0;  // anything but `length` ends the transfer with CURLE_WRITE_ERROR
  }
  transfer.body.append(data, length);
  return length;
}

// Suppresses libcurl's own "Accept" and "Expect: 100-continue": the request carries only the
// headers the caller gives.
CurlHeaderList header_list(const std::vector<HttpHeader>& headers) {
  CurlHeaderList list(nullptr, &curl_slist_free_all);
  auto append = [&list](const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) return false;
    // curl_slist_append returns the head of the list, which is the same pointer once the list
    // exists; releasing first keeps reset from freeing the list that grown still points to. On
    // failure the old list is kept and freed when `list` goes out of scope.
    list.release();
    list.reset(grown);
    return true;
  };
  for (const HttpHeader& header : headers) {
    // "Name:" alone would remove the header; "Name;" sends it empty.
    const std::string line =
        header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
    if (!append(line)) return CurlHeaderList(nullptr, &curl_slist_free_all);
  }
  // An empty "Name:" removes the header libcurl would add by itself.
  if (!append("Accept:") || !append("Expect:")) {
    return CurlHeaderList(nullptr, &curl_slist_free_all);
  }
  return list;
}

struct Hop {
  CURLcode code = CURLE_OK;
  Transfer transfer;
  std::string content_type;
  // Present only when the reply named a Location; libcurl resolves it against the request address.
  std::optional<std::string> redirect_url;
};

// Other 3xx replies, such as 300 or 304, are never followed and come back as the answer.
bool is_followed_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Removes every header of that name, in any letter case.
void remove_header(std::vector<HttpHeader>& headers, std::string_view name) {
  std::erase_if(headers,
                [name](const HttpHeader& h) { return equals_ignore_ascii_case(h.name, name); });
}

}  // namespace

std::optional<std::string> display_address(std::string_view url) {
  // Parsing needs libcurl initialised even when no client has yet been created.
  ensure_curl_initialised();
  auto address = parse_address(url);
  if (!address) return std::nullopt;
  return std::move(address->shown);
}

Result<HttpClient> HttpClient::create(HttpOptions options) {
  ensure_curl_initialised();
  CurlEasy easy(curl_easy_init(), &curl_easy_cleanup);
  if (!easy) {
    return exchange_error(ExchangeMessage::PrepareClient,
                          {exchange_message(ExchangeMessage::HandleUnavailable)});
  }
  return HttpClient(std::move(easy), std::move(options));
}

namespace {

Hop perform_hop(CURL* easy, const HttpOptions& options, const Address& address, HttpMethod method,
                const std::vector<HttpHeader>& headers, const std::string* body,
                std::chrono::milliseconds remaining) {
  Hop hop;
  hop.transfer.max_body = options.max_body_bytes;
  // Built before the handle is reset, so a failed list leaves the handle untouched; OUT_OF_MEMORY
  // maps to a "builder error" because no head has arrived.
  CurlHeaderList list = header_list(headers);
  if (!list) {
    hop.code = CURLE_OUT_OF_MEMORY;
    return hop;
  }
  // The handle is reused for every hop; resetting clears the previous hop's options and callbacks
  // so nothing of the earlier request carries over.
  curl_easy_reset(easy);
  // The connect limit never exceeds what is left of the overall deadline: with 15 s for connecting
  // but 4 s left, both limits become 4 s.
  const auto connect = std::min(options.connect_timeout, remaining);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_URL, address.full.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // libcurl must not follow redirects itself, since send decides per hop which headers and method
  // go on.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect.count()));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.trusted_certificates_pem.empty()) {
    // CURL_BLOB_COPY makes libcurl copy the certificates, so the local blob may go out of scope
    // once the option is set.
    curl_blob blob{const_cast<char*>(options.trusted_certificates_pem.data()),
                   options.trusted_certificates_pem.size(), CURL_BLOB_COPY};
    curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    // Clearing the directory leaves the given certificates as the only ones trusted.
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list.get());
  if (method == HttpMethod::Post) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // The size is given explicitly, so a body containing NUL bytes is sent whole; without a body
    // an empty POST is sent.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body != nullptr ? body->data() : "");
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(body != nullptr ? body->size() : 0));
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &hop.transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &hop.transfer);

  hop.code = curl_easy_perform(easy);

  long status = 0;
  // Only a positive code overrides what on_header parsed, so a transfer that failed before any
  // reply keeps status 0.
  if (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status > 0) {
    hop.transfer.status = static_cast<int>(status);
  }
  char* content_type = nullptr;
  // The text belongs to the handle and goes with its next reset, so it is copied into the hop.
  if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &content_type) == CURLE_OK && content_type) {
    hop.content_type = content_type;
  }
  char* redirect = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect) {
    hop.redirect_url = std::string(redirect);
  }
  // The header list must outlive the transfer; drop libcurl's pointer to it before it goes.
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
  return hop;
}

}  // namespace

Result<HttpResponse> HttpClient::send(const HttpRequest& request) {
  std::optional<Address> address = parse_address(request.url);
  // No address is shown because none could be derived from the text.
  if (!address) return exchange_error(ExchangeMessage::BuilderError);
  if (!is_web_scheme(address->scheme)) return Error{describe(FailureKind::Builder, address->shown)};

  using Clock = std::chrono::steady_clock;
  // One deadline for all hops: with a 90 s total and a first hop taking 30 s, the second hop gets
  // at most 60 s.
  const auto deadline = Clock::now() + options_.total_timeout;
  HttpMethod method = request.method;
  std::vector<HttpHeader> headers = request.headers;
  const std::string* body = &request.body;

  for (int redirects = 0;; ++redirects) {
    const auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The deadline has passed between hops; reported as a failed request for the address about to
    // be asked.
    if (remaining.count() <= 0) return Error{describe(FailureKind::Request, address->shown)};

    Hop hop = perform_hop(easy_.get(), options_, *address, method, headers, body, remaining);
    HttpResponse response;
    response.status = hop.transfer.status;
    response.content_type = std::move(hop.content_type);
    if (hop.transfer.too_large) {
      response.body_failure = exchange_message(ExchangeMessage::BodyTooLarge,
                                               {size_text(options_.max_body_bytes)});
    } else if (hop.code != CURLE_OK) {
      const FailureKind kind = failure_kind(hop.code, hop.transfer.head_complete);
      // A failure before the head means no reply at all; after it the status is known, so the
      // reply is returned with its partial body and the failure text without an address.
      if (!hop.transfer.head_complete) return Error{describe(kind, address->shown)};
      response.body_failure = describe(kind, "");
    }
    response.body = std::move(hop.transfer.body);
    // A failed body, a status that is not followed, or a missing Location ends the exchange with
    // this reply.
    if (response.body_failure || !is_followed_redirect(response.status) || !hop.redirect_url) {
      return response;
    }

    // A redirect that is not taken leaves its 3xx reply as the answer.
    std::optional<Address> next = parse_address(*hop.redirect_url);
    // An unparseable Location or one to another scheme is not followed, and neither is a step down
    // from https to http.
    if (!next || !is_web_scheme(next->scheme)) return response;
    if (address->scheme == "https" && next->scheme != "https") return response;
    // redirects counts the redirects already followed, so with a limit of 10 the eleventh redirect
    // reply gives the error, naming where it would have led.
    if (redirects >= options_.max_redirects) {
      return Error{describe(FailureKind::Redirect, next->shown)};
    }
    // As browsers do: 301 and 302 turn a POST into a GET, 303 always asks with GET.
    if (method == HttpMethod::Post &&
        (response.status == 301 || response.status == 302 || response.status == 303)) {
      // The body is dropped and its Content-Type with it; 307 and 308 keep the method, body and
      // every header.
      method = HttpMethod::Get;
      body = nullptr;
      remove_header(headers, "Content-Type");
    }
    // The key belongs to the origin it was configured for.
    if (next->origin != address->origin) remove_header(headers, "Authorization");
    // The next hop is checked against this address, so a later redirect back to the first origin
    // does not restore the removed header.
    address = std::move(next);
  }
}

}  // namespace tessary
