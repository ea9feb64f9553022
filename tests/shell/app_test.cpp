// Start-up's decisions: where the main view may go, what brings it back to the page,
// TOLVANE_OPEN, and the new-window rule.
#include "app.h"
#include "fake_window.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

using testing::FakeWindow;

const std::string kPage = "http://127.0.0.1:42852/index.html";
const std::string kCall = "window.tolvaneApp && window.tolvaneApp(";

TEST(App, PageAddressAndWindow) {
  EXPECT_EQ(app::page_address(42853), "http://127.0.0.1:42853/index.html");
  const auto& spec = app::window_spec();
  EXPECT_EQ(spec.title, "Tolvane");
  EXPECT_EQ(spec.label, "tolvane-app");
  EXPECT_EQ(std::vector<int>({spec.width, spec.height, spec.min_width, spec.min_height}),
            std::vector<int>({1280, 820, 420, 560}));
}

TEST(App, MainViewGoesToItsOriginAndWebSchemesOnly) {
  for (const char* uri : {"http://127.0.0.1:42852/demo/x.html", "https://example.com/", "http://127.0.0.1:42851/",
                          "about:blank", "data:text/html,hi", "blob:http://127.0.0.1:42852/1"})
    EXPECT_TRUE(app::main_may_navigate(kPage, uri)) << uri;
  for (const char* uri : {"file:///etc/passwd", "mailto:a@b.c", "tel:+4512", "slack://open", "ftp://x/y"})
    EXPECT_FALSE(app::main_may_navigate(kPage, uri)) << uri;
}

TEST(App, OpenAddressFromTheEnvironmentIsKeptUntrimmedWhenItIsAWebAddress) {
  EXPECT_EQ(app::open_address_from("https://example.com/a"), "https://example.com/a");
  EXPECT_EQ(app::open_address_from(" http://example.com "), " http://example.com ");
  for (const char* value : {static_cast<const char*>(nullptr), "", "ftp://example.com/", "example.com",
                            "file:///tmp/x", "https://exa\xffmple.com/"})
    EXPECT_EQ(app::open_address_from(value), std::nullopt) << (value ? value : "(unset)");
}

struct MainView {
  FakeWindow window;
  testing::FakeView& main = window.add_main();
  app::PendingOpen pending;
  std::vector<nlohmann::json> later;  // events handed to the delayed sender
  platform::ViewHandlers on =
      app::main_handlers(window, kPage, pending, [this](nlohmann::json event) { later.push_back(event); });
};

TEST(App, AnotherOriginsLoadSendsThePageBackThenOpensTheAddressLater) {
  MainView view;
  view.on.load("https://Example.com:443/path?q", platform::Load::started);
  EXPECT_EQ(view.main.ops, (std::vector<std::string>{"navigate http://127.0.0.1:42852/index.html"}));
  ASSERT_EQ(view.later.size(), 1u);
  EXPECT_EQ(view.later[0], (nlohmann::json{{"open", "https://Example.com/path?q"}}));
  EXPECT_TRUE(view.main.scripts.empty()) << "nothing at once";

  for (const char* uri : {"http://127.0.0.1:42852/index.html", "about:blank", "data:text/html,x"})
    view.on.load(uri, platform::Load::started);
  EXPECT_EQ(view.later.size(), 1u);
  EXPECT_EQ(view.main.ops.size(), 1u);
}

TEST(App, PendingOpenIsSentOnceAtTheFirstFinishedLoad) {
  MainView view;
  view.pending.fill(" https://example.com ");
  view.on.load(kPage, platform::Load::started);
  EXPECT_TRUE(view.main.scripts.empty());
  view.on.load(kPage, platform::Load::finished);
  view.on.load(kPage, platform::Load::finished);
  EXPECT_EQ(view.main.scripts, (std::vector<std::string>{kCall + R"({"open":" https://example.com "}))"}));
}

TEST(App, NewWindowsAreHandedToThePageWhenTheyAreWebAddresses) {
  MainView view;
  view.on.new_window("https://example.com/x");
  view.on.new_window("mailto:a@b.c");
  view.on.new_window("file:///etc/passwd");
  EXPECT_EQ(view.main.scripts, (std::vector<std::string>{kCall + R"({"open":"https://example.com/x"}))"}));
}

}  // namespace
}  // namespace tolvane
