// The one site view: a web view of its own laid over the window where the page leaves
// a hole, reused from site to site so sign-ins stay, and reporting its loads, title and
// downloads back to the page. The program keeps no record of it: every command looks
// it up by its label.
#pragma once

#include "page_events.h"
#include "platform/view.h"
#include "lib/result.h"

#include <string>
#include <string_view>

namespace tolvane {

inline constexpr std::string_view kSiteUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/26.0 Safari/605.1.15";

// x and y below 0 become 0, w and h below 1 become 1; there is no upper bound.
platform::Rect clamp(platform::Rect rect);

// The site view shows pages at http, https, about and blob addresses only.
bool site_may_navigate(const std::string& uri);

// A frame of the site may also hold a data: document; file:, mailto:, tel: and other
// schemes go nowhere in the site view.
bool site_frame_may_navigate(const std::string& uri);

// What a finished download is called for the page: the saved file's name, else the last
// segment of the address's path, else "a file".
std::string download_name(const platform::DownloadOutcome& download);

// Why a load failed, in plain words for the page ("the network can't be reached"); the
// engine's own sentence where no plainer one fits. Without a network, a name that was not
// found is said to be the network's fault.
std::string failure_words(const platform::LoadFailure& failure, bool network_available);

platform::ViewHandlers site_handlers(platform::Window& window);

Result show_site(platform::Window& window, std::string_view url, platform::Rect rect);
Result place_site(platform::Window& window, platform::Rect rect);
Result hide_site(platform::Window& window);
Result unhide_site(platform::Window& window);
Result close_site(platform::Window& window);

// Runs the `site_media` script for `action` in the site view, when there is one.
Result site_media(platform::Window& window, std::string_view action, double value);

}  // namespace tolvane
