// The page server over real loopback sockets.
#include "assets.h"
#include "page_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

namespace tolvane {
namespace {

// One response as a client sees it. The status stays 0 when the connection ends before a whole
// head has arrived.
struct Reply {
  int status = 0;
  // A list and not a map, so that tests can check the order in which the headers were sent.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Set by read_reply() only when recv brings nothing more before a response is complete, which
  // includes a timeout. After a whole response it stays false, so a test that wants to know
  // whether the connection goes on must try to read another one.
  bool closed = false;  // the server closed the connection after it
};

// The caller owns the returned descriptor and closes it.
int connect_to(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  timeval timeout{60, 0};  // a safety net: the largest asset is decoded before its first byte
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns writing to a
    // closed connection into an error return; otherwise SIGPIPE would end the whole test program.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;  // the server may close early on hostile input
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Reads one response: its head, then as many body bytes as Content-Length says.
// Bytes past it stay in `pending` for the next response on the same connection.
Reply read_reply(int fd, std::string& pending) {
  Reply reply;
  char buffer[65536];
  std::size_t head_end;
  // `pending` is searched before anything is received, because an earlier read may already have
  // brought this response in full, and waiting for more would then block.
  while ((head_end = pending.find("\r\n\r\n")) == std::string::npos) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return reply.closed = true, reply;
    pending.append(buffer, static_cast<std::size_t>(n));
  }
  std::istringstream lines(pending.substr(0, head_end));
  std::string line;
  std::getline(lines, line);
  // "HTTP/1.1 " is nine characters long, so in "HTTP/1.1 404 Not Found" the three digits start at
  // index 9.
  reply.status = std::stoi(line.substr(9, 3));
  std::size_t length = 0;
  while (std::getline(lines, line)) {
    // getline removes only the line feed. The last header has no carriage return left, because the
    // head was cut just before it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto colon = line.find(": ");
    reply.headers.emplace_back(line.substr(0, colon), line.substr(colon + 2));
    if (reply.headers.back().first == "Content-Length") length = std::stoul(reply.headers.back().second);
  }
  pending.erase(0, head_end + 4);
  while (pending.size() < length) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // When the body falls short, the status and headers are returned but the body stays empty, and
    // the bytes that did arrive remain in `pending`.
    if (n <= 0) return reply.closed = true, reply;
    pending.append(buffer, static_cast<std::size_t>(n));
  }
  reply.body = pending.substr(0, length);
  pending.erase(0, length);
  return reply;
}

// For connections that carry a single response: bytes received beyond it are lost with the local
// buffer.
Reply read_reply(int fd) {
  std::string pending;
  return read_reply(fd, pending);
}

// Gives the first header whose name matches exactly, case included. A missing header and an empty
// one both come back as an empty string.
std::string header_of(const Reply& r, std::string_view name) {
  for (const auto& [k, v] : r.headers)
    if (k == name) return v;
  return "";
}

class PageServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = PageServer::start();
    // Ports held by other programs say nothing about the server, so the test is skipped and not
    // failed.
    if (!started.ok()) GTEST_SKIP() << "other programs hold all three page ports";
    server_ = std::move(started.value());
  }

  // The exact Host value the server accepts. The port is asked for each time because it depends on
  // which one was free, and some tests replace the server.
  std::string host() const { return "127.0.0.1:" + std::to_string(server_->port()); }

  // Opens a fresh connection for each request, so nothing left over from one can affect the next.
  Reply request(const std::string& raw) {
    const int fd = connect_to(server_->port());
    send_all(fd, raw);
    Reply reply = read_reply(fd);
    ::close(fd);
    return reply;
  }

  Reply get(const std::string& target, const std::string& method = "GET") {
    return request(method + " " + target + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n");
  }

  std::string page() { return lookup_asset("/index.html")->bytes; }

  std::unique_ptr<PageServer> server_;
};

TEST_F(PageServerTest, ServesAssetsWithTheirHeadersInOrder) {
  const Reply r = get("/demo/chat.css");
  EXPECT_EQ(r.status, 200);
  std::vector<std::string> names;
  for (const auto& [k, v] : r.headers) names.push_back(k);
  const std::vector<std::string> expected{"Content-Type", "Cache-Control", "X-Content-Type-Options",
                                          "Cross-Origin-Resource-Policy", "Date", "Content-Length",
                                          "Connection"};
  // The whole list is compared, so an added, missing or moved header fails the test.
  EXPECT_EQ(names, expected);
  EXPECT_EQ(header_of(r, "Content-Type"), "text/css");
  EXPECT_EQ(header_of(r, "Cache-Control"), "no-cache");
  EXPECT_EQ(header_of(r, "X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(header_of(r, "Cross-Origin-Resource-Policy"), "same-origin");
  EXPECT_EQ(r.body, lookup_asset("/demo/chat.css")->bytes);
}

TEST_F(PageServerTest, PathRules) {
  // A path that names no asset gets the index page with status 200, and so do broken escapes and
  // bytes that are not UTF-8. The query and the fragment are cut off whichever comes first:
  // "/demo/md.js#x?y" becomes "/demo/md.js".
  const struct {
    const char* target;
    const char* key;
    const char* type;
  } cases[] = {
      {"/", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/demo/chat.js?v=2#top", "/demo/chat.js", "text/javascript"},
      {"/demo/md.js#x?y", "/demo/md.js", "text/javascript"},
      {"/no/such/thing", "/index.html", "text/html"},
      {"/demo/fonts/README.md", "/demo/fonts/README.md", "text/html"},
      {"/%E0%A4%A", "/index.html", "text/html"},
      {"/%FF%FE%00", "/index.html", "text/html"},
      {"/\xFF\xC3(", "/index.html", "text/html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const Reply r = get(c.target);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(header_of(r, "Content-Type"), c.type);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole files.
    EXPECT_TRUE(r.body == lookup_asset(c.key)->bytes);
  }
}

TEST_F(PageServerTest, RefusesOtherHostsAndMethodsWithAnEmptyBody) {
  const std::string port = std::to_string(server_->port());
  const std::string refused[] = {
      "GET /index.html HTTP/1.1\r\nHost: localhost:" + port + "\r\n\r\n",
      "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n",
      "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1:" + port + "0\r\n\r\n",
      "GET /index.html HTTP/1.1\r\n\r\n",
      "HEAD /index.html HTTP/1.1\r\nHost: localhost:" + port + "\r\n\r\n",
      "GET http://localhost:" + port + "/index.html HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n\r\n",
      "GET https://127.0.0.1:" + port + "/index.html HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n\r\n",
      "POST /index.html HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nContent-Length: 3\r\n\r\nabc",
      "get /index.html HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n\r\n",
  };
  for (const auto& raw : refused) {
    SCOPED_TRACE(raw);
    const Reply r = request(raw);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(header_of(r, "Content-Length"), "0");
  }
  // The header name is compared without case; a second Host that matches passes.
  EXPECT_EQ(request("GET / HTTP/1.1\r\nhOsT: " + host() + "\r\n\r\n").status, 200);
  EXPECT_EQ(request("GET / HTTP/1.1\r\nHost: x\r\nHost: " + host() + "\r\n\r\n").status, 200);
}

TEST_F(PageServerTest, KeepAliveServesRequestsInTurn) {
  const int fd = connect_to(server_->port());
  const std::string one = "GET /demo/md.js HTTP/1.1\r\nHost: " + host() + "\r\n\r\n";
  // A body sent with a refused POST is skipped, not read as the next request.
  const std::string post = "POST / HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: 5\r\n\r\nGET /";
  // All three requests go out before any answer is read. Were the five body bytes "GET /" left in
  // the stream, the third request would begin "GET /GET /demo/md.js" and would not return the
  // script.
  send_all(fd, one + post + one);
  // Shared by the three reads, since one recv may bring the end of one response together with the
  // start of the next.
  std::string pending;
  EXPECT_EQ(read_reply(fd, pending).status, 200);
  EXPECT_EQ(read_reply(fd, pending).status, 404);
  const Reply third = read_reply(fd, pending);
  EXPECT_EQ(third.status, 200);
  EXPECT_EQ(third.body, lookup_asset("/demo/md.js")->bytes);
  ::close(fd);
}

TEST_F(PageServerTest, SurvivesHostileInput) {
  const std::string big(100 * 1024, 'a');
  // Oversized heads are answered with 431, whether the bulk is in the path or in a header, and
  // malformed ones with 400. The binary case gives its length explicitly because it contains zero
  // bytes, where a plain literal would be cut short.
  const struct {
    std::string raw;
    int status;
  } hostile[] = {
      {"GET /" + big + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n", 431},
      {"GET / HTTP/1.1\r\nHost: " + host() + "\r\nX-Big: " + big + "\r\n\r\n", 431},
      {std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\0\0\xff\xfe\r\n\r\n", 20), 400},
      {"PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", 400},
      {"GET\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nno colon here\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost : " + host() + "\r\n\r\n", 400},
  };
  for (const auto& [raw, status] : hostile) {
    SCOPED_TRACE(raw.substr(0, 40));
    const Reply r = request(raw);
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.body, "");
    // After a head it could not read, the server cannot tell where the next request would start,
    // so the connection must end.
    EXPECT_EQ(header_of(r, "Connection"), "close");
  }
  // A new connection is still served after all of these.
  EXPECT_EQ(get("/").status, 200);
}

// Requests as HTTP/1.1 frames them, on one connection: what is answered, and whether the
// connection goes on to serve the next request.
TEST_F(PageServerTest, FramingAsHttp11Says) {
  const std::string h = "Host: " + host() + "\r\n";
  const std::string chat = lookup_asset("/demo/chat.js")->bytes;
  // 18446744073709551616 is 2 to the power 64, one more than an unsigned 64-bit number holds.
  // Equal repeated lengths count as one, so that POST gets the ordinary 404 and its body is
  // skipped. In the absolute form the address in the request line replaces the Host header, which
  // may name another host or be absent.
  const struct {
    const char* what;
    std::string raw;
    int status;
    std::string body;
    bool goes_on;
  } cases[] = {
      {"a negative length", "POST / HTTP/1.1\r\n" + h + "Content-Length: -1\r\n\r\n", 400, "", false},
      {"a length past 64 bits", "POST / HTTP/1.1\r\n" + h + "Content-Length: 18446744073709551616\r\n\r\n", 400, "", false},
      {"a signed length", "POST / HTTP/1.1\r\n" + h + "Content-Length: +3\r\n\r\nabc", 400, "", false},
      {"two lengths that differ", "POST / HTTP/1.1\r\n" + h + "Content-Length: 0\r\nContent-Length: 5\r\n\r\nGET /", 400, "", false},
      {"a list of lengths", "POST / HTTP/1.1\r\n" + h + "Content-Length: 3, 3\r\n\r\nabc", 400, "", false},
      {"two lengths alike", "POST / HTTP/1.1\r\n" + h + "Content-Length: 3\r\nContent-Length: 3\r\n\r\nabc", 404, "", true},
      {"empty lines first", "\r\n\n\r\nGET /demo/chat.js HTTP/1.1\r\n" + h + "\r\n", 200, chat, true},
      {"the absolute form", "GET http://" + host() + "/demo/chat.js?x HTTP/1.1\r\nHost: elsewhere\r\n\r\n", 200, chat, true},
      {"the absolute form without a path", "GET HTTP://" + host() + " HTTP/1.1\r\n\r\n", 200, page(), true},
      {"HEAD", "HEAD /demo/chat.js HTTP/1.1\r\n" + h + "\r\n", 200, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int fd = connect_to(server_->port());
    // A second, valid request follows in the same send. If the server misjudged where the first
    // one ends, this one would be swallowed or misread.
    send_all(fd, c.raw + "GET /demo/md.js HTTP/1.1\r\n" + h + "\r\n");
    std::string pending;
    const Reply first = read_reply(fd, pending);
    EXPECT_EQ(first.status, c.status);
    EXPECT_TRUE(first.body == c.body);
    const Reply next = read_reply(fd, pending);
    // A connection that was closed gives no second response, and read_reply() reports that through
    // `closed`.
    EXPECT_EQ(!next.closed, c.goes_on);
    if (c.goes_on) {
      EXPECT_EQ(next.status, 200);
    }
    ::close(fd);
  }
  // HEAD gives GET's head: its type and its length, without the body.
  const Reply head = get("/demo/chat.js", "HEAD");
  EXPECT_EQ(header_of(head, "Content-Type"), "text/javascript");
  EXPECT_EQ(header_of(head, "Content-Length"), std::to_string(chat.size()));
}

TEST_F(PageServerTest, SilentAndIdleClientsDoNotHoldUpThePage) {
  std::vector<int> idle;
  for (int i = 0; i < 100; ++i) idle.push_back(connect_to(server_->port()));
  const int partial = connect_to(server_->port());
  // The head is left unfinished, so this client holds a request that has begun, unlike the hundred
  // that send nothing.
  send_all(partial, "GET / HTTP/1.1\r\nHost: ");
  // Asked while all 101 connections are still open; they are closed only after the answer has been
  // checked.
  const Reply r = get("/");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, page());
  for (int fd : idle) ::close(fd);
  ::close(partial);
}

// Polls the server's own account until `done` holds; false after a generous while.
bool wait_for(const PageServer& server, const std::function<bool(const ServerLoad&)>& done) {
  // 3000 rounds of 10 ms, so at least thirty seconds before giving up. It returns as soon as the
  // condition holds.
  for (int i = 0; i < 3000; ++i) {
    if (done(server.load())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

constexpr const char* kWasm = "/demo/lm/ort-wasm-simd-threaded.asyncify.wasm";

// The page's small files are decoded once and kept; the largest is decoded only as it is
// sent, and let go when no one is sent it.
TEST(SharedAssetsTest, SmallFilesAreKeptAndTheLargestDecodedAsItIsSent) {
  SharedAssets assets;
  // The shared pointer is gone at the end of this statement and only the raw address is kept, so
  // the reads below depend on SharedAssets holding the small file itself.
  const DecodingAsset* css = assets.get(*find_asset("/demo/chat.css")).get();
  EXPECT_EQ(css->ready().size(), css->size());
  EXPECT_EQ(assets.get(*find_asset("/demo/chat.css")).get(), css) << "the same copy, though no one held it";

  auto wasm = assets.get(*find_asset(kWasm));
  EXPECT_LT(wasm->ready().size(), wasm->size()) << "not decoded whole before its first byte goes out";
  EXPECT_EQ(wasm->content_type(), "application/wasm");
  EXPECT_EQ(assets.get(*find_asset(kWasm)), wasm) << "one copy while it is in use";
  // A weak pointer does not keep the asset alive. If it has expired after the reset, SharedAssets
  // held no owning pointer of its own.
  const std::weak_ptr<DecodingAsset> let_go = wasm;
  wasm.reset();
  EXPECT_TRUE(let_go.expired());
}

TEST_F(PageServerTest, StalledReadersShareOneCopyAndAreClosedWhenNothingMoves) {
  // The fixture's server is stopped first so that its port is free again before the next one
  // starts.
  server_.reset();
  auto started = PageServer::start({kPagePorts.begin(), kPagePorts.end()}, {1000, std::chrono::seconds(3)});
  ASSERT_TRUE(started.ok());
  server_ = std::move(started.value());
  const std::size_t wasm = lookup_asset(kWasm)->bytes.size();

  // Eight clients ask for the largest asset and never read a byte of it.
  std::vector<int> stalled;
  for (int i = 0; i < 8; ++i) {
    const int fd = connect_to(server_->port());
    // With a small receive buffer the kernel takes in little of the asset for a client that never
    // reads, so the server's writes soon stall.
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    send_all(fd, "GET " + std::string(kWasm) + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n");
    stalled.push_back(fd);
  }
  // The memory is measured only once all eight responses are under way; measured earlier, the
  // bound below could hold merely because little had been decoded.
  ASSERT_TRUE(wait_for(*server_, [](const ServerLoad& l) { return l.writing == 8; }));
  // The limit is one decoded copy plus 256 KiB for everything else, which eight separate copies
  // would far exceed.
  EXPECT_LE(server_->load().bytes_held, wasm + 256 * 1024) << "one decoded copy between them";
  const Reply page_now = get("/");
  EXPECT_EQ(page_now.status, 200);
  EXPECT_EQ(page_now.body, page());

  // Nothing moves on them: they are closed, and what they held is given back.
  EXPECT_TRUE(wait_for(*server_, [](const ServerLoad& l) { return l.connections == 0 && l.bytes_held == 0; }));
  // The clients close their ends only now, so the fall to zero connections above was the server's
  // own doing.
  for (int fd : stalled) ::close(fd);
}

TEST_F(PageServerTest, ThePageAnswersWhileMoreIdleConnectionsAreHeldThanItKeeps) {
  server_.reset();
  // A process allowed 400 descriptors keeps an eighth of them for connections.
  auto started = PageServer::start({kPagePorts.begin(), kPagePorts.end()}, ServerLimits::sharing(400));
  ASSERT_TRUE(started.ok());
  server_ = std::move(started.value());
  std::vector<int> idle;
  for (int i = 0; i < 80; ++i) idle.push_back(connect_to(server_->port()));
  // An eighth of 400 is 50, so 30 of the 80 clients are over the limit. Waiting for exactly 50
  // makes sure the server is full before the page is asked for.
  ASSERT_TRUE(wait_for(*server_, [](const ServerLoad& l) { return l.connections == 50; }));
  const Reply r = get("/");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, page());
  EXPECT_LE(server_->load().connections, 50u);
  for (int fd : idle) ::close(fd);
}

// A client trickling its request is not quiet, but is cut off once the whole-request
// deadline has passed: told so with a 408, then closed.
TEST_F(PageServerTest, ARequestMustArriveWholeInTime) {
  server_.reset();
  ServerLimits limits;
  // Only this limit is shortened; the others keep their defaults, so the cut-off comes from the
  // request as a whole taking too long.
  limits.whole_request = std::chrono::seconds(1);
  auto started = PageServer::start({kPagePorts.begin(), kPagePorts.end()}, limits);
  ASSERT_TRUE(started.ok());
  server_ = std::move(started.value());
  // The three cases stall in different places: inside a header, inside a body, and in the empty
  // lines before any request. At 50 ms a byte, 2000 bytes would take about 100 seconds, so it is
  // the one-second limit that ends the loop.
  for (const std::string& trickle : {"GET / HTTP/1.1\r\nHost: " + host() + "\r\nX-Slow: " + std::string(2000, 'a'),
                                     "POST / HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: 9999\r\n\r\n" +
                                         std::string(2000, 'b'),
                                     std::string(2000, '\n')}) {
    SCOPED_TRACE(trickle.substr(0, 20));
    const int fd = connect_to(server_->port());
    bool answered = false;
    // A byte every 50 ms, until the server answers; the request never ends on its own.
    for (std::size_t i = 0; i < trickle.size() && !answered; ++i) {
      send_all(fd, trickle.substr(i, 1));
      pollfd wait{fd, POLLIN, 0};
      // The poll both paces the bytes and notices the answer: it waits up to 50 ms and returns 1
      // once there is something to read.
      answered = ::poll(&wait, 1, 50) == 1;
    }
    ASSERT_TRUE(answered);
    const Reply r = read_reply(fd);
    EXPECT_EQ(r.status, 408);
    std::string rest;
    // A second read finds no further response, which shows that the connection was closed after
    // the 408.
    EXPECT_TRUE(read_reply(fd, rest).closed);
    ::close(fd);
  }
  EXPECT_EQ(get("/").status, 200);
}

TEST_F(PageServerTest, LargestAssetArrivesWhole) {
  const Reply r = get("/demo/lm/ort-wasm-simd-threaded.asyncify.wasm");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(header_of(r, "Content-Type"), "application/wasm");
  // If the transfer broke off early, read_reply() would leave the body empty, so this comparison
  // fails for a short body as well as for a wrong one.
  EXPECT_TRUE(r.body == lookup_asset("/demo/lm/ort-wasm-simd-threaded.asyncify.wasm")->bytes);
}

// Holds a port the way another program would; -1 when someone already holds it.
int occupy(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;  // earlier tests leave connections in TIME_WAIT on these ports
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Binding alone would not keep the port from another socket that also sets SO_REUSEADDR; on
  // Linux a listening socket does.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(PageServerPorts, TakesTheFirstFreePortOrSaysAllAreTaken) {
  std::vector<int> held;
  // May also meet a -1 from occupy(); closing that fails without touching any descriptor.
  const auto release = [&] {
    for (int fd : held) ::close(fd);
  };
  for (std::uint16_t port : {42851, 42852}) held.push_back(occupy(port));
  if (std::count(held.begin(), held.end(), -1)) {
    release();
    GTEST_SKIP() << "another program holds the page ports";
  }
  {
    // This server lives only inside the block, so port 42853 is free again when occupy() takes it
    // below.
    auto started = PageServer::start();
    ASSERT_TRUE(started.ok());
    EXPECT_EQ(started.value()->port(), 42853);
  }
  held.push_back(occupy(42853));
  const auto started = PageServer::start();
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "Tolvane couldn't start its page: ports 42851 to 42853 are all taken.");
  release();
}

// With no descriptor to spare, start-up says so, not that the ports are taken.
TEST(PageServerPorts, AFailureOfItsOwnIsToldAsItself) {
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // The number returned is the lowest one free, so every descriptor below it is in use. Once
  // closed, it is the next to be handed out.
  const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);  // descriptors are taken lowest first
  ::close(lowest);
  // If the lowest free number is 7, a limit of 7 leaves no descriptor at all and the socket itself
  // fails. A limit of 8 leaves exactly one, which the socket takes, so the failure comes at the
  // next step.
  const struct {
    rlim_t allowed;  // descriptors numbered below this may be opened
    const char* said;
  } cases[] = {
      {rlim_t(lowest), "Tolvane couldn't start its page: no socket could be opened (Too many open files)."},
      {rlim_t(lowest) + 1,
       "Tolvane couldn't start its page: its server thread could not be set up (Too many open files)."},
  };
  for (const auto& c : cases) {
    rlimit tight = saved;
    // Only the soft limit is lowered, so the process may raise it again afterwards.
    tight.rlim_cur = c.allowed;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    // The old limit is put back straight after this call and before any assertion, so a failing
    // case cannot leave the later tests short of descriptors.
    const auto started = PageServer::start();
    ::setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), c.said);
  }
}

}  // namespace
}  // namespace tolvane
