// The page's way to the commands: `shellBridge.invoke(command, args)`, a user script
// placed in the top frame of the main view, talking to one script message handler.
//
// WebKit exposes a message handler to every frame of a view, cross-origin iframes
// included, and does not say which frame posted. So the script carries a secret made
// for this launch, held only in its closure, and installs the bridge only in the top
// frame at the page's own origin (the port this run's server bound); a message without
// the secret, or from a page at any other origin, is refused.
#pragma once

#include "lib/result.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <string_view>

namespace tolvane {

inline constexpr std::string_view kBridgeHandler = "tolvaneShell";
// 32 random hexadecimal digits from the kernel.
std::string new_bridge_secret();

// The user script that defines `window.shellBridge` in a top frame at `origin`
// ("http://127.0.0.1:<port>").
std::string bridge_script(std::string_view secret, std::string_view origin);

// Whether a page at `uri` may reach the commands at all: exactly `origin`.
bool page_may_call(const std::string& uri, std::string_view origin);

struct BridgeCall {
  std::string command;
  nlohmann::json args;
};

// The answer to a call from anyone but Tolvane's own page.
extern const char* const kCallerRefused;

// A message that is not JSON at all: not a refusal of its caller, just unread.
extern const char* const kUnreadable;

// A posted message read: the call, or the sentence answered in its place: the refusal
// when it is not from the bridge (wrong secret, not the bridge's shape), kUnreadable when
// it cannot be read. Half of a surrogate pair in its text is read as U+FFFD.
Outcome<BridgeCall> read_bridge_message(std::string_view message, std::string_view secret);

// The text handed back to the bridge's promise: {"value": …} or {"error": "…"}.
std::string bridge_answer(const Result& result);

}  // namespace tolvane
