#include "page_events.h"

namespace tolvane {

using nlohmann::json;

std::string page_event_script(const json& event) {
  // nlohmann's json keeps keys sorted; file names may not be UTF-8, so never throw on them.
  const std::string text = event.dump(-1, ' ', false, json::error_handler_t::replace);
  return "window.tolvaneApp && window.tolvaneApp(" + text + ")";
}

void send_page_event(platform::Window& window, const json& event) {
  if (platform::View* main = window.find(kMainLabel)) main->evaluate(page_event_script(event));
}

}  // namespace tolvane
