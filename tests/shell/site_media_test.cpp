// The fixed scripts `site_media` evaluates in the site view.
#include "site_media.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tolvane {
namespace {

// Pins the exact script text that an action name and a number produce, so a changed fraction or
// space fails here. media() wraps one statement in the loop that play, pause, mute, unmute and
// volume share; its try sits inside the loop, so an element that throws doesn't stop the ones
// after it. The volume cases go through shortest_decimal's kind of text, which is then checked on
// its own.
std::string media(const std::string& statement) {
  return "document.querySelectorAll('video, audio').forEach(function (m) { try { " + statement +
         "; } catch (e) {} });";
}

TEST(SiteMedia, EachActionHasItsExactScript) {
  const std::pair<const char*, std::string> cases[] = {
      {"play", media("m.play()")},
      {"pause", media("m.pause()")},
      {"mute", media("m.muted = true")},
      {"unmute", media("m.muted = false")},
      {"scroll_up", "window.scrollBy({ top: -0.15 * innerHeight, behavior: 'smooth' });"},
      {"scroll_down", "window.scrollBy({ top: 0.15 * innerHeight, behavior: 'smooth' });"},
      {"scroll_page_up", "window.scrollBy({ top: -0.85 * innerHeight, behavior: 'smooth' });"},
      {"scroll_page_down", "window.scrollBy({ top: 0.85 * innerHeight, behavior: 'smooth' });"},
      {"scroll_top", "window.scrollTo({ top: 0, behavior: 'smooth' });"},
      {"scroll_bottom", "window.scrollTo({ top: document.documentElement.scrollHeight, behavior: 'smooth' });"},
  };
  // These ten scripts must come out the same whatever number is passed.
  for (const auto& [action, script] : cases) EXPECT_EQ(site_media_script(action, 100), script) << action;
}

TEST(SiteMedia, VolumeIsClampedScaledAndWrittenShortest) {
  // The number is a percentage held to 0 through 100: 35 becomes 0.35, 250 becomes 1, and minus
  // zero loses its sign.
  const std::pair<double, const char*> cases[] = {
      {250, "1"}, {100, "1"}, {50, "0.5"}, {35, "0.35"}, {0, "0"}, {-3, "0"}, {-0.0, "0"},
      {0.5, "0.005"}, {0.0009765625, "0.000009765625"}, {1e300, "1"}, {-1e300, "0"},
  };
  for (const auto& [value, written] : cases) {
    EXPECT_EQ(site_media_script("volume", value), media(std::string("m.volume = ") + written)) << value;
  }
}

TEST(SiteMedia, ShortestDecimalReadsBackExactlyWithoutExponent) {
  // 0.2 + 0.1 isn't the double nearest 0.3, so it needs all 17 digits to read back.
  for (const double v : {0.1, 0.2 + 0.1, 1e-7, 0.123456789012345678, 5e-324, 1.0 / 3}) {
    const std::string text = shortest_decimal(v);
    EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;  // strtod: subnormals too
  }
  EXPECT_EQ(shortest_decimal(0.30000000000000004), "0.30000000000000004");
}

TEST(SiteMedia, OnlyTheElevenActionsExist) {
  // Names match whole and by case, without trimming.
  for (const char* action : {"stop", "Play", "", "PLAY", "play ", "volume_up", "scroll", "scrollTop"})
    EXPECT_FALSE(site_media_script(action, 100)) << action;
}

}  // namespace
}  // namespace tolvane
