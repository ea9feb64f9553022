#include "site_view.h"

#include "site_media.h"
#include "lib/web_address.h"

#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>

namespace tolvane {

using platform::Rect;
using platform::View;
using platform::Window;

namespace {

// A view operation's outcome as a command's result.
Result answer(const Status& status) {
  if (!status.ok()) return Result::fail(status.error());
  return nlohmann::ordered_json();
}

// Runs the steps in order; the first that fails ends the run, the ones before stay done.
template <typename... Steps>
Status in_order(Steps&&... steps) {
  Status status;
  ((status = status.ok() ? steps() : status), ...);
  return status;
}

// The last segment of an address's path as the URL standard sees it: hierarchical
// addresses always have one (empty after a final "/"), opaque ones (data:, mailto:) none.
std::optional<std::string> last_path_segment(const std::string& uri) {
  GUri* parsed = g_uri_parse(uri.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE), nullptr);
  if (!parsed) return std::nullopt;
  const bool hierarchical = g_uri_get_host(parsed) != nullptr;
  std::string path = g_uri_get_path(parsed);
  g_uri_unref(parsed);
  if (hierarchical && path.empty() && is_web_scheme(uri)) path = "/";
  if (path.empty() || path.front() != '/') return std::nullopt;
  return path.substr(path.rfind('/') + 1);
}

// The failures a person can do something about, in their words; `domain` is the error's quark.
struct FailureWords {
  GQuark (*domain)();
  int code;
  std::string_view words;
};
constexpr std::array<FailureWords, 9> kFailureWords{{
    {g_resolver_error_quark, G_RESOLVER_ERROR_NOT_FOUND, "there's no site at that address"},
    {g_resolver_error_quark, G_RESOLVER_ERROR_TEMPORARY_FAILURE, "the network can't be reached"},
    {g_io_error_quark, G_IO_ERROR_NETWORK_UNREACHABLE, "the network can't be reached"},
    {g_io_error_quark, G_IO_ERROR_HOST_UNREACHABLE, "the site can't be reached from this network"},
    {g_io_error_quark, G_IO_ERROR_CONNECTION_REFUSED, "the site refused the connection"},
    {g_io_error_quark, G_IO_ERROR_TIMED_OUT, "the site took too long to answer"},
    {g_io_error_quark, G_IO_ERROR_CONNECTION_CLOSED, "the site closed the connection"},
    {g_io_error_quark, G_IO_ERROR_BROKEN_PIPE, "the site closed the connection"},
    {g_io_error_quark, G_IO_ERROR_PROXY_FAILED, "the proxy couldn't reach it"},
}};

}  // namespace

Rect clamp(Rect rect) {
  return {std::max(rect.x, 0.0), std::max(rect.y, 0.0), std::max(rect.w, 1.0), std::max(rect.h, 1.0)};
}

bool site_may_navigate(const std::string& uri) {
  static constexpr std::array<std::string_view, 4> kAllowed{"http", "https", "about", "blob"};
  return std::find(kAllowed.begin(), kAllowed.end(), scheme_of(uri)) != kAllowed.end();
}

bool site_frame_may_navigate(const std::string& uri) { return site_may_navigate(uri) || scheme_of(uri) == "data"; }

std::string download_name(const platform::DownloadOutcome& download) {
  const std::string saved = std::filesystem::path(download.destination).filename().string();
  if (!saved.empty()) return saved;
  return last_path_segment(download.uri).value_or("a file");
}

std::string failure_words(const platform::LoadFailure& failure, bool network_available) {
  const auto is = [&](GQuark (*domain)()) { return failure.domain == g_quark_to_string(domain()); };
  // Offline, a name is not found either: the missing network is the reason to give.
  const bool no_route = failure.code == G_IO_ERROR_NETWORK_UNREACHABLE || failure.code == G_IO_ERROR_HOST_UNREACHABLE;
  const bool unreachable = is(g_resolver_error_quark) || (is(g_io_error_quark) && no_route);
  if (unreachable && !network_available) return "the network can't be reached";
  for (const auto& known : kFailureWords)
    if (is(known.domain) && failure.code == known.code) return std::string(known.words);
  if (is(g_tls_error_quark)) return "its secure connection couldn't be trusted";
  std::string said = failure.message;
  while (!said.empty() && (said.back() == '.' || said.back() == ' ')) said.pop_back();
  return said.empty() ? "it didn't load" : said;
}

platform::ViewHandlers site_handlers(Window& window) {
  platform::ViewHandlers handlers;
  // The site's own frames may hold data: documents; the site itself may not become one.
  handlers.allow_navigation = site_frame_may_navigate;
  handlers.allow_page = site_may_navigate;
  // A site's new window opens in the site view itself.
  handlers.new_window = [&window](const std::string& uri) {
    if (!is_web_scheme(uri)) return;
    if (View* site = window.find(kSiteLabel)) (void)site->navigate(uri);
  };
  handlers.load = [&window](const std::string& uri, platform::Load load) {
    if (load == platform::Load::finished) send_page_event(window, {{"url", uri}});
  };
  // The engine shows its own error page; the page hears why, to say it in words.
  handlers.failed = [&window](const std::string& uri, const platform::LoadFailure& failure) {
    const bool network = g_network_monitor_get_network_available(g_network_monitor_get_default());
    send_page_event(window, {{"failed", uri}, {"why", failure_words(failure, network)}});
  };
  handlers.title = [&window](const std::string& title) { send_page_event(window, {{"title", title}}); };
  handlers.downloaded = [&window](const platform::DownloadOutcome& download) {
    nlohmann::json event{{"downloaded", download_name(download)}, {"ok", download.ok}};
    if (!download.error.empty()) event["error"] = download.error;
    send_page_event(window, event);
  };
  return handlers;
}

Result show_site(Window& window, std::string_view url, Rect rect) {
  auto checked = check_web_address(url);
  if (!checked.ok()) return Result::fail(checked.error());
  const std::string address = checked.value().text;
  rect = clamp(rect);
  if (View* site = window.find(kSiteLabel)) {  // placed first, so the new page lays out at its own size
    return answer(in_order([&] { return site->place(rect); }, [&] { return site->navigate(address); },
                           [&] { return site->show(); }));
  }
  platform::ViewSpec spec;
  spec.label = kSiteLabel;
  spec.url = address;
  spec.user_agent = kSiteUserAgent;
  spec.rect = rect;
  spec.handlers = site_handlers(window);
  spec.autoplay = true;  // the user asked for what it shows, a video's sound included
  return answer(window.add_view(std::move(spec)));
}

Result place_site(Window& window, Rect rect) {
  View* site = window.find(kSiteLabel);
  return answer(site ? site->place(clamp(rect)) : Status());
}

Result hide_site(Window& window) {
  View* site = window.find(kSiteLabel);
  return answer(site ? site->hide() : Status());
}

Result unhide_site(Window& window) {
  View* site = window.find(kSiteLabel);
  return answer(site ? site->show() : Status());
}

Result close_site(Window& window) {
  return answer(window.find(kSiteLabel) ? window.close_view(kSiteLabel) : Status());
}

Result site_media(Window& window, std::string_view action, double value) {
  const auto script = site_media_script(action, value);
  if (!script) return Result::fail(kNotAMediaAction);
  if (View* site = window.find(kSiteLabel)) site->evaluate(*script);
  return nlohmann::ordered_json();
}

}  // namespace tolvane
