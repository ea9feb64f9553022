#include "page_server.h"

#include "assets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <algorithm>
#include <functional>
#include <optional>
#include <set>

namespace tolvane {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxHead = 16 * 1024;  // request line and headers together
constexpr std::size_t kReadChunk = 4096;     // so a connection holds at most kMaxHead + this unread
constexpr int kBacklog = 128;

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

// Splits "METHOD SP TARGET SP VERSION" and the header lines; nothing when the
// head is not HTTP/1.x as we can read it.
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
      if (!parsed.version.starts_with("HTTP/1.")) return std::nullopt;
      continue;
    }
    if (line.empty()) continue;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    parsed.request.headers.emplace_back(std::string(line.substr(0, colon)),
                                        std::string(trim(line.substr(colon + 1))));
  }
  if (first) return std::nullopt;
  return parsed;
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

int bind_loopback(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  const int yes = 1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, kBacklog) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// One client connection: bytes read and not yet used, and the answer being written.
struct Connection {
  int fd = -1;
  std::string in;
  std::string head;
  std::shared_ptr<const Asset> body;  // shared with every other client sent the same asset
  std::size_t sent = 0;       // over head then body
  std::size_t discard = 0;    // bytes of a request body still to skip
  bool close_after = false;
  Clock::time_point last_active = Clock::now();  // the last byte read or written

  std::size_t body_size() const { return body ? body->bytes.size() : 0; }
  bool writing() const { return sent < head.size() + body_size(); }
};

class Loop {
 public:
  Loop(int listener, int wake, std::string host, const ServerLimits& limits, std::function<void(ServerLoad)> report)
      : listener_(listener), wake_(wake), host_(std::move(host)), limits_(limits), report_(std::move(report)) {}
  ~Loop() {
    for (auto& c : connections_) ::close(c.fd);
  }
  void run();

 private:
  void accept_all();
  bool make_room();
  bool service(Connection& c, short revents);  // false when the connection is done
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
};

void Loop::run() {
  std::vector<pollfd> fds;
  for (;;) {
    report_(load());
    fds.assign({{wake_, POLLIN, 0}, {listener_, POLLIN, 0}});
    for (const auto& c : connections_)
      fds.push_back({c.fd, static_cast<short>(c.writing() ? POLLOUT : POLLIN), 0});
    if (::poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR) return;
    if (fds[0].revents) return;
    // New connections are taken after the existing ones are served, so the
    // indices of fds and connections_ stay aligned here. A connection that moves no
    // byte either way for the quiet time is closed, a stalled reader's answer with it.
    const auto now = Clock::now();
    std::vector<Connection> kept;
    kept.reserve(connections_.size());
    for (std::size_t i = 0; i < connections_.size(); ++i) {
      Connection& c = connections_[i];
      const short revents = fds[i + 2].revents;
      const bool alive = revents ? service(c, revents) : now - c.last_active < limits_.quiet;
      if (alive) kept.push_back(std::move(c));
      else ::close(c.fd);
    }
    connections_ = std::move(kept);
    if (fds[1].revents) accept_all();
  }
}

// Closes the connection that has been quiet longest, so a new one always gets in.
bool Loop::make_room() {
  if (connections_.empty()) return false;
  const auto quietest = std::min_element(connections_.begin(), connections_.end(),
                                         [](const Connection& a, const Connection& b) { return a.last_active < b.last_active; });
  ::close(quietest->fd);
  connections_.erase(quietest);
  return true;
}

void Loop::accept_all() {
  for (;;) {
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // Out of descriptors: one given back by the quietest connection lets this one in.
    if (fd < 0 && (errno == EMFILE || errno == ENFILE) && make_room())
      fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    if (connections_.size() >= limits_.connections) make_room();
    Connection c;
    c.fd = fd;
    connections_.push_back(std::move(c));
  }
}

ServerLoad Loop::load() const {
  ServerLoad load;
  load.connections = connections_.size();
  std::set<const Asset*> bodies;
  for (const auto& c : connections_) {
    load.writing += c.writing() ? 1 : 0;
    load.bytes_held += c.in.capacity() + c.head.capacity();
    if (c.body && bodies.insert(c.body.get()).second) load.bytes_held += c.body->bytes.size();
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
  return true;
}

bool Loop::flush(Connection& c) {
  while (c.writing()) {
    iovec parts[2];
    int count = 0;
    if (c.sent < c.head.size()) parts[count++] = {c.head.data() + c.sent, c.head.size() - c.sent};
    const std::size_t body_from = c.sent > c.head.size() ? c.sent - c.head.size() : 0;
    if (body_from < c.body_size())
      parts[count++] = {const_cast<char*>(c.body->bytes.data()) + body_from, c.body_size() - body_from};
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
      const std::size_t n = std::min(c.discard, c.in.size());
      c.in.erase(0, n);
      c.discard -= n;
      if (c.discard) return;
    }
    auto end = c.in.find("\r\n\r\n");
    std::size_t after = end + 4;
    if (const auto lf = c.in.find("\n\n"); lf != std::string::npos && lf < end) end = lf, after = lf + 2;
    if (end == std::string::npos) {
      if (c.in.size() > kMaxHead) respond(c, {}, false);
      return;
    }
    if (end > kMaxHead) return respond(c, {}, false);
    const auto parsed = parse_head(std::string_view(c.in).substr(0, end));
    c.in.erase(0, after);
    if (!parsed) return respond(c, {}, false);

    const PageRequest& request = parsed->request;
    bool keep_alive = parsed->version == "HTTP/1.1";
    if (const auto connection = header(request, "connection"))
      keep_alive = keep_alive ? !contains_ci(*connection, "close") : contains_ci(*connection, "keep-alive");
    if (header(request, "transfer-encoding")) keep_alive = false;  // a chunked body is not worth reading
    if (const auto length = header(request, "content-length")) {
      char* stop = nullptr;
      const std::string text(*length);
      const unsigned long long n = std::strtoull(text.c_str(), &stop, 10);
      if (text.empty() || *stop != '\0') keep_alive = false;
      else c.discard = n;
    }
    respond(c, answer(request, host_, assets_), keep_alive);
    if (!flush(c)) c.close_after = true;
  }
}

void Loop::respond(Connection& c, PageResponse response, bool keep_alive) {
  c.head = response_head(response, keep_alive);
  c.body = std::move(response.asset);
  c.sent = 0;
  c.close_after = !keep_alive;
}

}  // namespace

std::shared_ptr<const Asset> SharedAssets::get(const EmbeddedAsset& entry) {
  std::erase_if(live_, [](const auto& kept) { return kept.second.expired(); });
  if (auto shared = live_[&entry].lock()) return shared;
  auto loaded = load_asset(entry);
  if (!loaded) return nullptr;
  auto shared = std::make_shared<const Asset>(std::move(*loaded));
  live_[&entry] = shared;
  return shared;
}

PageResponse answer(const PageRequest& request, std::string_view expected_host, SharedAssets& assets) {
  if (!host_matches(request, expected_host) || request.method != "GET") return {};
  std::string_view path = request.target;
  path = path.substr(0, path.find_first_of("?#"));
  if (path == "/") path = "/index.html";
  const EmbeddedAsset* entry = find_asset(path);
  if (!entry) return {};
  auto asset = assets.get(*entry);
  if (!asset) return {};
  return {200, std::move(asset)};
}

std::string response_head(const PageResponse& response, bool keep_alive) {
  std::string head = response.status == 200 ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
  if (response.status == 200) {
    head += "Content-Type: " + response.asset->content_type + "\r\n";
    head += "Cache-Control: no-cache\r\n";
    head += "X-Content-Type-Options: nosniff\r\n";
    head += "Cross-Origin-Resource-Policy: same-origin\r\n";
  }
  head += "Date: " + http_date() + "\r\n";
  head += "Content-Length: " + std::to_string(response.body_size()) + "\r\n";
  head += keep_alive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  return head;
}

std::variant<std::unique_ptr<PageServer>, std::string> PageServer::start(const std::vector<std::uint16_t>& ports,
                                                                         ServerLimits limits) {
  for (const std::uint16_t port : ports) {
    const int listener = bind_loopback(port);
    if (listener < 0) continue;
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
      ::close(listener);
      break;
    }
    return std::unique_ptr<PageServer>(new PageServer(listener, wake, port, limits));
  }
  return std::string(kPortsTaken);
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

void PageServer::run() {
  Loop(listener_, wake_, "127.0.0.1:" + std::to_string(port_), limits_, [this](ServerLoad load) {
    connections_ = load.connections;
    writing_ = load.writing;
    bytes_held_ = load.bytes_held;
  }).run();
}

}  // namespace tolvane
