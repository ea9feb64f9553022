// Start-up and the main window: binding the page server, the window, the main view on
// the page's address and the handlers that keep the page in it (another origin's page
// is refused before it shows, and handed to the page to open), and TOLVANE_OPEN, an
// address shown once the page has first loaded.
#pragma once

#include "commands.h"
#include "page_server.h"
#include "platform/view.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::app {

const platform::WindowSpec& window_spec();

// "http://127.0.0.1:<port>/index.html"
std::string page_address(std::uint16_t port);

// The main view goes to its own page's origin and to about, data, blob, http and https
// addresses (other web addresses are then handed to the page); never file, mailto, tel
// or custom schemes.
bool main_may_navigate(const std::string& page, const std::string& target);

// TOLVANE_OPEN's value, untrimmed, when it passes the web address check.
std::optional<std::string> open_address_from(const char* value);

// The address to show once the page first loads; taken once, never filled again.
class PendingOpen {
 public:
  void fill(std::string address);  // at start-up only
  std::optional<std::string> take();

 private:
  std::mutex mutex_;
  std::optional<std::string> address_;
};

// Events for the page that must not be lost while it loads: sent at once while the
// page is loaded, else held (once, however often the same one comes) and sent when the
// main view next finishes loading it. Main thread only.
class HeldEvents {
 public:
  void send(platform::Window& window, nlohmann::json event);
  void loading();                          // the main view began showing a new page
  void loaded(platform::Window& window);  // the page is loaded: what was held goes now

 private:
  bool loaded_ = false;
  std::vector<nlohmann::json> held_;
};

// Runs a step 1.5 seconds later, on the main loop.
using Later = std::function<void(std::function<void()> step)>;

// Later on the default main context; steps still waiting when it is destroyed never run.
class RedirectDelay {
 public:
  RedirectDelay() = default;
  ~RedirectDelay();
  RedirectDelay(const RedirectDelay&) = delete;
  RedirectDelay& operator=(const RedirectDelay&) = delete;
  Later later();

 private:
  std::vector<unsigned> sources_;
};

// A page whose process ended is loaded again, but not for ever: once it was loaded again
// kMostRestarts times within kRestartSpan seconds, the next ending leaves the window saying
// so, with a way to load it again by hand.
inline constexpr int kMostRestarts = 3;
inline constexpr double kRestartSpan = 60;

// Seconds on a clock that never goes back.
double monotonic_seconds();

// What the main view's handlers keep between calls.
struct MainState {
  std::string page;      // the page address
  PendingOpen pending;   // TOLVANE_OPEN
  HeldEvents held;
  Later later;
  std::function<double()> clock = monotonic_seconds;
  std::vector<double> restarts = {};  // when the page was loaded again, within the last span
  bool stopped = false;               // the window says the page is no longer loaded again
};

// The page's words when it comes back after its process ended.
std::string restart_notice(platform::Ended ended);
// The window's words, as a page of their own, when the page is no longer loaded again.
std::string stopped_page(platform::Ended ended, const std::string& page);

platform::ViewHandlers main_handlers(platform::Window& window, MainState& state);

class App {
 public:
  // Binds the page server; the error is the sentence start-up reports.
  Status prepare();
  // Reads TOLVANE_OPEN and lays the main view, with the bridge, over the window.
  Status populate(platform::Window& window);
  // Addresses handed over after start-up (a later start's TOLVANE_OPEN, addresses on a
  // command line): each web address among them is sent to the page to open, once it is loaded.
  void open(const std::vector<std::string>& addresses);

 private:
  std::unique_ptr<PageServer> server_;  // serves for the life of the process
  RedirectDelay delay_;
  MainState main_;
  std::unique_ptr<CommandServices> services_;
  platform::Window* window_ = nullptr;
};

}  // namespace tolvane::app
