// The fixed scripts `site_media` runs in the site view: media actions on every video
// and audio element of the site's page, and smooth scrolling by fractions of its height.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

extern const char* const kNotAMediaAction;

// The script for `action`; nothing when the action is not one of the eleven.
// `value` is only read by "volume", on a scale of 0 to 100.
std::optional<std::string> site_media_script(std::string_view action, double value);

// The shortest decimal text that reads back as `value`, never in exponent form.
std::string shortest_decimal(double value);

}  // namespace tolvane
