// Start-up and the main window: binding the page server, the window, the main view on
// the page's address and the three handlers that keep the page in it, and
// TOLVANE_OPEN, an address shown once the page has first loaded.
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

// Sends an event to the page some time later, from another thread.
using SendLater = std::function<void(nlohmann::json event)>;

// Waits 1.5 seconds on a thread of its own, then sends.
SendLater after_redirect_delay(platform::Window& window);

platform::ViewHandlers main_handlers(platform::Window& window, const std::string& page, PendingOpen& pending,
                                     SendLater later);

class App {
 public:
  // Binds the page server; the error is the sentence start-up reports.
  platform::Status prepare();
  // Reads TOLVANE_OPEN and lays the main view, with the bridge, over the window.
  platform::Status populate(platform::Window& window);

 private:
  std::unique_ptr<PageServer> server_;  // serves for the life of the process
  std::string page_;
  PendingOpen pending_;
  std::unique_ptr<CommandServices> services_;
};

}  // namespace tolvane::app
