// The loopback HTTP server that gives the main view its page. One thread owns the
// listening socket and every connection and answers requests strictly one at a
// time; a poll loop lets any number of idle keep-alive connections wait without
// holding up the page's other requests.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace tolvane {

inline constexpr std::array<std::uint16_t, 3> kPagePorts{42851, 42852, 42853};
inline constexpr std::string_view kPortsTaken =
    "Tolvane couldn't start its page: ports 42851 to 42853 are all taken.";

// A parsed request, as far as serving needs it.
struct PageRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct PageResponse {
  int status = 404;
  std::string content_type;  // empty for a 404
  std::string body;
};

// The serving logic, free of sockets: the Host and method checks, the path rules
// and the asset lookup.
PageResponse answer(const PageRequest& request, std::string_view expected_host);

// The response's bytes before its body: status line, the asset headers in their
// order, then the framing the HTTP layer adds.
std::string response_head(const PageResponse& response, bool keep_alive);

class PageServer {
 public:
  // Binds the first port of `ports` that can be bound and starts serving, or
  // gives the sentence that start-up reports when none can.
  static std::variant<std::unique_ptr<PageServer>, std::string> start(
      const std::vector<std::uint16_t>& ports = {kPagePorts.begin(), kPagePorts.end()});

  ~PageServer();  // stops the thread; the app keeps its server for the process's life
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  PageServer(int listener, int wake, std::uint16_t port);
  void run();

  int listener_;
  int wake_;  // an eventfd that ends the loop
  std::uint16_t port_;
  std::thread thread_;
};

}  // namespace tolvane
