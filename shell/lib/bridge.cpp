#include "lib/bridge.h"

#include "lib/web_address.h"

#include <sys/random.h>

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace tolvane {

using nlohmann::json;

const char* const kCallerRefused = "Only Tolvane's own page can ask for that.";
const char* const kUnreadable = "Tolvane couldn't read that request from its page.";

namespace {

// The page's script, run at document start before any of the page's own. It keeps the
// handler, since the page later replaces `window.webkit` with its own channel. Answers
// come back as JSON text, so a reply is never a half-cloned object and an error is the
// plain sentence, not an Error wrapped around it.
constexpr std::string_view kScript = R"js((function () {
  'use strict';
  if (window.top !== window || location.origin !== @ORIGIN@) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers.@HANDLER@;
  if (!handler) return;
  var post = handler.postMessage.bind(handler);
  var secret = '@SECRET@';
  function invoke(command, args) {
    return new Promise(function (resolve) {
      var message = JSON.stringify({ secret: secret, command: String(command), args: args === undefined ? {} : args });
      resolve(post(message));
    }).then(function (text) {
      var answer = JSON.parse(text);
      if (Object.prototype.hasOwnProperty.call(answer, 'error')) throw answer.error;
      return answer.value;
    }, function (e) {
      throw e && typeof e.message === 'string' ? e.message : String(e);
    });
  }
  Object.defineProperty(window, 'shellBridge', { value: Object.freeze({ invoke: invoke }) });
})();
)js";

void replace(std::string& text, std::string_view marker, std::string_view with) {
  text.replace(text.find(marker), marker.size(), with);
}

// Equal texts, taking as long whatever the first difference.
bool same_secret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

bool is_hex(char c) { return g_ascii_isxdigit(c); }

// The code unit of the escape "\uXXXX" at `at`, or -1 when there is none.
long escaped_unit(std::string_view text, size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  if (!std::all_of(text.begin() + at + 2, text.begin() + at + 6, is_hex)) return -1;
  return std::strtol(std::string(text.substr(at + 2, 4)).c_str(), nullptr, 16);
}

bool is_high(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// JavaScript strings may hold half of a surrogate pair, which JSON.stringify writes as a
// lone "\ud83d" escape, and which the JSON parser refuses. Each lone one
// becomes U+FFFD, so the message is read with only that character lost.
std::string with_whole_surrogates(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    if (text[at] != '\\' || at + 1 >= text.size()) {
      out += text[at++];
      continue;
    }
    const long unit = escaped_unit(text, at);
    const bool paired = is_high(unit) && is_low(escaped_unit(text, at + 6));
    if (paired) {
      out.append(text.substr(at, 12));
      at += 12;
    } else if (is_high(unit) || is_low(unit)) {
      out += "\\ufffd";
      at += 6;
    } else {
      out.append(text.substr(at, 2));  // any other escape, "\\" among them, passes whole
      at += 2;
    }
  }
  return out;
}

}  // namespace

std::string new_bridge_secret() {
  std::array<std::uint8_t, 16> bytes{};
  size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n > 0) filled += static_cast<size_t>(n);
  }
  std::string hex;
  for (const auto byte : bytes) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", byte);
    hex += digits;
  }
  return hex;
}

std::string bridge_script(std::string_view secret, std::string_view origin) {
  std::string script(kScript);
  replace(script, "@ORIGIN@", json(std::string(origin)).dump());
  replace(script, "@HANDLER@", kBridgeHandler);
  replace(script, "@SECRET@", secret);
  return script;
}

bool page_may_call(const std::string& uri, std::string_view origin) {
  const auto of_uri = origin_of(uri);
  return of_uri && scheme_of(uri) == "http" && *of_uri == origin;
}

// Whether the message opens as the page's own bridge writes it, with the secret first: text that is no JSON
// is then the page's own, unreadable; from anyone else it is refused like any stranger's call.
bool opens_with_secret(std::string_view message, std::string_view secret) {
  const std::string opening = "{\"secret\":\"" + std::string(secret) + "\"";
  return message.size() >= opening.size() && same_secret(message.substr(0, opening.size()), opening);
}

Outcome<BridgeCall> read_bridge_message(std::string_view message, std::string_view secret) {
  const json parsed = json::parse(with_whole_surrogates(message), nullptr, false);
  if (parsed.is_discarded()) return Failure{opens_with_secret(message, secret) ? kUnreadable : kCallerRefused};
  const bool shaped = parsed.is_object() && parsed.contains("secret") && parsed["secret"].is_string() &&
                      parsed.contains("command") && parsed["command"].is_string();
  if (!shaped || !same_secret(parsed["secret"].get_ref<const std::string&>(), secret)) return Failure{kCallerRefused};
  return BridgeCall{parsed["command"].get<std::string>(), parsed.value("args", json())};
}

std::string bridge_answer(const Result& result) {
  const nlohmann::ordered_json answer = result.ok() ? nlohmann::ordered_json{{"value", result.value()}}
                                                    : nlohmann::ordered_json{{"error", result.error()}};
  return answer.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace tolvane
