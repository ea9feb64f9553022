// The site view's commands against a window without a display, the address check, the
// rectangle clamp, its handlers, how downloads are named and how failed loads are said.
#include "fake_window.h"
#include "site_view.h"
#include "lib/web_address.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace tolvane {
namespace {

using platform::Rect;
using testing::FakeWindow;

// Each case gives either an address or a sentence, and a null address picks the branch that
// expects a refusal. Text that doesn't parse and a well-formed address of another scheme get
// different sentences, so the order of the checks shows in the answer.
TEST(WebAddress, CheckGivesTheNormalisedAddressOrTheSentence) {
  struct Case {
    const char* text;
    const char* address;  // nullptr: refused with `sentence`
    const char* sentence;
  };
  const Case cases[] = {
      {"  https://example.com/a?b=1#c \n", "https://example.com/a?b=1#c", nullptr},
      {"HTTP://Example.com:80", "http://Example.com/", nullptr},
      {"https://example.com:8443/x", "https://example.com:8443/x", nullptr},
      {"example.com", nullptr, "That isn't a web address."},
      {"", nullptr, "That isn't a web address."},
      {"   ", nullptr, "That isn't a web address."},
      {"https://", nullptr, "That isn't a web address."},
      {"https://exa mple.com/", nullptr, "That isn't a web address."},
      {"https://a/%zz", nullptr, "That isn't a web address."},
      {"https://a\xff.com/", nullptr, "That isn't a web address."},
      {"file:///etc/passwd", nullptr, "Only web addresses (http or https) open here."},
      {"ftp://example.com/x", nullptr, "Only web addresses (http or https) open here."},
      {"javascript:alert(1)", nullptr, "Only web addresses (http or https) open here."},
      {"mailto:a@b.c", nullptr, "Only web addresses (http or https) open here."},
  };
  for (const auto& c : cases) {
    const auto checked = check_web_address(c.text);
    if (c.address) {
      ASSERT_TRUE(checked.ok()) << c.text;
      EXPECT_EQ(checked.value().text, c.address);
    } else {
      ASSERT_FALSE(checked.ok()) << c.text;
      EXPECT_EQ(checked.error(), c.sentence) << c.text;
    }
  }
}

TEST(WebAddress, SameOriginCountsDefaultPortsAndIgnoresHostCase) {
  EXPECT_TRUE(same_origin("http://127.0.0.1:42851/index.html", "http://127.0.0.1:42851/demo/x?y"));
  EXPECT_TRUE(same_origin("https://Example.com/", "https://example.com:443/a"));
  EXPECT_TRUE(same_origin("http://a.example/", "http://a.example:80"));
  EXPECT_FALSE(same_origin("http://127.0.0.1:42851/", "http://127.0.0.1:42852/"));
  EXPECT_FALSE(same_origin("http://a.example/", "https://a.example/"));
  EXPECT_FALSE(same_origin("http://localhost:42851/", "http://127.0.0.1:42851/"));
  EXPECT_FALSE(same_origin("http://a.example/", "not an address"));
}

// A position is raised to at least 0 and a size to at least 1, each number on its own: x going
// from -10 to 0 takes nothing off the width. There is no upper limit, so a rectangle far outside
// the window passes unchanged.
TEST(SiteView, RectangleIsClampedBelowOnly) {
  EXPECT_EQ(clamp({-10, -0.5, 0, -5}), (Rect{0, 0, 1, 1}));
  EXPECT_EQ(clamp({10.5, 20, 0.5, 300}), (Rect{10.5, 20, 1, 300}));
  EXPECT_EQ(clamp({1e9, 1e9, 1e9, 1e9}), (Rect{1e9, 1e9, 1e9, 1e9}));
}

// Two handlers share the decision. allow_navigation also lets data: addresses through, for frames,
// while allow_page refuses them, so a page is held to the narrower list. Schemes match in any
// case, and an empty address is refused by both.
TEST(SiteView, ShowsWebAboutAndBlobPagesOnlyAndItsFramesAlsoData) {
  struct Case {
    const char* uri;
    bool page, frame;
  };
  const Case cases[] = {
      {"http://a.example/", true, true},        {"HTTPS://a.example/", true, true},
      {"about:blank", true, true},              {"about:srcdoc", true, true},
      {"blob:https://a.example/1", true, true}, {"data:text/html,hi", false, true},
      {"file:///etc/passwd", false, false},     {"mailto:a@b.c", false, false},
      {"tel:123", false, false},                {"zoommtg://x", false, false},
      {"", false, false},
  };
  FakeWindow window;
  const platform::ViewHandlers handlers = site_handlers(window);
  for (const Case& c : cases) {
    EXPECT_EQ(handlers.allow_page(c.uri), c.page) << c.uri;
    EXPECT_EQ(handlers.allow_navigation(c.uri), c.frame) << c.uri;
  }
}

// The name is the last part of the saved path. If that is empty or ends in a slash, it is the last
// part of the address's path without the query, so "files/report.pdf?x=1" gives "report.pdf". A
// web address without such a part gives an empty name; data:, blob: and empty addresses give "a
// file".
TEST(SiteView, DownloadsAreNamedBySavedFileThenAddress) {
  struct Case {
    const char* destination;
    const char* uri;
    const char* name;
  };
  const Case cases[] = {
      {"/home/ada/Downloads/report (1).pdf", "https://a.example/get?id=3", "report (1).pdf"},
      {"", "https://a.example/files/report.pdf?x=1", "report.pdf"},
      {"", "https://a.example/files/", ""},
      {"", "https://a.example", ""},
      {"/home/ada/Downloads/", "https://a.example/x.zip", "x.zip"},
      {"", "data:text/plain,hello", "a file"},
      {"", "blob:https://a.example/5d1c", "a file"},
      {"", "", "a file"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(download_name({c.destination, c.uri, true}), c.name) << c.destination << " " << c.uri;
  }
}

TEST(SiteView, FirstShowCreatesTheViewWithItsSettingsThenReusesIt) {
  FakeWindow window;
  // Spaces around the address and an out-of-range rectangle are put right before the view is made:
  // {-10, 5, 0, -5} becomes {0, 5, 1, 1}.
  ASSERT_TRUE(show_site(window, " https://example.com ", {-10, 5, 0, -5}).ok());
  auto* site = window.view("site");
  // The later checks go through this pointer, so a null must end the test here.
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(site->spec.url, "https://example.com/");
  EXPECT_EQ(site->spec.rect, (Rect{0, 5, 1, 1}));
  EXPECT_EQ(site->spec.user_agent, kSiteUserAgent);
  EXPECT_FALSE(site->spec.commands) << "a site must never reach the commands";
  EXPECT_TRUE(site->spec.autoplay) << "what the user asked for may play with sound";

  ASSERT_TRUE(hide_site(window).ok());
  // The pointer taken above stays good across this call because the hidden view is reused, as the
  // count of one created view confirms.
  ASSERT_TRUE(show_site(window, "https://example.com/b", {10, 20, 300, 200}).ok());
  EXPECT_EQ(window.created, 1);
  // Placed before it loads, so the new page lays out at its own size.
  EXPECT_EQ(site->ops, (std::vector<std::string>{"hide", "place", "navigate https://example.com/b", "show"}));
  EXPECT_EQ(site->rect, (Rect{10, 20, 300, 200}));
}

// The address is checked before anything is touched. The second refusal comes with a different
// rectangle, and the empty list of operations shows that the view wasn't even moved.
TEST(SiteView, BadAddressesChangeNothing) {
  FakeWindow window;
  EXPECT_EQ(show_site(window, "example.com", {0, 0, 9, 9}).error(), "That isn't a web address.");
  ASSERT_TRUE(show_site(window, "https://example.com", {0, 0, 9, 9}).ok());
  EXPECT_EQ(show_site(window, "file:///etc", {5, 5, 9, 9}).error(), "Only web addresses (http or https) open here.");
  EXPECT_TRUE(window.view("site")->ops.empty());
}

TEST(SiteView, AFailingStepEndsShowWithTheShellsTextKeepingEarlierSteps) {
  FakeWindow window;
  ASSERT_TRUE(show_site(window, "https://example.com", {0, 0, 9, 9}).ok());
  auto* site = window.view("site");
  // Makes the fake view's navigate step fail with this text. Show places, navigates, then shows,
  // so only "place" is recorded: the steps after the failure don't run, and the move already made
  // isn't undone.
  site->failing["navigate"] = "The view could not load.";
  const Result result = show_site(window, "https://example.com/2", {1, 1, 9, 9});
  EXPECT_EQ(result.error(), "The view could not load.");
  EXPECT_EQ(site->ops, (std::vector<std::string>{"place"}));

  window.add_fails = "No window to add to.";
  // Closing first forces the next show to create a view, which is the step that add_fails breaks.
  // The site pointer must not be used from here on.
  ASSERT_TRUE(close_site(window).ok());
  EXPECT_EQ(show_site(window, "https://example.com", {0, 0, 9, 9}).error(), "No window to add to.");
}

// A command that arrives before the first show, or after a close, is no error, and none of them
// creates a view.
TEST(SiteView, CommandsWithoutASiteViewSucceedAndDoNothing) {
  FakeWindow window;
  EXPECT_TRUE(place_site(window, {1, 2, 3, 4}).ok());
  EXPECT_TRUE(hide_site(window).ok());
  EXPECT_TRUE(unhide_site(window).ok());
  EXPECT_TRUE(close_site(window).ok());
  EXPECT_TRUE(site_media(window, "play", 100).ok());
  // The word is checked even with no view to act on: "play" succeeds and does nothing, while the
  // unknown "stop" is refused.
  EXPECT_EQ(site_media(window, "stop", 100).error(), "That isn't something a video, music or a page does.");
  EXPECT_EQ(window.created, 0);
}

TEST(SiteView, PlaceHideUnhideCloseActOnTheView) {
  FakeWindow window;
  ASSERT_TRUE(show_site(window, "https://example.com", {0, 0, 9, 9}).ok());
  auto* site = window.view("site");
  // The same clamp applies as in show: x -4 becomes 0 and height 0.2 becomes 1.
  ASSERT_TRUE(place_site(window, {-4, 30, 640, 0.2}).ok());
  EXPECT_EQ(site->rect, (Rect{0, 30, 640, 1}));
  ASSERT_TRUE(hide_site(window).ok());
  ASSERT_TRUE(unhide_site(window).ok());
  // Unhiding only shows the view again. No navigate is recorded, so the page isn't loaded anew.
  EXPECT_EQ(site->ops, (std::vector<std::string>{"place", "hide", "show"}));
  ASSERT_TRUE(close_site(window).ok());
  EXPECT_EQ(window.view("site"), nullptr);
  ASSERT_TRUE(show_site(window, "https://example.com", {0, 0, 9, 9}).ok());
  EXPECT_EQ(window.created, 2) << "a closed view is gone; the next show makes a new one";
}

TEST(SiteView, AFailedLoadIsSaidPlainlyElseInTheEnginesOwnWords) {
  // Builds a maker of failures for one GLib error domain. The inner lambda copies the domain
  // because it outlives the call that made it.
  const auto of = [](GQuark domain) {
    return [domain](int code) { return platform::LoadFailure{g_quark_to_string(domain), code, "Error"}; };
  };
  const auto resolver = of(G_RESOLVER_ERROR), io = of(G_IO_ERROR), tls = of(G_TLS_ERROR);
  // The network flag changes the words for a name not found: online the site doesn't exist,
  // offline the network is at fault. A refused connection is blamed on the site even offline,
  // since something did answer. Failures without words of their own use the engine's text, trimmed
  // of its end ("Load failed. " gives "Load failed"), or a stock phrase when it is empty.
  const struct {
    platform::LoadFailure failure;
    bool network;
    std::string words;
  } cases[] = {
      {resolver(G_RESOLVER_ERROR_TEMPORARY_FAILURE), true, "the network can't be reached"},
      {resolver(G_RESOLVER_ERROR_NOT_FOUND), true, "there's no site at that address"},
      {resolver(G_RESOLVER_ERROR_NOT_FOUND), false, "the network can't be reached"},
      {io(G_IO_ERROR_HOST_UNREACHABLE), false, "the network can't be reached"},
      {io(G_IO_ERROR_CONNECTION_REFUSED), false, "the site refused the connection"},
      {tls(G_TLS_ERROR_BAD_CERTIFICATE), true, "its secure connection couldn't be trusted"},
      // A code of another domain is not taken for the one it equals here.
      {{"WebKitNetworkError", G_IO_ERROR_CONNECTION_REFUSED, "Load failed. "}, true, "Load failed"},
      {{g_quark_to_string(G_IO_ERROR), G_IO_ERROR_FAILED, ""}, true, "it didn't load"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure_words(c.failure, c.network), c.words)
        << c.failure.domain << " " << c.failure.code << (c.network ? " online" : " offline");
  }
}

// Calls the handlers directly, as the engine would, and reads what reached the main view as
// scripts. Without add_main there would be no view to receive them.
TEST(SiteView, HandlersReportToTheMainViewAndKeepNewWindowsInTheSite) {
  FakeWindow window;
  auto& main = window.add_main();
  ASSERT_TRUE(show_site(window, "https://example.com", {0, 0, 9, 9}).ok());
  auto* site = window.view("site");
  const auto& on = site->spec.handlers;

  // A new window opens in the site view itself if its address is a web one; the mailto: address is
  // dropped without a navigation.
  on.new_window("https://other.example/popup");
  on.new_window("mailto:a@b.c");
  EXPECT_EQ(site->ops, (std::vector<std::string>{"navigate https://other.example/popup"}));

  // Only a finished load is reported. The started one leaves no script, so three calls give two
  // url messages.
  on.load("https://example.com/", platform::Load::started);
  on.load("https://example.com/", platform::Load::finished);
  on.load("https://example.com/in", platform::Load::finished);
  on.title("Example \u2014 home");
  on.failed("https://gone.example/", {g_quark_to_string(G_IO_ERROR), G_IO_ERROR_CONNECTION_REFUSED, "Refused"});
  on.downloaded({"", "https://example.com/dir/", false});
  on.downloaded({"", "https://example.com/a.pdf", false, "Tolvane couldn't save a.pdf in /dl: No space left on device."});
  const std::string call = "window.tolvaneApp && window.tolvaneApp(";
  EXPECT_EQ(main.scripts, (std::vector<std::string>{
                              call + R"({"url":"https://example.com/"}))",
                              call + R"({"url":"https://example.com/in"}))",
                              call + "{\"title\":\"Example \u2014 home\"})",
                              call + R"({"failed":"https://gone.example/","why":"the site refused the connection"}))",
                              call + R"({"downloaded":"","ok":false}))",
                              call + R"({"downloaded":"a.pdf","error":"Tolvane couldn't save a.pdf in /dl: No space left on device.","ok":false}))",
                          }));
}

}  // namespace
}  // namespace tolvane
