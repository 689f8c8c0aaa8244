#include "support/fake_model_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "common/text.h"
#include "platform/unique_fd.h"
#include "support/fake_model_replies.h"

namespace tessary::test_support {
namespace {

using SslCtx = std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)>;
using SslConn = std::unique_ptr<SSL, decltype(&SSL_free)>;
using Pkey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
using Extension = std::unique_ptr<X509_EXTENSION, decltype(&X509_EXTENSION_free)>;

// A port whose decimal form contains any of these sequences, such as 14040 with "404", is turned
// down by port_is_acceptable.
constexpr std::string_view kAvoidedDigits[] = {"401", "402", "404", "429", "502", "503", "504"};
// 64 MiB, the cap on a request's head and on its declared body.
constexpr size_t kMaxRequestBytes = size_t{64} << 20;

bool port_is_acceptable(uint16_t port) {
  const std::string digits = std::to_string(port);
  return std::none_of(std::begin(kAvoidedDigits), std::end(kAvoidedDigits),
                      [&](std::string_view d) { return digits.find(d) != std::string::npos; });
}

uint16_t bound_port(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // Returns 0 on failure, which the caller treats as a port to turn down.
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

// A socket bound to 127.0.0.1 on a free port that none of the error texts would match. Ports
// turned down stay bound until a good one is found, so the system cannot offer them again.
UniqueFd bind_loopback(uint16_t& port) {
  std::vector<UniqueFd> turned_down;
  port = 0;
  // At most 64 ports are tried; a socket or bind failure ends the search at once with port 0 and
  // an invalid descriptor.
  for (int tries = 0; tries < 64; ++tries) {
    UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) break;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back afterwards.
    address.sin_port = 0;
    if (bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) break;
    port = bound_port(fd.get());
    if (port != 0 && port_is_acceptable(port)) return fd;
    turned_down.push_back(std::move(fd));
  }
  port = 0;
  return UniqueFd();
}

// A key and a self-signed certificate for 127.0.0.1, made afresh: no key file is shipped.
struct TlsIdentity {
  SslCtx context{nullptr, &SSL_CTX_free};
  std::string certificate_pem;
};

bool add_extension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate is given as both subject and issuer, since it signs itself.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  Extension ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, const_cast<char*>(value)),
                &X509_EXTENSION_free);
  // Position -1 appends the extension after any already present.
  return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

// Empty `certificate_pem` and a null context when OpenSSL refused a step.
TlsIdentity make_tls_identity() {
  TlsIdentity identity;
  Pkey key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
  Cert cert(X509_new(), &X509_free);
  if (!key || !cert) return identity;
  // Version value 2 means an X.509 v3 certificate, which the extensions below need.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  // Valid from an hour ago to a day ahead, so small clock differences between server and client do
  // not reject it.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  // CA:TRUE lets a client take this certificate as its own trust root, and the subject alternative
  // name lets it match the address 127.0.0.1.
  if (!add_extension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") ||
      !add_extension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1") ||
      X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) {
    return identity;
  }
  SslCtx context(SSL_CTX_new(TLS_server_method()), &SSL_CTX_free);
  if (!context || SSL_CTX_use_certificate(context.get(), cert.get()) != 1 ||
      SSL_CTX_use_PrivateKey(context.get(), key.get()) != 1) {
    return identity;
  }
  Bio bio(BIO_new(BIO_s_mem()), &BIO_free);
  if (!bio || PEM_write_bio_X509(bio.get(), cert.get()) != 1) return identity;
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  // certificate_pem and context are filled only here, after every step worked, so a failure
  // anywhere leaves both empty.
  identity.certificate_pem.assign(data, static_cast<size_t>(size));
  identity.context = std::move(context);
  return identity;
}

// One accepted connection, plain or TLS.
class Connection {
 public:
  // A null ssl means a plain connection; any SSL object is owned and freed here, while the fd
  // stays with the caller, who closes it.
  Connection(int fd, SSL* ssl) : fd_(fd), ssl_(ssl, &SSL_free) {}

  // Plain connections have nothing to negotiate.
  bool handshake() { return !ssl_ || SSL_accept(ssl_.get()) == 1; }

  // Gives the byte count, or zero or less on end of stream or error, for both kinds of connection.
  long read_some(char* buffer, size_t size) {
    if (ssl_) return SSL_read(ssl_.get(), buffer, static_cast<int>(size));
    return recv(fd_, buffer, size, 0);
  }

  bool write_all(std::string_view bytes) {
    while (!bytes.empty()) {
      const long sent = ssl_ ? SSL_write(ssl_.get(), bytes.data(), static_cast<int>(bytes.size()))
                             : send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      // Partial writes resume where they stopped until all is sent or a call fails.
      bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
  }

  void finish() {
    // Sends the TLS close notice; plain connections need nothing here, as the caller closes the
    // socket.
    if (ssl_) SSL_shutdown(ssl_.get());
  }

 private:
  int fd_;
  SslConn ssl_;
};

size_t content_length(const HeaderList& headers) {
  for (const auto& [name, value] : headers) {
    if (!equals_ignore_ascii_case(name, "Content-Length")) continue;
    size_t length = 0;
    const std::string_view v = trim(value);
    // A value that does not parse leaves length at 0, and only the first Content-Length header
    // counts.
    std::from_chars(v.data(), v.data() + v.size(), length);
    return length;
  }
  return 0;
}

// Reads one request: the head up to its blank line, then a body of Content-Length bytes.
std::optional<RecordedRequest> read_request(Connection& connection) {
  std::string data;
  std::array<char, 16384> buffer;
  size_t head_end = std::string::npos;
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    const long got = connection.read_some(buffer.data(), buffer.size());
    // A closed or failed connection, or a head past the size cap with no blank line yet, drops the
    // request.
    if (got <= 0 || data.size() > kMaxRequestBytes) return std::nullopt;
    data.append(buffer.data(), static_cast<size_t>(got));
  }
  RecordedRequest request;
  std::string_view head(data.data(), head_end);
  size_t line_end = head.find("\r\n");
  const std::string_view request_line = head.substr(0, line_end);
  const size_t first_space = request_line.find(' ');
  // The request line needs two spaces: "POST /v1/chat/completions HTTP/1.1" gives method POST and
  // that target; the version is not checked.
  const size_t second_space = request_line.find(' ', first_space + 1);
  if (first_space == std::string_view::npos || second_space == std::string_view::npos) {
    return std::nullopt;
  }
  request.method = std::string(request_line.substr(0, first_space));
  request.target = std::string(request_line.substr(first_space + 1, second_space - first_space - 1));
  while (line_end != std::string_view::npos) {
    // Each pass skips the previous line's CRLF; lines without a colon are skipped and header
    // values are trimmed.
    const size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    const std::string_view line = head.substr(start, line_end == std::string_view::npos
                                                         ? std::string_view::npos
                                                         : line_end - start);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    request.headers.emplace_back(std::string(line.substr(0, colon)),
                                 std::string(trim(line.substr(colon + 1))));
  }
  const size_t wanted = content_length(request.headers);
  // A declared body over the cap is refused before any of it is read.
  if (wanted > kMaxRequestBytes) return std::nullopt;
  // Bytes that came in with the head's reads are the start of the body.
  request.body = data.substr(head_end + 4);
  while (request.body.size() < wanted) {
    const long got = connection.read_some(buffer.data(), buffer.size());
    if (got <= 0) return std::nullopt;
    request.body.append(buffer.data(), static_cast<size_t>(got));
  }
  // Drops any bytes beyond Content-Length, as each connection serves only one request.
  request.body.resize(wanted);
  return request;
}

std::string reply_head(const ScriptedReply& reply) {
  // Every reply uses the reason phrase "Scripted", whatever the status.
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Scripted\r\n";
  bool has_length = false;
  for (const auto& [name, value] : reply.headers) {
    has_length = has_length || equals_ignore_ascii_case(name, "Content-Length") ||
                 equals_ignore_ascii_case(name, "Transfer-Encoding");
    head += name + ": " + value + "\r\n";
  }
  // Content-Length is added from the body size unless the script already set it or
  // Transfer-Encoding, so a script can set its own framing.
  if (!has_length) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  // Connection: close matches serve, which handles one request per connection.
  head += "Connection: close\r\n\r\n";
  return head;
}

ScriptedReply unscripted_reply() {
  return json_reply(500, R"({"error":{"message":"the fake model server has no reply scripted"}})");
}

}  // namespace

struct FakeModelServer::State {
  FakeServerOptions options;
  std::string failure;  // why the server did not start; empty when it runs
  UniqueFd listener;
  UniqueFd wake;  // an eventfd that ends the accept loop
  uint16_t port = 0;
  TlsIdentity tls;
  std::thread acceptor;

  mutable std::mutex mutex;
  std::condition_variable stop_signal;
  // Set once by stop(); read under the mutex by accept_loop and pause.
  bool stopping = false;
  std::deque<ScriptedReply> replies;
  std::vector<RecordedRequest> recorded;
  std::vector<std::thread> handlers;
  // Sockets of live handlers, so stop() can shut them down and unblock reads and writes stuck in
  // them.
  std::set<int> open_sockets;

  // Sleeps for `duration`, or less when the server stops; false when it stopped.
  bool pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex);
    // wait_for with a predicate returns true when stopping became true, so the result is true only
    // when the whole duration passed.
    return !stop_signal.wait_for(lock, duration, [this] { return stopping; });
  }

  void accept_loop();
  void serve(int fd);
  ScriptedReply answer(const RecordedRequest& request, bool& recorded_it);
  void send_reply(Connection& connection, const ScriptedReply& reply);
};

void FakeModelServer::State::accept_loop() {
  for (;;) {
    // The listener and the eventfd are polled together; the write to the eventfd in stop() is what
    // ends an otherwise endless wait.
    pollfd fds[2] = {{listener.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A wake-up wins over a pending connection.
    if (fds[1].revents != 0) return;
    const int fd = accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept is left for the next poll to retry.
    if (fd < 0) continue;
    std::lock_guard lock(mutex);
    // Checked under the mutex, so no handler thread is added once stop() has begun joining them.
    if (stopping) {
      ::close(fd);
      return;
    }
    open_sockets.insert(fd);
    // Threads are started under the mutex and joined only in stop(), so a finished handler's
    // thread object stays until then.
    handlers.emplace_back([this, fd] { serve(fd); });
  }
}

// Control requests are answered here and are neither recorded nor given a queued reply;
// recorded_it tells the caller which case applied.
ScriptedReply FakeModelServer::State::answer(const RecordedRequest& request, bool& recorded_it) {
  std::lock_guard lock(mutex);
  const std::string_view target = request.target;
  if (target.starts_with(detail::kControlPrefix)) {
    recorded_it = false;
    const std::string_view command = target.substr(detail::kControlPrefix.size());
    // The command must match exactly after the prefix, so "/_control/requests?x" is an unknown
    // control request.
    if (command == "replies" && request.method == "POST") {
      auto parsed = detail::parse_control_replies(request.body);
      if (!parsed) return json_reply(400, R"({"error":{"message":"not a list of replies"}})");
      for (ScriptedReply& reply : *parsed) replies.push_back(std::move(reply));
      return json_reply(200, "null");
    }
    if (command == "requests") return json_reply(200, detail::recorded_requests_json(recorded));
    if (command == "reset") {
      replies.clear();
      recorded.clear();
      return json_reply(200, "null");
    }
    return json_reply(404, R"({"error":{"message":"unknown control request"}})");
  }
  recorded_it = true;
  recorded.push_back(request);
  // Queued replies go out in FIFO order, one per request, ahead of echo mode.
  if (!replies.empty()) {
    ScriptedReply reply = std::move(replies.front());
    replies.pop_front();
    return reply;
  }
  if (options.echo) {
    if (std::optional<ScriptedReply> echoed = detail::echo_reply(request)) {
      // Echo replies take the configured echo delay before their head.
      echoed->delay_before_head = options.echo_delay;
      return std::move(*echoed);
    }
  }
  return unscripted_reply();
}

void FakeModelServer::State::send_reply(Connection& connection, const ScriptedReply& reply) {
  // A stop during the delay ends the reply with nothing sent.
  if (reply.delay_before_head.count() > 0 && !pause(reply.delay_before_head)) return;
  if (reply.close_without_reply) return;
  // A raw reply is written byte for byte, with no head built and no dripping.
  if (reply.raw) {
    connection.write_all(*reply.raw);
    return;
  }
  if (!connection.write_all(reply_head(reply))) return;
  std::string_view body = reply.body;
  // A drip size of zero sends the whole body in one write_all.
  if (reply.drip_bytes == 0) {
    connection.write_all(body);
    return;
  }
  while (!body.empty()) {
    // A 10-byte body with drip_bytes 4 goes out as 4, 4 and 2 bytes with two pauses between; no
    // pause follows the last piece.
    const size_t piece = std::min(reply.drip_bytes, body.size());
    if (!connection.write_all(body.substr(0, piece))) return;
    body.remove_prefix(piece);
    if (!body.empty() && !pause(reply.drip_interval)) return;
  }
}

void FakeModelServer::State::serve(int fd) {
  SSL* ssl = nullptr;
  if (options.tls) {
    // When SSL_new fails under TLS, the connection is skipped and the socket just closed.
    ssl = SSL_new(tls.context.get());
    if (ssl != nullptr) SSL_set_fd(ssl, fd);
  }
  {
    Connection connection(fd, ssl);
    if ((!options.tls || ssl != nullptr) && connection.handshake()) {
      if (std::optional<RecordedRequest> request = read_request(connection)) {
        bool recorded_it = false;
        const ScriptedReply reply = answer(*request, recorded_it);
        send_reply(connection, reply);
        connection.finish();
      }
    }
  }
  // Removing and closing the fd under the lock that stop() holds while shutting sockets down means
  // stop() never shuts down a descriptor number reused by a later accept.
  std::lock_guard lock(mutex);
  open_sockets.erase(fd);
  ::close(fd);
}

FakeModelServer::FakeModelServer(FakeServerOptions options) : state_(std::make_unique<State>()) {
  // A client that gives up mid-reply must not end the test process.
  static const bool sigpipe_ignored = [] {
    // The local static makes this run once per process, however many servers are built.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)sigpipe_ignored;
  State& s = *state_;
  s.options = options;
  if (options.tls) {
    s.tls = make_tls_identity();
    // On any failure, failure() gets a reason and no thread starts, so stop() later finds nothing
    // to join.
    if (!s.tls.context) {
      s.failure = "the fake model server could not make its TLS certificate";
      return;
    }
  }
  // bind_loopback leaves port at 0 when it finds none.
  s.listener = bind_loopback(s.port);
  if (!s.listener.valid() || listen(s.listener.get(), 64) != 0) {
    s.failure = "the fake model server could not listen on a loopback port";
    return;
  }
  s.wake = UniqueFd(eventfd(0, EFD_CLOEXEC));
  if (!s.wake.valid()) {
    s.failure = "the fake model server could not make its wake-up descriptor";
    return;
  }
  // The State lives in heap storage owned by state_, so the reference stays good until stop()
  // joins the thread.
  s.acceptor = std::thread([&s] { s.accept_loop(); });
}

const std::string& FakeModelServer::failure() const { return state_->failure; }

FakeModelServer::~FakeModelServer() { stop(); }

void FakeModelServer::stop() {
  State& s = *state_;
  {
    std::lock_guard lock(s.mutex);
    // A second call, such as the destructor after an explicit stop(), returns here.
    if (s.stopping) return;
    s.stopping = true;
    // Shutting down live sockets makes their handlers' blocked reads and writes fail, so those
    // threads can end.
    for (int fd : s.open_sockets) shutdown(fd, SHUT_RDWR);
  }
  // Wakes any handler inside pause, so delays and drip intervals end early.
  s.stop_signal.notify_all();
  const uint64_t one = 1;
  if (s.wake.valid() && write(s.wake.get(), &one, sizeof one) < 0) {
    // The acceptor then stops at its next connection; nothing else to do.
  }
  // The acceptor is joined first, so handlers no longer grows while the loop below walks it.
  if (s.acceptor.joinable()) s.acceptor.join();
  for (std::thread& handler : s.handlers) {
    if (handler.joinable()) handler.join();
  }
  // Closing the listener after the joins frees the port.
  s.listener = UniqueFd();
}

// 0 when the server failed to bind.
uint16_t FakeModelServer::port() const { return state_->port; }

std::string FakeModelServer::origin() const {
  return std::string(state_->options.tls ? "https" : "http") + "://127.0.0.1:" +
         std::to_string(state_->port);
}

std::string FakeModelServer::base_url() const { return origin() + "/v1"; }

// Empty for a plain server and when making the certificate failed.
const std::string& FakeModelServer::certificate_pem() const { return state_->tls.certificate_pem; }

// Serves a later non-control request in FIFO order, after any replies already queued.
void FakeModelServer::push(ScriptedReply reply) {
  std::lock_guard lock(state_->mutex);
  state_->replies.push_back(std::move(reply));
}

std::vector<RecordedRequest> FakeModelServer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->recorded;
}

// Clears both queued replies and the record, as the control reset does.
void FakeModelServer::reset() {
  std::lock_guard lock(state_->mutex);
  state_->replies.clear();
  state_->recorded.clear();
}

// Returns a port that was free and acceptable at the call, or 0 when none was found; the socket
// closes when fd goes out of scope.
uint16_t unused_loopback_port() {
  uint16_t port = 0;
  UniqueFd fd = bind_loopback(port);
  return port;  // closed on return: nothing listens there now
}

}  // namespace tessary::test_support
