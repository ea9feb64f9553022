// Text from the file system and the page, made safe for JSON and compared the way
// people read it: Unicode lower case, Unicode white space.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// The bytes as UTF-8, each invalid sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view bytes);

// Unicode lower case of the (made valid) text. Plain ASCII takes a fast path.
std::string lower(std::string_view text);

// Same as lower(), into a buffer the caller reuses (no allocation for ASCII names).
void lower_into(std::string_view text, std::string& out);

// The text split on Unicode white space, empty pieces dropped, each piece lower-cased.
std::vector<std::string> lower_words(std::string_view text);

// The text without leading and trailing Unicode white space.
std::string trim(std::string_view text);

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace tolvane
