// The loopback HTTP server that gives the main view its page. One thread owns the
// listening socket and every connection and answers requests strictly one at a
// time; a poll loop lets idle keep-alive connections wait without holding up the
// page's other requests. What it holds is bounded: a connection's unread request
// bytes, and each decoded asset once however many clients are being sent it;
// a connection quiet for too long, or the quietest when there are too many, is closed.
#pragma once

#include "assets.h"

#include <array>
#include <atomic>
#include <chrono>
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
  std::shared_ptr<const Asset> asset;  // none for a 404

  std::size_t body_size() const { return asset ? asset->bytes.size() : 0; }
};

// Decoded assets shared while in use: any number of clients being sent the same asset
// hold one copy between them. An asset no client holds any more is freed, and decoded
// afresh when next asked for. One thread only.
class SharedAssets {
 public:
  std::shared_ptr<const Asset> get(const EmbeddedAsset& entry);

 private:
  std::map<const EmbeddedAsset*, std::weak_ptr<const Asset>> live_;
};

// The serving logic, free of sockets: the Host and method checks, the path rules
// and the asset lookup.
PageResponse answer(const PageRequest& request, std::string_view expected_host, SharedAssets& assets);

// The response's bytes before its body: status line, the asset headers in their
// order, then the framing the HTTP layer adds.
std::string response_head(const PageResponse& response, bool keep_alive);

// What the server holds on to. The defaults serve the app; tests shorten the wait.
struct ServerLimits {
  std::size_t connections = 1000;  // past this, the longest-quiet connection makes room
  std::chrono::milliseconds quiet = std::chrono::seconds(10);  // no bytes either way: closed
};

// The server's state as its thread last left it, for tests and measurements.
struct ServerLoad {
  std::size_t connections = 0;
  std::size_t writing = 0;       // connections with an answer not yet all sent
  std::size_t bytes_held = 0;    // request bytes, answer heads, and each decoded asset once
};

class PageServer {
 public:
  // Binds the first port of `ports` that can be bound and starts serving, or
  // gives the sentence that start-up reports when none can.
  static std::variant<std::unique_ptr<PageServer>, std::string> start(
      const std::vector<std::uint16_t>& ports = {kPagePorts.begin(), kPagePorts.end()}, ServerLimits limits = {});

  ~PageServer();  // stops the thread; the app keeps its server for the process's life
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  ServerLoad load() const;

 private:
  PageServer(int listener, int wake, std::uint16_t port, ServerLimits limits);
  void run();

  int listener_;
  int wake_;  // an eventfd that ends the loop
  std::uint16_t port_;
  ServerLimits limits_;
  std::atomic<std::size_t> connections_{0}, writing_{0}, bytes_held_{0};
  std::thread thread_;
};

}  // namespace tolvane
