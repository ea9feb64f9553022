// The views' labels, and the events the program sends the page in the main view: a site
// loaded or failed, a title, a download, what the ears heard, a notice.
#pragma once

#include "platform/view.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace tolvane {

inline constexpr std::string_view kMainLabel = "main";
inline constexpr std::string_view kSiteLabel = "site";

// "window.tolvaneApp && window.tolvaneApp(<event as compact JSON, keys ascending>)"
std::string page_event_script(const nlohmann::json& event);

// Evaluates the event in the main view; dropped when there is none. Main thread only.
void send_page_event(platform::Window& window, const nlohmann::json& event);

}  // namespace tolvane
