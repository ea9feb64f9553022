#include "page_server.h"

#include "assets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdint>
#include <ctime>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <system_error>

namespace tolvane {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxHead = 16 * 1024;  // request line and headers together
constexpr std::size_t kReadChunk = 4096;     // so a connection holds at most kMaxHead + this unread
constexpr int kBacklog = 128;
constexpr std::size_t kDecodePiece = 256 * 1024;  // of a body, decoded once what was decoded is sent

// ---- parsing -----------------------------------------------------------------------

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool equals_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool contains_ci(std::string_view haystack, std::string_view needle) {
  for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i)
    if (equals_ci(haystack.substr(i, needle.size()), needle)) return true;
  return false;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

struct ParsedHead {
  PageRequest request;
  std::string version;
};

bool is_token_char(char c) {
  static constexpr std::string_view kSpecials = "!#$%&'*+-.^_`|~";
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         kSpecials.find(c) != std::string_view::npos;
}

bool is_token(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_token_char); }

// Splits "METHOD SP TARGET SP HTTP/1.x" and the header lines; nothing when the head is
// not HTTP/1.x as RFC 9112 writes it (a 400).
std::optional<ParsedHead> parse_head(std::string_view head) {
  ParsedHead parsed;
  bool first = true;
  while (!head.empty()) {
    const auto eol = head.find('\n');
    std::string_view line = head.substr(0, eol);
    head.remove_prefix(eol == std::string_view::npos ? head.size() : eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      first = false;
      const auto sp1 = line.find(' ');
      const auto sp2 = line.rfind(' ');
      if (sp1 == std::string_view::npos || sp1 == sp2) return std::nullopt;
      parsed.request.method = line.substr(0, sp1);
      parsed.request.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
      parsed.version = line.substr(sp2 + 1);
      if (!is_token(parsed.request.method) || parsed.request.target.empty()) return std::nullopt;
      if (parsed.version.size() != 8 || !parsed.version.starts_with("HTTP/1.") ||
          !std::isdigit(static_cast<unsigned char>(parsed.version[7])))
        return std::nullopt;
      continue;
    }
    if (line.empty()) continue;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || !is_token(line.substr(0, colon))) return std::nullopt;
    parsed.request.headers.emplace_back(std::string(line.substr(0, colon)),
                                        std::string(trim(line.substr(colon + 1))));
  }
  if (first) return std::nullopt;
  return parsed;
}

// The request's body length from its Content-Length headers: 0 without any, nothing
// when one is not a plain decimal number or two disagree (RFC 9112 6.3: a 400, and the
// connection closed, since where the next request starts is unknown).
std::optional<std::uint64_t> body_length(const PageRequest& request) {
  std::optional<std::uint64_t> length;
  for (const auto& [key, value] : request.headers) {
    if (!equals_ci(key, "content-length")) continue;
    std::uint64_t n = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
    if (length && *length != n) return std::nullopt;
    length = n;
  }
  return length.value_or(0);
}

std::optional<std::string_view> header(const PageRequest& request, std::string_view name) {
  for (const auto& [key, value] : request.headers)
    if (equals_ci(key, name)) return value;
  return std::nullopt;
}

bool host_matches(const PageRequest& request, std::string_view expected_host) {
  for (const auto& [key, value] : request.headers)
    if (equals_ci(key, "host") && value == expected_host) return true;
  return false;
}

// The target's path, and whether it is for this server: an origin-form target
// ("/path") is when a Host header names the server; an absolute-form one
// ("http://127.0.0.1:42851/path") when its own authority does, the Host header then
// being ignored (RFC 9112 3.2.2).
std::optional<std::string_view> our_path(const PageRequest& request, std::string_view expected_host) {
  std::string_view target = request.target;
  if (target.starts_with('/')) {
    if (!host_matches(request, expected_host)) return std::nullopt;
    return target;
  }
  constexpr std::string_view kScheme = "http://";
  if (target.size() < kScheme.size() || !equals_ci(target.substr(0, kScheme.size()), kScheme)) return std::nullopt;
  target.remove_prefix(kScheme.size());
  const auto path_at = std::min(target.find_first_of("/?#"), target.size());
  if (target.substr(0, path_at) != expected_host) return std::nullopt;
  target.remove_prefix(path_at);
  if (target.empty() || target.front() != '/') return std::string_view("/");
  return target;
}

// An answer without a body: a refusal, or an error of the request.
PageResponse bare(int status) {
  PageResponse response;
  response.status = status;
  return response;
}

std::string_view status_line(int status) {
  switch (status) {
    case 200: return "HTTP/1.1 200 OK\r\n";
    case 400: return "HTTP/1.1 400 Bad Request\r\n";
    case 408: return "HTTP/1.1 408 Request Timeout\r\n";
    case 431: return "HTTP/1.1 431 Request Header Fields Too Large\r\n";
    default: return "HTTP/1.1 404 Not Found\r\n";
  }
}

std::string http_date() {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday,
                kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

// ---- sockets -------------------------------------------------------------------------

std::string why(int error) { return std::system_category().message(error); }

// A listening socket on the port, or the errno that stopped it.
struct Bound {
  int fd = -1;
  int error = 0;
};

Bound bind_loopback(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return {-1, errno};
  const int yes = 1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, kBacklog) != 0) {
    const int error = errno;
    ::close(fd);
    return {-1, error};
  }
  return {fd, 0};
}

// Another program has the port, or may not let us have it: the next one is tried.
bool port_unavailable(int error) {
  return error == EADDRINUSE || error == EACCES || error == EPERM || error == EADDRNOTAVAIL;
}

// One client connection: bytes read and not yet used, and the answer being written.
struct Connection {
  int fd = -1;
  std::string in;
  std::string head;
  std::shared_ptr<DecodingAsset> body;  // shared with every other client sent the same asset
  std::size_t sent = 0;       // over head then body
  std::uint64_t discard = 0;  // bytes of a request body still to skip
  bool close_after = false;
  Clock::time_point last_active = Clock::now();  // the last byte read or written
  bool arriving = false;         // part of a request has come, not all of it
  Clock::time_point arriving_since;

  std::size_t body_size() const { return body ? body->size() : 0; }
  bool writing() const { return sent < head.size() + body_size(); }
};

class Loop {
 public:
  Loop(int listener, int wake, std::string host, const ServerLimits& limits, std::function<void(ServerLoad)> report)
      : listener_(listener), wake_(wake), host_(std::move(host)), limits_(limits), report_(std::move(report)) {}
  ~Loop() {
    for (auto& c : connections_) ::close(c.fd);
    if (spare_ >= 0) ::close(spare_);
  }
  // Serves until woken; gives the sentence saying why when it has to stop by itself.
  std::string run();

 private:
  void accept_all();
  bool make_room();
  bool service(Connection& c, short revents);  // false when the connection is done
  bool keep(Connection& c, short revents, Clock::time_point now);
  bool read_some(Connection& c);
  bool flush(Connection& c);
  void next_requests(Connection& c);
  void respond(Connection& c, PageResponse response, bool keep_alive);
  ServerLoad load() const;

  int listener_;
  int wake_;
  std::string host_;
  ServerLimits limits_;
  std::function<void(ServerLoad)> report_;
  SharedAssets assets_;
  std::vector<Connection> connections_;
  int spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);  // given up to take a connection off the queue
};

std::string Loop::run() {
  std::vector<pollfd> fds;
  for (;;) {
    report_(load());
    fds.assign({{wake_, POLLIN, 0}, {listener_, POLLIN, 0}});
    for (const auto& c : connections_)
      fds.push_back({c.fd, static_cast<short>(c.writing() ? POLLOUT : POLLIN), 0});
    if (::poll(fds.data(), fds.size(), 1000) < 0) {
      if (errno == EINTR) continue;
      return "Tolvane's page server stopped: waiting for its connections failed (" + why(errno) + ").";
    }
    if (fds[0].revents) return {};
    if (fds[1].revents & (POLLERR | POLLNVAL))
      return "Tolvane's page server stopped: its listening socket failed.";
    // New connections are taken after the existing ones are served, so the
    // indices of fds and connections_ stay aligned here.
    const auto now = Clock::now();
    std::vector<Connection> kept;
    kept.reserve(connections_.size());
    for (std::size_t i = 0; i < connections_.size(); ++i) {
      Connection& c = connections_[i];
      if (keep(c, fds[i + 2].revents, now)) kept.push_back(std::move(c));
      else ::close(c.fd);
    }
    connections_ = std::move(kept);
    if (fds[1].revents) accept_all();
  }
}

// A connection that moves no byte either way for the quiet time is closed, a stalled
// reader's answer with it; so is one whose request has not all come by its deadline,
// however it trickles in (told so with a 408 when it will take it).
bool Loop::keep(Connection& c, short revents, Clock::time_point now) {
  if (revents && !service(c, revents)) return false;
  if (!revents && now - c.last_active >= limits_.quiet) return false;
  if (c.arriving && !c.writing() && now - c.arriving_since >= limits_.whole_request) {
    c.arriving = false;
    c.in.clear();
    respond(c, bare(408), false);
    return flush(c) && c.writing();
  }
  return true;
}

// Closes the connection that has been quiet longest, so a new one always gets in.
bool Loop::make_room() {
  if (connections_.empty()) return false;
  const auto quietest =
      std::min_element(connections_.begin(), connections_.end(),
                       [](const Connection& a, const Connection& b) { return a.last_active < b.last_active; });
  ::close(quietest->fd);
  connections_.erase(quietest);
  return true;
}

void Loop::accept_all() {
  for (;;) {
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // Out of descriptors: one given back by the quietest connection lets this one in.
    // With none of ours to give back, the spare lets it be taken off the queue and
    // closed, so the listener does not stay ready for ever.
    if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
      if (make_room()) {
        fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      } else if (spare_ >= 0) {
        ::close(spare_);
        fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) ::close(fd);
        spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd >= 0) continue;
      }
    }
    if (fd < 0) return;
    // Descriptors are numbered from the lowest free, so a high number means the process
    // holds nearly that many: the rest of the app needs what is left.
    if (limits_.descriptors_left_alone && static_cast<std::size_t>(fd) >= limits_.descriptors_left_alone) {
      ::close(fd);
      continue;
    }
    if (connections_.size() >= limits_.connections) make_room();
    Connection c;
    c.fd = fd;
    connections_.push_back(std::move(c));
  }
}

ServerLoad Loop::load() const {
  ServerLoad load;
  load.connections = connections_.size();
  std::set<const DecodingAsset*> bodies;
  for (const auto& c : connections_) {
    load.writing += c.writing() ? 1 : 0;
    load.bytes_held += c.in.capacity() + c.head.capacity();
    if (c.body && bodies.insert(c.body.get()).second) load.bytes_held += c.body->ready().size();
  }
  return load;
}

bool Loop::service(Connection& c, short revents) {
  if (c.writing()) {
    if (!flush(c)) return false;
  } else if (revents & (POLLIN | POLLHUP | POLLERR)) {
    if (!read_some(c)) return false;
  }
  if (!c.writing()) {
    if (c.close_after) return false;
    next_requests(c);
    if (!c.writing() && c.close_after) return false;
  }
  return true;
}

bool Loop::read_some(Connection& c) {
  char buffer[kReadChunk];
  const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
  if (n == 0) return false;
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  c.in.append(buffer, static_cast<std::size_t>(n));
  c.last_active = Clock::now();
  if (!c.arriving) c.arriving = true, c.arriving_since = c.last_active;
  return true;
}

bool Loop::flush(Connection& c) {
  while (c.writing()) {
    iovec parts[2];
    int count = 0;
    if (c.sent < c.head.size()) parts[count++] = {c.head.data() + c.sent, c.head.size() - c.sent};
    const std::size_t body_from = c.sent > c.head.size() ? c.sent - c.head.size() : 0;
    if (body_from < c.body_size()) {
      // The body is decoded a piece at a time as the socket drains: what is ready goes first.
      if (body_from >= c.body->ready().size() && !c.body->decode_to(body_from + kDecodePiece)) return false;
      const std::string_view ready = c.body->ready();
      parts[count++] = {const_cast<char*>(ready.data()) + body_from, ready.size() - body_from};
    }
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = static_cast<std::size_t>(count);
    const ssize_t n = ::sendmsg(c.fd, &message, MSG_NOSIGNAL);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    c.sent += static_cast<std::size_t>(n);
    c.last_active = Clock::now();
  }
  c.head.clear();
  c.body.reset();
  c.sent = 0;
  return true;
}

// Answers every complete request waiting in the buffer, one at a time.
void Loop::next_requests(Connection& c) {
  while (!c.writing() && !c.close_after) {
    if (c.discard) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(c.discard, c.in.size()));
      c.in.erase(0, n);
      c.discard -= n;
      if (c.discard) return;
    }
    // Empty lines before a request line are ignored (RFC 9112 2.2).
    c.in.erase(0, std::min(c.in.find_first_not_of("\r\n"), c.in.size()));
    auto end = c.in.find("\r\n\r\n");
    std::size_t after = end + 4;
    if (const auto lf = c.in.find("\n\n"); lf != std::string::npos && lf < end) end = lf, after = lf + 2;
    if (end == std::string::npos) {
      if (c.in.size() > kMaxHead) respond(c, bare(431), false);
      return;
    }
    if (end > kMaxHead) return respond(c, bare(431), false);
    const auto parsed = parse_head(std::string_view(c.in).substr(0, end));
    c.in.erase(0, after);
    if (!parsed) return respond(c, bare(400), false);
    const PageRequest& request = parsed->request;
    const auto length = body_length(request);
    if (!length) return respond(c, bare(400), false);

    bool keep_alive = parsed->version == "HTTP/1.1";
    if (const auto connection = header(request, "connection"))
      keep_alive = keep_alive ? !contains_ci(*connection, "close") : contains_ci(*connection, "keep-alive");
    // A chunked body is not worth reading: the connection ends with the answer.
    if (header(request, "transfer-encoding")) keep_alive = false;
    else c.discard = *length;
    c.arriving = c.discard > 0 || !c.in.empty();
    respond(c, answer(request, host_, assets_), keep_alive);
    if (!flush(c)) c.close_after = true;
  }
}

void Loop::respond(Connection& c, PageResponse response, bool keep_alive) {
  c.head = response_head(response, keep_alive);
  c.body = response.head_only ? nullptr : std::move(response.asset);
  c.sent = 0;
  c.close_after = !keep_alive;
}

}  // namespace

std::shared_ptr<DecodingAsset> SharedAssets::get(const EmbeddedAsset& entry) {
  std::erase_if(live_, [](const auto& kept) { return kept.second.expired(); });
  if (auto shared = live_[&entry].lock()) return shared;
  auto opened = DecodingAsset::open(entry);
  if (!opened) return nullptr;
  if (entry.raw_size <= kKeptUpTo) {
    if (!opened->decode_to(entry.raw_size)) return nullptr;
    kept_.push_back(opened);
  }
  live_[&entry] = opened;
  return opened;
}

PageResponse answer(const PageRequest& request, std::string_view expected_host, SharedAssets& assets) {
  const bool head = request.method == "HEAD";
  if (request.method != "GET" && !head) return {};
  auto path = our_path(request, expected_host);
  if (!path) return {};
  path = path->substr(0, path->find_first_of("?#"));
  if (path == "/") path = "/index.html";
  const EmbeddedAsset* entry = find_asset(*path);
  if (!entry) return {};
  auto asset = assets.get(*entry);
  if (!asset) return {};
  return {200, std::move(asset), head};
}

std::string response_head(const PageResponse& response, bool keep_alive) {
  std::string head(status_line(response.status));
  if (response.status == 200) {
    head += "Content-Type: " + response.asset->content_type() + "\r\n";
    head += "Cache-Control: no-cache\r\n";
    head += "X-Content-Type-Options: nosniff\r\n";
    head += "Cross-Origin-Resource-Policy: same-origin\r\n";
  }
  head += "Date: " + http_date() + "\r\n";
  head += "Content-Length: " + std::to_string(response.body_size()) + "\r\n";
  head += keep_alive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  return head;
}

Outcome<std::unique_ptr<PageServer>> PageServer::start(const std::vector<std::uint16_t>& ports,
                                                   ServerLimits limits) {
  const std::string cannot = "Tolvane couldn't start its page: ";
  for (const std::uint16_t port : ports) {
    const Bound bound = bind_loopback(port);
    if (bound.fd < 0 && port_unavailable(bound.error)) continue;
    if (bound.fd < 0) return Failure{cannot + "no socket could be opened (" + why(bound.error) + ")."};
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
      const int error = errno;
      ::close(bound.fd);
      return Failure{cannot + "its server thread could not be set up (" + why(error) + ")."};
    }
    return std::unique_ptr<PageServer>(new PageServer(bound.fd, wake, port, limits));
  }
  return Failure{std::string(kPortsTaken)};
}

PageServer::PageServer(int listener, int wake, std::uint16_t port, ServerLimits limits)
    : listener_(listener), wake_(wake), port_(port), limits_(limits), thread_([this] { run(); }) {}

PageServer::~PageServer() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
  thread_.join();
  ::close(listener_);
  ::close(wake_);
}

ServerLoad PageServer::load() const {
  return {connections_.load(), writing_.load(), bytes_held_.load()};
}

std::string PageServer::failure() const {
  const std::lock_guard lock(failure_mutex_);
  return failure_;
}

void PageServer::run() {
  std::string failure = Loop(listener_, wake_, "127.0.0.1:" + std::to_string(port_), limits_, [this](ServerLoad load) {
    connections_ = load.connections;
    writing_ = load.writing;
    bytes_held_ = load.bytes_held;
  }).run();
  if (failure.empty()) return;
  std::cerr << failure << std::endl;
  const std::lock_guard lock(failure_mutex_);
  failure_ = std::move(failure);
}

ServerLimits ServerLimits::sharing(std::uint64_t descriptors) {
  ServerLimits limits;
  limits.connections = static_cast<std::size_t>(std::clamp<std::uint64_t>(descriptors / 8, 8, 1000));
  limits.descriptors_left_alone = static_cast<std::size_t>(std::min<std::uint64_t>(descriptors / 4 * 3, SIZE_MAX));
  return limits;
}

std::uint64_t descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  return limit.rlim_cur == RLIM_INFINITY ? 1u << 20 : static_cast<std::uint64_t>(limit.rlim_cur);
}

std::uint64_t raise_descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  return descriptor_limit();
}

}  // namespace tolvane
