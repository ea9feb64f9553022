/*
 * Turns an action name into JavaScript text and runs none of it. "volume" is built from its
 * number, while the other names are looked up in a table whose entries produce their script on
 * demand. An unknown name yields nothing, which lets the caller report it.
 */
#include "site_media.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace tolvane {

const char* const kNotAMediaAction = "That isn't something a video, music or a page does.";

namespace {

// Each statement runs on every media element; one that throws (a refused play) is skipped.
std::string on_each_media(std::string_view statement) {
  return "document.querySelectorAll('video, audio').forEach(function (m) { try { " + std::string(statement) +
         "; } catch (e) {} });";
}

// The factor stays text: the site's page multiplies by its own innerHeight.
std::string scroll_by(std::string_view factor) {
  return "window.scrollBy({ top: " + std::string(factor) + ", behavior: 'smooth' });";
}

// A plain function pointer suffices because the table's lambdas capture nothing; it also lets the
// table be constexpr.
struct Action {
  std::string_view name;
  std::string (*script)();
};

constexpr std::array<Action, 10> kFixed{{
    {"play", [] { return on_each_media("m.play()"); }},
    {"pause", [] { return on_each_media("m.pause()"); }},
    {"mute", [] { return on_each_media("m.muted = true"); }},
    {"unmute", [] { return on_each_media("m.muted = false"); }},
    {"scroll_up", [] { return scroll_by("-0.15 * innerHeight"); }},
    {"scroll_down", [] { return scroll_by("0.15 * innerHeight"); }},
    {"scroll_page_up", [] { return scroll_by("-0.85 * innerHeight"); }},
    {"scroll_page_down", [] { return scroll_by("0.85 * innerHeight"); }},
    {"scroll_top", [] { return std::string("window.scrollTo({ top: 0, behavior: 'smooth' });"); }},
    {"scroll_bottom",
     [] {
       return std::string(
           "window.scrollTo({ top: document.documentElement.scrollHeight, behavior: 'smooth' });");
     }},
}};

}  // namespace

std::string shortest_decimal(double value) {
  std::array<char, 400> text{};  // enough for any double in fixed notation
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value + 0.0,  // + 0.0: no "-0"
                                 std::chars_format::fixed);
  // to_chars writes no terminating zero, so the text's end comes from end.ptr. It also ignores the
  // locale, so the decimal point stays a "." that JavaScript can read.
  return std::string(text.data(), end.ptr);
}

std::optional<std::string> site_media_script(std::string_view action, double value) {
  if (action == "volume") {
    // Media elements throw on a volume outside 0 to 1, and the script's catch would hide that, so
    // the value is clamped first: 150 gives "1", 35 gives "0.35". The argument order matters for
    // NaN: max(0.0, NaN) returns its first argument, so NaN becomes 0.
    const double level = std::min(100.0, std::max(0.0, value)) / 100.0;
    return on_each_media("m.volume = " + shortest_decimal(level));
  }
  const auto found = std::find_if(kFixed.begin(), kFixed.end(), [&](const Action& a) { return a.name == action; });
  if (found == kFixed.end()) return std::nullopt;
  return found->script();
}

}  // namespace tolvane
