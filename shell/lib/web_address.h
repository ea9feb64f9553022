// Reading web addresses with GLib's URI parser: the check every address the page or the
// environment hands in must pass, the origin test, and the small facts the handlers ask.
#pragma once

#include "lib/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

extern const char* const kNotAnAddress;
extern const char* const kOnlyWebAddresses;

// The address, normalised, when `text` (trimmed) is an absolute http or https address;
// else the sentence saying what is wrong with it.
struct WebAddress {
  std::string text;
};
Outcome<WebAddress> check_web_address(std::string_view text);

// The scheme in lower case, or "" when `uri` has none.
std::string scheme_of(const std::string& uri);
bool is_web_scheme(const std::string& uri);  // exactly http or https

// Same scheme, host (case aside) and port, a missing port being the scheme's default.
bool same_origin(const std::string& a, const std::string& b);

// "scheme://host:port" with the port always written; nothing when `uri` has no host.
std::optional<std::string> origin_of(const std::string& uri);

// `reference` resolved against `base`; nothing when either cannot be read.
std::optional<std::string> resolve(const std::string& base, const std::string& reference);

}  // namespace tolvane
