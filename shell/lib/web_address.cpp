/*
 * Checks, compares and resolves web addresses on top of GLib's URI parser. check_web_address is
 * the strict entry, giving either an address or a sentence for the user, while the other functions
 * answer narrower questions about a URI and report failure as false, "" or nullopt. They share one
 * set of parser flags, so ports and encoding are treated alike throughout.
 */
#include "lib/web_address.h"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace tolvane {

const char* const kNotAnAddress = "That isn't a web address.";
const char* const kOnlyWebAddresses = "Only web addresses (http or https) open here.";

namespace {

struct UriFree {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriFree>;

// Components stay as written (no decoding); the scheme's default port is filled in.
constexpr auto kFlags = GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE);

// Null when the text does not parse; GLib's reason is dropped, so callers have to test the pointer
// before use.
UriPtr parse(const std::string& text) { return UriPtr(g_uri_parse(text.c_str(), kFlags, nullptr)); }

std::string to_string(GUri* uri) {
  char* text = g_uri_to_string(uri);
  std::string result(text);
  g_free(text);
  return result;
}

std::string ascii_lower(std::string text) {
  // g_ascii_tolower ignores the locale, so schemes and hosts compare the same on every system.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return g_ascii_tolower(c); });
  return text;
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// A web address names a host, and a host has no spaces or control characters in it
// (GLib's parser is lenient there, browsers are not).
bool plausible_host(const char* host) {
  if (!host || !*host) return false;
  return std::none_of(host, host + std::char_traits<char>::length(host),
                      [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

}  // namespace

Outcome<WebAddress> check_web_address(std::string_view text) {
  const std::string trimmed(trim(text));
  // This also refuses a NUL inside the text, at which parse(), working from c_str(), would stop
  // and judge only the part before it.
  if (!g_utf8_validate(trimmed.data(), static_cast<gssize>(trimmed.size()), nullptr)) return Failure{kNotAnAddress};
  const UriPtr uri = parse(trimmed);
  // An address without a scheme, such as a bare host name, does not parse as absolute and ends
  // here, while "mailto:" gets as far as the scheme test and its own sentence.
  if (!uri) return Failure{kNotAnAddress};
  const std::string scheme = ascii_lower(g_uri_get_scheme(uri.get()));
  if (scheme != "http" && scheme != "https") return Failure{kOnlyWebAddresses};
  if (!plausible_host(g_uri_get_host(uri.get()))) return Failure{kNotAnAddress};
  // Written back from the parsed form, so the result is what was checked, without the surrounding
  // white space.
  return WebAddress{to_string(uri.get())};
}

std::string scheme_of(const std::string& uri) {
  char* scheme = g_uri_parse_scheme(uri.c_str());
  // GLib gives null when there is no scheme, which becomes ""; g_free accepts null.
  std::string result = scheme ? ascii_lower(scheme) : "";
  g_free(scheme);
  return result;
}

bool is_web_scheme(const std::string& uri) {
  const std::string scheme = scheme_of(uri);
  return scheme == "http" || scheme == "https";
}

bool same_origin(const std::string& a, const std::string& b) {
  const UriPtr x = parse(a), y = parse(b);
  if (!x || !y) return false;
  const char* hx = g_uri_get_host(x.get());
  const char* hy = g_uri_get_host(y.get());
  // Two addresses that both lack a host count as having equal hosts; one with and one without do
  // not.
  const bool hosts_equal = (!hx && !hy) || (hx && hy && ascii_lower(hx) == ascii_lower(hy));
  return ascii_lower(g_uri_get_scheme(x.get())) == ascii_lower(g_uri_get_scheme(y.get())) && hosts_equal &&
         g_uri_get_port(x.get()) == g_uri_get_port(y.get());
}

std::optional<std::string> origin_of(const std::string& uri) {
  const UriPtr parsed = parse(uri);
  if (!parsed || !g_uri_get_host(parsed.get())) return std::nullopt;
  // The port is always written, so an http address that names none ends in ":80". page_may_call
  // compares this text exactly, and its `origin` has to be in the same form.
  return ascii_lower(g_uri_get_scheme(parsed.get())) + "://" + ascii_lower(g_uri_get_host(parsed.get())) + ":" +
         std::to_string(g_uri_get_port(parsed.get()));
}

std::optional<std::string> resolve(const std::string& base, const std::string& reference) {
  // A reference with its own scheme stands alone; otherwise `base` fills in what is missing. Null
  // means that one of them could not be parsed.
  char* resolved = g_uri_resolve_relative(base.c_str(), reference.c_str(), kFlags, nullptr);
  if (!resolved) return std::nullopt;
  std::string result(resolved);
  g_free(resolved);
  return result;
}

}  // namespace tolvane
