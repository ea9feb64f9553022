#include "app.h"

#include "site_view.h"
#include "web_address.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace tolvane::app {

using nlohmann::json;

const platform::WindowSpec& window_spec() {
  static const platform::WindowSpec spec{"tolvane-app", "Tolvane", 1280, 820, 420, 560};
  return spec;
}

std::string page_address(std::uint16_t port) { return "http://127.0.0.1:" + std::to_string(port) + "/index.html"; }

bool main_may_navigate(const std::string& page, const std::string& target) {
  static constexpr std::array<std::string_view, 5> kSchemes{"about", "data", "blob", "http", "https"};
  return same_origin(page, target) || std::find(kSchemes.begin(), kSchemes.end(), scheme_of(target)) != kSchemes.end();
}

std::optional<std::string> open_address_from(const char* value) {
  if (!value || !g_utf8_validate(value, -1, nullptr)) return std::nullopt;
  if (!std::holds_alternative<WebAddress>(check_web_address(value))) return std::nullopt;
  return std::string(value);
}

void PendingOpen::fill(std::string address) {
  const std::lock_guard lock(mutex_);
  address_ = std::move(address);
}

std::optional<std::string> PendingOpen::take() {
  const std::lock_guard lock(mutex_);
  return std::exchange(address_, std::nullopt);
}

SendLater after_redirect_delay(platform::Window& window) {
  return [&window](json event) {
    std::thread([&window, event = std::move(event)]() mutable {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      send_page_event_from_any_thread(window, std::move(event));
    }).detach();
  };
}

platform::ViewHandlers main_handlers(platform::Window& window, const std::string& page, PendingOpen& pending,
                                     SendLater later) {
  platform::ViewHandlers handlers;
  handlers.allow_navigation = [page](const std::string& target) { return main_may_navigate(page, target); };
  handlers.new_window = [&window](const std::string& uri) {
    if (is_web_scheme(uri)) send_page_event(window, {{"open", uri}});
  };
  // A web address of another origin must not take the page's place: the view goes back
  // to the page, which is told to show the address once it has loaded again.
  handlers.load = [&window, &pending, page, later](const std::string& uri, platform::Load load) {
    if (load == platform::Load::finished) {
      if (auto address = pending.take()) send_page_event(window, {{"open", *address}});
      return;
    }
    if (same_origin(page, uri) || !is_web_scheme(uri)) return;
    if (platform::View* main = window.find(kMainLabel)) (void)main->navigate(resolve(page, "index.html").value_or(page));
    auto checked = check_web_address(uri);
    const auto* normal = std::get_if<WebAddress>(&checked);
    later({{"open", normal ? normal->text : uri}});
  };
  return handlers;
}

platform::Status App::prepare() {
  auto started = PageServer::start();
  if (auto* failure = std::get_if<std::string>(&started)) return *failure;
  server_ = std::move(std::get<std::unique_ptr<PageServer>>(started));
  page_ = page_address(server_->port());
  return std::nullopt;
}

platform::Status App::populate(platform::Window& window) {
  if (auto address = open_address_from(std::getenv("TOLVANE_OPEN"))) pending_.fill(std::move(*address));
  services_ = std::make_unique<CommandServices>(machine_services(window));
  platform::ViewSpec spec;
  spec.label = kMainLabel;
  spec.url = page_;
  spec.shared_memory = true;  // only our page runs there: Gemma's runtime gets its threads
  spec.handlers = main_handlers(window, page_, pending_, after_redirect_delay(window));
  spec.commands = [services = services_.get()](std::string_view caller, const std::string& command,
                                              const json& args, platform::Reply reply) {
    dispatch(*services, caller, command, args, std::move(reply));
  };
  return window.add_view(std::move(spec));
}

}  // namespace tolvane::app
