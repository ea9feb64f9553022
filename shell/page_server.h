// The loopback HTTP server that gives the main view its page. One thread owns the
// listening socket and every connection and answers requests strictly one at a
// time; a poll loop lets idle keep-alive connections wait without holding up the
// page's other requests. What it holds is bounded: a connection's unread request
// bytes, and each decoded asset once however many clients are being sent it;
// a connection quiet for too long, one whose request has not all come in time, or the
// quietest when there are too many, is closed. The number kept is a share of the
// process's descriptors, so other local programs can never use up the app's own.
#pragma once

#include "assets.h"
#include "lib/result.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tolvane {

inline constexpr std::array<std::uint16_t, 3> kPagePorts{42851, 42852, 42853};
inline constexpr std::string_view kPortsTaken =
    "Tolvane couldn't start its page: ports 42851 to 42853 are all taken.";

// Raises this process's soft limit on open descriptors to its hard limit (the desktop's
// soft limit, often 1024, is a relic of select(), which nothing here uses), and gives
// the soft limit now in force.
std::uint64_t raise_descriptor_limit();
// The soft limit in force.
std::uint64_t descriptor_limit();

// A parsed request, as far as serving needs it.
struct PageRequest {
  std::string method;
  std::string target;  // origin-form ("/demo/chat.js") or absolute-form ("http://host/demo/chat.js")
  std::vector<std::pair<std::string, std::string>> headers;
};

struct PageResponse {
  int status = 404;                     // 200, 400, 404, 408 or 431
  std::shared_ptr<DecodingAsset> asset;  // only for a 200
  bool head_only = false;               // HEAD: the head a GET gets, without its body

  std::size_t body_size() const { return asset ? asset->size() : 0; }
};

// Decoded assets shared while in use: any number of clients being sent the same asset
// hold one copy between them, decoded as far as the furthest of them has been sent. The
// page's own small files (its HTML, styles, scripts and fonts) are kept once decoded, so
// a request for one is a copy out of memory; a large asset no client holds any more is
// freed, and decoded afresh when next asked for. One thread only.
class SharedAssets {
 public:
  static constexpr std::size_t kKeptUpTo = 1024 * 1024;  // raw bytes

  std::shared_ptr<DecodingAsset> get(const EmbeddedAsset& entry);

 private:
  std::map<const EmbeddedAsset*, std::weak_ptr<DecodingAsset>> live_;
  std::vector<std::shared_ptr<DecodingAsset>> kept_;
};

// The serving logic, free of sockets: the Host and method checks, the path rules
// and the asset lookup. GET and HEAD are served; an absolute-form target names the
// host itself, in place of the Host header.
PageResponse answer(const PageRequest& request, std::string_view expected_host, SharedAssets& assets);

// The response's bytes before its body: status line, the asset headers in their
// order, then the framing the HTTP layer adds.
std::string response_head(const PageResponse& response, bool keep_alive);

// What the server holds on to. The defaults serve the app; tests shorten the waits.
struct ServerLimits {
  std::size_t connections = 128;  // past this, the longest-quiet connection makes room
  std::chrono::milliseconds quiet = std::chrono::seconds(10);  // no bytes either way: closed
  // From a request's first byte until all of it (head and body) has come: a client
  // trickling a byte now and then is not quiet, but is closed after this.
  std::chrono::milliseconds whole_request = std::chrono::seconds(10);
  // A connection accepted while the process holds this many descriptors is closed at
  // once: the rest of the app (the web views' sockets and pipes, the file search) needs them.
  std::size_t descriptors_left_alone = 0;  // 0: no such check

  // The limits for a process allowed `descriptors` open at once: an eighth of them for
  // connections, at most 1000 (the page itself needs a handful), and none taken past
  // three quarters.
  static ServerLimits sharing(std::uint64_t descriptors);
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
  static Outcome<std::unique_ptr<PageServer>> start(
      const std::vector<std::uint16_t>& ports = {kPagePorts.begin(), kPagePorts.end()}, ServerLimits limits = {});

  ~PageServer();  // stops the thread; the app keeps its server for the process's life
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  ServerLoad load() const;
  // Why the serving thread stopped, when it stopped by itself (it also says so on
  // standard error); empty while it serves.
  std::string failure() const;

 private:
  PageServer(int listener, int wake, std::uint16_t port, ServerLimits limits);
  void run();

  int listener_;
  int wake_;  // an eventfd that ends the loop
  std::uint16_t port_;
  ServerLimits limits_;
  std::atomic<std::size_t> connections_{0}, writing_{0}, bytes_held_{0};
  mutable std::mutex failure_mutex_;
  std::string failure_;
  std::thread thread_;
};

}  // namespace tolvane
