// Start-up's decisions: where the main view may go, what brings it back to the page (its
// process ending among them), TOLVANE_OPEN, and the new-window rule.
#include "app.h"
#include "fake_window.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <functional>

namespace tolvane {
namespace {

using testing::FakeWindow;

const std::string kPage = "http://127.0.0.1:42852/index.html";
// The start of the script the main view is expected to run. Each test appends the JSON argument
// and the closing bracket. The && makes the script do nothing on a page that has not defined the
// function.
const std::string kCall = "window.tolvaneApp && window.tolvaneApp(";

// The port differs from the one in kPage, so an address with a fixed port would fail here.
TEST(App, PageAddressAndWindow) {
  EXPECT_EQ(app::page_address(42853), "http://127.0.0.1:42853/index.html");
  const auto& spec = app::window_spec();
  EXPECT_EQ(spec.title, "Tolvane");
  EXPECT_EQ(spec.label, "tolvane-app");
  EXPECT_EQ(std::vector<int>({spec.width, spec.height, spec.min_width, spec.min_height}),
            std::vector<int>({1280, 820, 420, 560}));
}

// Port 42851 and example.com pass here although they are not the page's origin: this rule looks at
// the kind of address, and allow_page, tested further down, is what turns other origins away.
TEST(App, MainViewGoesToItsOriginAndWebSchemesOnly) {
  for (const char* uri : {"http://127.0.0.1:42852/demo/x.html", "https://example.com/", "http://127.0.0.1:42851/",
                          "about:blank", "data:text/html,hi", "blob:http://127.0.0.1:42852/1"})
    EXPECT_TRUE(app::main_may_navigate(kPage, uri)) << uri;
  for (const char* uri : {"file:///etc/passwd", "mailto:a@b.c", "tel:+4512", "slack://open", "ftp://x/y"})
    EXPECT_FALSE(app::main_may_navigate(kPage, uri)) << uri;
}

// The value is checked as if trimmed but returned as it was, spaces included. The refused values
// cover an unset variable, an empty one, another scheme, no scheme and a byte that is not UTF-8.
TEST(App, OpenAddressFromTheEnvironmentIsKeptUntrimmedWhenItIsAWebAddress) {
  EXPECT_EQ(app::open_address_from("https://example.com/a"), "https://example.com/a");
  EXPECT_EQ(app::open_address_from(" http://example.com "), " http://example.com ");
  // The cast gives the list a single element type; a bare nullptr beside string literals would not
  // compile.
  for (const char* value : {static_cast<const char*>(nullptr), "", "ftp://example.com/", "example.com",
                            "file:///tmp/x", "https://exa\xffmple.com/"})
    EXPECT_EQ(app::open_address_from(value), std::nullopt) << (value ? value : "(unset)");
}

// A main view with its state and handlers, wired together for one test. Members are initialised in
// the order written, and `main`, `state` and `on` each use earlier ones, so that order must stay.
// The lambda holds `this`, so the object must not be copied or moved.
struct MainView {
  FakeWindow window;
  testing::FakeView& main = window.add_main();
  std::vector<std::function<void()>> waiting;  // steps handed to the 1.5-second delay
  app::MainState state{kPage, {}, {}, [this](std::function<void()> step) { waiting.push_back(std::move(step)); }};
  platform::ViewHandlers on = app::main_handlers(window, state);

  void delay_passes() {
    // The list is emptied before the steps run, so a step that asks for another delay waits for
    // the next call and does not disturb this loop.
    for (auto& step : std::exchange(waiting, {})) step();
  }
};

// Another origin's page is refused before it shows, and one that could not be reached is
// not replaced by an error page; the page, which never left, is asked to open it 1.5
// seconds on.
TEST(App, AnotherOriginsPageIsRefusedAndHandedToThePageLater) {
  MainView view;
  // The page counts as loaded from here on, so what is handed over later waits for the delay
  // alone.
  view.on.load(kPage, platform::Load::finished);
  for (const char* own : {"http://127.0.0.1:42852/index.html", "http://127.0.0.1:42852/demo/x", "about:blank",
                          "data:text/html,x", "blob:http://127.0.0.1:42852/1"})
    EXPECT_TRUE(view.on.allow_page(own)) << own;
  // The first address has a capital in its host and an explicit default port. The script expected
  // below keeps the capital and drops ":443".
  for (const char* other : {"https://Example.com:443/path?q", "http://127.0.0.1:42851/index.html"})
    EXPECT_FALSE(view.on.allow_page(other)) << other;
  EXPECT_FALSE(view.on.page_failed("http://127.0.0.1:42852/index.html")) << "its own page's failure shows";
  // False with nothing handed to the page: an ftp address is not one it could open, and it is
  // absent from the scripts below.
  EXPECT_FALSE(view.on.page_failed("ftp://example.com/"));
  EXPECT_TRUE(view.on.page_failed("http://no-such-host.invalid/"));
  EXPECT_TRUE(view.main.ops.empty()) << "the page is not reloaded";
  EXPECT_TRUE(view.main.scripts.empty()) << "nothing at once";
  // Two refusals and one failed load have each queued a step by now, and they run in the order
  // they were made.
  view.delay_passes();
  EXPECT_EQ(view.main.scripts, (std::vector<std::string>{kCall + R"({"open":"https://Example.com/path?q"}))",
                                                         kCall + R"({"open":"http://127.0.0.1:42851/index.html"}))",
                                                         kCall + R"({"open":"http://no-such-host.invalid/"}))"}));
}

// A page shown without being asked (one kept from before) is sent back; the event waits for
// the page however long it takes to load again.
TEST(App, TheOpenEventWaitsForThePageToHaveLoaded) {
  MainView view;
  view.on.load(kPage, platform::Load::finished);
  // The load has already started, so it cannot be refused as in the test above; the view is sent
  // back to the page and the address queued.
  view.on.load("https://example.com/away", platform::Load::started);
  EXPECT_EQ(view.main.ops, (std::vector<std::string>{"navigate http://127.0.0.1:42852/index.html"}));
  view.on.load(kPage, platform::Load::started);
  // The delay ends while the page is still loading, so the event has to wait for the finished load
  // that follows.
  view.delay_passes();
  EXPECT_TRUE(view.main.scripts.empty()) << "held while the page is loading";
  view.on.load(kPage, platform::Load::finished);
  EXPECT_EQ(view.main.scripts, (std::vector<std::string>{kCall + R"({"open":"https://example.com/away"}))"}));
  view.on.load(kPage, platform::Load::finished);
  EXPECT_EQ(view.main.scripts.size(), 1u) << "sent once";

  // The page itself, about: and data: addresses belong in the main view, so they neither queue a
  // step nor add to the one navigation recorded above.
  for (const char* uri : {"http://127.0.0.1:42852/index.html", "about:blank", "data:text/html,x"})
    view.on.load(uri, platform::Load::started);
  EXPECT_TRUE(view.waiting.empty());
  EXPECT_EQ(view.main.ops.size(), 1u);
}

TEST(App, PendingOpenIsSentOnceAtTheFirstFinishedLoad) {
  MainView view;
  // Filled before any load, as when an address is waiting at start-up. It reaches the page with
  // its spaces, and the second finished load must not send it again.
  view.state.pending.fill(" https://example.com ");
  view.on.load(kPage, platform::Load::started);
  EXPECT_TRUE(view.main.scripts.empty());
  view.on.load(kPage, platform::Load::finished);
  view.on.load(kPage, platform::Load::finished);
  EXPECT_EQ(view.main.scripts, (std::vector<std::string>{kCall + R"({"open":" https://example.com "}))"}));
}

// A page whose process ended is loaded again and, once loaded, told why in words.
TEST(App, APageWhoseProcessEndedIsLoadedAgainAndSaysWhy) {
  const std::pair<platform::Ended, std::string> cases[] = {
      {platform::Ended::crashed, "Tolvane's page stopped working and had to restart."},
      {platform::Ended::out_of_memory, "Tolvane's page ran out of memory and had to restart."},
      {platform::Ended::unresponsive, "Tolvane's page stopped responding and had to restart."},
  };
  for (const auto& [ended, words] : cases) {
    MainView view;
    view.on.load(kPage, platform::Load::finished);
    view.on.process_ended(ended);
    EXPECT_EQ(view.main.ops, std::vector<std::string>{"navigate " + kPage});
    EXPECT_TRUE(view.main.scripts.empty()) << "not to the page that is gone";
    view.on.load(kPage, platform::Load::started);
    view.on.load(kPage, platform::Load::finished);
    EXPECT_EQ(view.main.scripts, std::vector<std::string>{kCall + R"({"notice":")" + words + R"("}))"});
  }
}

// A page that keeps ending right after it is loaded again is loaded a few times a minute at
// most; then the window says so in words of its own, which do not bring it back themselves.
TEST(App, APageThatKeepsEndingIsLoadedAgainAFewTimesAMinuteThenTheWindowSaysSo) {
  MainView view;
  double now = 5000;
  view.state.clock = [&now] { return now; };
  view.on.load(kPage, platform::Load::finished);
  const auto ends = [&](int times, double every) {
    for (int i = 0; i < times; ++i) {
      view.on.process_ended(platform::Ended::crashed);
      now += every;
    }
  };
  ends(10, 25);  // a restart every 25 seconds goes on
  EXPECT_EQ(view.main.ops, std::vector<std::string>(10, "navigate " + kPage));

  now += app::kRestartSpan + 1;
  view.main.ops.clear();
  ends(app::kMostRestarts + 3, 2);
  ASSERT_EQ(view.main.ops.size(), std::size_t(app::kMostRestarts) + 1);
  EXPECT_EQ(std::vector<std::string>(view.main.ops.begin(), view.main.ops.end() - 1),
            std::vector<std::string>(app::kMostRestarts, "navigate " + kPage));
  EXPECT_EQ(view.main.ops.back().rfind("navigate data:text/html", 0), 0u) << view.main.ops.back();
  gchar* words = g_uri_unescape_string(view.main.ops.back().c_str(), nullptr);
  EXPECT_NE(std::string(words).find("Tolvane's page stopped working again each time it restarted, so Tolvane stopped "
                                    "loading it."), std::string::npos) << words;
  EXPECT_NE(std::string(words).find("<a href='" + kPage + "'>Load the page again</a>"), std::string::npos);
  g_free(words);

  // Loaded again by hand, it is not left at once: a minute on, an ending restarts it again; and
  // however often it ended, the page, once there, is told once.
  view.on.load(kPage, platform::Load::started);
  view.on.load(kPage, platform::Load::finished);
  EXPECT_EQ(view.main.scripts,
            std::vector<std::string>{kCall + R"({"notice":"Tolvane's page stopped working and had to restart."}))"});
  now += app::kRestartSpan;
  view.main.ops.clear();
  ends(1, 0);
  EXPECT_EQ(view.main.ops, std::vector<std::string>{"navigate " + kPage});
}

// No load is reported and no delay passes in this test, so the script is expected at once, unlike
// an address taken from a navigation.
TEST(App, NewWindowsAreHandedToThePageWhenTheyAreWebAddresses) {
  MainView view;
  view.on.new_window("https://example.com/x");
  view.on.new_window("mailto:a@b.c");
  view.on.new_window("file:///etc/passwd");
  EXPECT_EQ(view.main.scripts, (std::vector<std::string>{kCall + R"({"open":"https://example.com/x"}))"}));
}

}  // namespace
}  // namespace tolvane
