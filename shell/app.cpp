#include "app.h"

#include "lib/downloads.h"
#include "file_search.h"
#include "listening.h"
#include "opening.h"
#include "page_events.h"
#include "site_view.h"
#include "lib/web_address.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace tolvane::app {

using nlohmann::json;

const platform::WindowSpec& window_spec() {
  static const platform::WindowSpec spec{"tolvane-app", "Tolvane", 1280, 820, 420, 560};
  return spec;
}

std::string page_address(std::uint16_t port) { return "http://127.0.0.1:" + std::to_string(port) + "/index.html"; }

bool main_may_navigate(const std::string& page, const std::string& target) {
  static constexpr std::array<std::string_view, 5> kSchemes{"about", "data", "blob", "http", "https"};
  // Foreign http and https addresses pass here because allow_page is the handler that hands them
  // over; a refusal at this point would drop them without an event.
  return same_origin(page, target) || std::find(kSchemes.begin(), kSchemes.end(), scheme_of(target)) != kSchemes.end();
}

std::optional<std::string> open_address_from(const char* value) {
  if (!value || !g_utf8_validate(value, -1, nullptr)) return std::nullopt;
  if (!check_web_address(value).ok()) return std::nullopt;
  return std::string(value);
}

void PendingOpen::fill(std::string address) {
  const std::lock_guard lock(mutex_);
  address_ = std::move(address);
}

std::optional<std::string> PendingOpen::take() {
  const std::lock_guard lock(mutex_);
  // Moving out of an optional leaves it engaged, so the exchange is what makes a second take()
  // return nothing.
  return std::exchange(address_, std::nullopt);
}

void HeldEvents::send(platform::Window& window, nlohmann::json event) {
  if (loaded_) send_page_event(window, event);
  else if (std::find(held_.begin(), held_.end(), event) == held_.end()) held_.push_back(std::move(event));
}

void HeldEvents::loading() { loaded_ = false; }

void HeldEvents::loaded(platform::Window& window) {
  loaded_ = true;
  // The list is emptied before anything is sent, so no event goes out again on the next load.
  for (const auto& event : std::exchange(held_, {})) send_page_event(window, event);
}

RedirectDelay::~RedirectDelay() {
  // Removing a source also runs its destroy function, which frees the Waiting and its step.
  for (const unsigned source : sources_) g_source_remove(source);
}

Later RedirectDelay::later() {
  // The returned function keeps this pointer, so the delay must outlive it. In App, delay_ is
  // declared before main_ and is therefore destroyed after it.
  return [this](std::function<void()> step) {
    struct Waiting {
      RedirectDelay* delay;
      std::function<void()> step;
      unsigned source = 0;
    };
    auto* waiting = new Waiting{this, std::move(step)};
    waiting->source = g_timeout_add_full(
        G_PRIORITY_DEFAULT, 1500,
        [](gpointer data) {
          auto* waiting = static_cast<Waiting*>(data);
          // The id is dropped once the timeout fires, because the destructor may only remove
          // sources that still exist.
          std::erase(waiting->delay->sources_, waiting->source);
          waiting->step();
          return G_SOURCE_REMOVE;
        },
        waiting, [](gpointer data) { delete static_cast<Waiting*>(data); });
    sources_.push_back(waiting->source);
  };
}

double monotonic_seconds() { return double(g_get_monotonic_time()) / G_USEC_PER_SEC; }

namespace {

// What happened to the page, as the words say it.
std::string what_ended(platform::Ended ended) {
  switch (ended) {
    case platform::Ended::out_of_memory: return "ran out of memory";
    case platform::Ended::unresponsive: return "stopped responding";
    case platform::Ended::crashed: break;
  }
  return "stopped working";
}

// Whether the page may be loaded again now, which is then counted.
bool may_restart(MainState& state) {
  const double now = state.clock();
  std::erase_if(state.restarts, [now](double at) { return now - at > kRestartSpan; });
  if (int(state.restarts.size()) >= kMostRestarts) return false;
  state.restarts.push_back(now);
  return true;
}

}  // namespace

std::string restart_notice(platform::Ended ended) {
  return "Tolvane's page " + what_ended(ended) + " and had to restart.";
}

std::string stopped_page(platform::Ended ended, const std::string& page) {
  const std::string html =
      "<!doctype html><meta charset=utf-8><title>Tolvane</title>"
      "<body style='font:16px/1.5 system-ui,sans-serif;max-width:32em;margin:20vh auto;padding:0 1em'>"
      "<p>Tolvane's page " + what_ended(ended) + " again each time it restarted, so Tolvane stopped loading it."
      "<p>Nothing kept is lost. <a href='" + page + "'>Load the page again</a>, or close Tolvane and open it again.";
  gchar* escaped = g_uri_escape_string(html.c_str(), nullptr, FALSE);
  std::string address = std::string("data:text/html;charset=utf-8,") + escaped;
  g_free(escaped);
  return address;
}

platform::ViewHandlers main_handlers(platform::Window& window, MainState& state) {
  platform::ViewHandlers handlers;
  // A web address of another origin must not take the page's place: it is handed to the
  // page, which shows it in the middle, once the page is loaded and 1.5 seconds on.
  const auto hand_over = [&window, &state](const std::string& uri) {
    const auto checked = check_web_address(uri);
    nlohmann::json event{{"open", checked.ok() ? checked.value().text : uri}};
    state.later([&window, &state, event] { state.held.send(window, event); });
  };
  handlers.allow_navigation = [&state](const std::string& target) { return main_may_navigate(state.page, target); };
  handlers.allow_page = [&state, hand_over](const std::string& uri) {
    if (same_origin(state.page, uri) || !is_web_scheme(uri)) return true;
    hand_over(uri);
    return false;
  };
  // Nor may the engine's error page for one that could not be reached: the page stays,
  // and is asked to open it as if it had been refused.
  handlers.page_failed = [&state, hand_over](const std::string& uri) {
    if (same_origin(state.page, uri) || !is_web_scheme(uri)) return false;
    hand_over(uri);
    return true;
  };
  handlers.new_window = [&window](const std::string& uri) {
    if (is_web_scheme(uri)) send_page_event(window, {{"open", uri}});
  };
  // A page whose process ended is loaded again, and puts the kept conversation back as at
  // start; it says why once it is there. One that keeps ending is left, and the window
  // says so (the ending of that page of words changes nothing).
  handlers.process_ended = [&window, &state](platform::Ended ended) {
    platform::View* main = window.find(kMainLabel);
    if (!main || state.stopped) return;
    state.held.loading();
    if (!may_restart(state)) {
      state.stopped = true;
      (void)main->navigate(stopped_page(ended, state.page));
      return;
    }
    state.held.send(window, {{"notice", restart_notice(ended)}});
    (void)main->navigate(state.page);
  };
  handlers.load = [&window, &state, hand_over](const std::string& uri, platform::Load load) {
    if (load == platform::Load::finished) {
      if (auto address = state.pending.take()) send_page_event(window, {{"open", *address}});
      if (same_origin(state.page, uri)) {
        state.stopped = false;
        state.held.loaded(window);
      }
      return;
    }
    state.held.loading();
    if (same_origin(state.page, uri) || !is_web_scheme(uri)) return;
    // Only a page the engine showed without asking (one kept from before) gets this far.
    if (platform::View* main = window.find(kMainLabel))
      (void)main->navigate(resolve(state.page, "index.html").value_or(state.page));
    hand_over(uri);
  };
  return handlers;
}

Status App::prepare() {
  auto started = PageServer::start({kPagePorts.begin(), kPagePorts.end()}, ServerLimits::sharing(descriptor_limit()));
  if (!started.ok()) return Status::fail(started.error());
  server_ = std::move(started.value());
  main_.page = page_address(server_->port());
  main_.later = delay_.later();
  return {};
}

void App::open(const std::vector<std::string>& addresses) {
  // Before populate() there is no window, and the addresses are dropped.
  if (!window_) return;
  for (const std::string& text : addresses) {
    if (auto address = open_address_from(text.c_str())) main_.held.send(*window_, {{"open", *address}});
  }
}

namespace {

// The user's data folder (XDG), the same whichever port the page is served from.
std::string kept_path(const char* name) { return std::string(g_get_user_data_dir()) + "/tolvane/" + name; }

// The services of this machine: the real file search, opener, user database, ears, stores and keyring.
CommandServices machine_services(platform::Window& window) {
  // The ears and their listener last as long as the process, like the window.
  static const auto ears = platform::machine_ears();
  auto listener = std::make_shared<Listener>(*ears, [&window](json event) { send_page_event(window, event); });
  auto store = std::make_shared<StoreThread>(std::make_unique<ConversationStore>(kept_path("conversations.sqlite")));
  auto settings = std::make_shared<SettingsStore>(kept_path("settings.sqlite"));
  return {window,
          [](std::string query, platform::Reply reply) { search_files_async(std::move(query), std::move(reply)); },
          [](std::string path, platform::Reply reply) { open_file_async(std::move(path), std::move(reply)); },
          [] { return about(); },
          [listener](platform::Reply reply) { listener->microphone(std::move(reply)); },
          [listener](double ear, bool continuous, bool sound, const json& grammar, platform::Reply reply) {
            listener->start(ear, continuous, sound, grammar, std::move(reply));
          },
          [listener](double ear) { return listener->stop(ear); },
          [store](StoreWork work, platform::Reply reply) { store->run(std::move(work), std::move(reply)); },
          [] { return downloads_folder(); },
          // The settings' store is only ever used on the conversation's thread.
          [store, settings](SettingsWork work, platform::Reply reply) {
            store->run([settings, work = std::move(work)](ConversationStore&) { return work(*settings); },
                       std::move(reply));
          },
          desktop_keyring};
}

}  // namespace

Status App::populate(platform::Window& window) {
  window_ = &window;
  if (auto address = open_address_from(std::getenv("TOLVANE_OPEN"))) main_.pending.fill(std::move(*address));
  services_ = std::make_unique<CommandServices>(machine_services(window));
  platform::ViewSpec spec;
  spec.label = kMainLabel;
  spec.url = main_.page;
  spec.bridge_origin = server_->origin();
  spec.handlers = main_handlers(window, main_);
  spec.shared_memory = true;  // only our page runs there: Gemma's runtime gets its threads
  spec.commands = [services = services_.get()](std::string_view caller, const std::string& command,
                                              const json& args, platform::Reply reply) {
    dispatch(*services, caller, command, args, std::move(reply));
  };
  return window.add_view(std::move(spec));
}

}  // namespace tolvane::app
