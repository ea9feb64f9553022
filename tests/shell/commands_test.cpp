// The commands as the page calls them: decoding by name, the caller check, and the
// page events' exact text.
#include "commands.h"
#include "conversation_store.h"
#include "fake_window.h"
#include "file_tree.h"
#include "page_events.h"

#include <gtest/gtest.h>

#include <optional>

namespace tolvane {
namespace {

using nlohmann::json;
using testing::FakeWindow;
using testing::FileTree;

struct Bench {
  FileTree tree;  // the kept conversation and the exports, never the user's own
  FakeWindow window;
  std::vector<std::string> work;  // what reached the file services
  CommandServices services{
      window,
      [this](std::string query, platform::Reply reply) {
        // The recorders note the call and then reply at once, before returning. That is what lets
        // call() read the answer as soon as dispatch is back.
        work.push_back("search " + query);
        reply(nlohmann::ordered_json::array());
      },
      [this](std::string path, platform::Reply reply) {
        work.push_back("open " + path);
        reply(nlohmann::ordered_json("x"));
      },
      [this] {
        work.push_back("about");
        return Result(nlohmann::ordered_json{{"name", "Ada"}, {"system", "mac"}});
      },
      [this](platform::Reply reply) {
        work.push_back("microphone");
        reply(nlohmann::ordered_json{{"device", "Mic"}});
      },
      [this](double ear, bool continuous, bool sound, const json& grammar, platform::Reply reply) {
        // The whole call is flattened into one text for comparing. Ear 4, not continuous, with
        // sound and an empty grammar gives "listen 4 once with sound {}"; without sound the middle
        // words drop out.
        work.push_back("listen " + std::to_string(int(ear)) + (continuous ? " on " : " once ") + (sound ? "with sound " : "") +
                       grammar.dump());
        reply(Result(nullptr));
      },
      [this](double ear) {
        work.push_back("stop " + std::to_string(int(ear)));
        return Result(nullptr);
      },
      [store = std::make_shared<ConversationStore>(tree.at("data/conversations.sqlite"))](
          StoreWork work, platform::Reply reply) { reply(work(*store)); },
      [this] { return tree.at("Downloads"); },
      [store = std::make_shared<SettingsStore>(tree.at("data/settings.sqlite"))](
          SettingsWork work, platform::Reply reply) { reply(work(*store)); },
      [this](KeyringAsk ask, platform::Reply reply) {
        work.push_back("keyring " + ask.name);
        reply(nlohmann::ordered_json(nullptr));
      }};

  // The answer, which must come exactly once.
  Result call(const std::string& command, const json& args, std::string_view caller = "main") {
    // The reply writes into these two locals by reference, so it has to come before dispatch
    // returns. A service that answered later would write to variables that are gone.
    std::optional<Result> answer;
    int answers = 0;
    dispatch(services, caller, command, args, [&](Result r) {
      ++answers;
      answer = std::move(r);
    });
    // An EXPECT, because ASSERT can't be used in a function that returns a value. With no answer
    // at all, the caller gets a failed Result to look at rather than an empty optional.
    EXPECT_EQ(answers, 1) << command;
    return answer.value_or(Result::fail("no answer"));
  }
};

const json kRect = {{"x", 1}, {"y", 2}, {"w", 30}, {"h", 40}};

// Takes its own copy, so the caller's arguments stay as they were. A key such as "x" given in both
// would end up with the value from kRect.
json with_rect(json args) {
  args.update(kRect);
  return args;
}

TEST(Commands, EveryCommandRefusesAnyCallerButTheMainView) {
  const std::vector<std::pair<std::string, json>> calls = {
      {"about", json::object()},
      {"search_files", {{"query", "notes"}}},
      {"open_file", {{"path", "/etc/passwd"}}},
      {"show_site", with_rect({{"url", "https://example.com"}})},
      {"place_site", kRect},
      {"hide_site", json::object()},
      {"unhide_site", json::object()},
      {"close_site", json::object()},
      {"site_media", {{"action", "play"}}},
      {"microphone", json::object()},
      {"start_listening", {{"ear", 1}, {"continuous", false}, {"grammar", json::object()}}},
      {"stop_listening", {{"ear", 1}}},
      {"history_open", json::object()},
      {"history_put", {{"item", json::object()}}},
      {"history_find", {{"query", "x"}}},
      {"history_forget", {{"from", 0}, {"to", 1}}},
      {"history_save", {{"name", "x.md"}, {"text", "x"}}},
      {"settings_open", json::object()},
      {"settings_put", {{"name", "tolvane-demo-name"}, {"value", "Zanzibar"}}},
      {"settings_forget_aside", json::object()},
      {"key_find", {{"name", "claude"}}},
      {"key_keep", {{"name", "claude"}, {"label", "Tolvane: Claude"}, {"value", "sk-ant-x"}}},
      {"key_forget", {{"name", "claude"}}},
  };
  for (const auto& [command, args] : calls) {
    Bench bench;
    for (const char* caller : {"site", "", "Main"}) {
      const Result result = bench.call(command, args, caller);
      ASSERT_FALSE(result.ok()) << command;
      EXPECT_EQ(result.error(), "Only Tolvane's own page can ask for that.") << command << " from " << caller;
    }
    EXPECT_TRUE(bench.work.empty()) << command;
    EXPECT_EQ(bench.window.created, 0) << command;
    // From the main view the command runs: it may still refuse its arguments (an empty message to keep), never
    // its caller.
    const Result from_main = bench.call(command, args);
    EXPECT_TRUE(from_main.ok() || from_main.error() != "Only Tolvane's own page can ask for that.") << command;
  }
}

TEST(Commands, ArgumentsAreDecodedBeforeTheCallerIsChecked) {
  struct Case {
    std::string command;
    json args;
    std::string error;
  };
  // A missing argument and one of the wrong type get different sentences. A null path or a null
  // sound counts as the wrong type, not as missing, and neither true nor "50" passes for a number.
  // Command names are matched with their case, so "About" is unknown.
  const std::vector<Case> cases = {
      {"search_files", {{"query", 5}}, "The command search_files needs query to be text."},
      {"search_files", json::object(), "The command search_files needs the argument query."},
      {"open_file", {{"path", nullptr}}, "The command open_file needs path to be text."},
      {"show_site", {{"url", "https://a.example"}, {"x", 0}, {"y", "0"}, {"w", 1}, {"h", 1}},
       "The command show_site needs y to be a number."},
      {"place_site", {{"x", 0}, {"y", 0}, {"w", 1}}, "The command place_site needs the argument h."},
      {"site_media", {{"value", 3}}, "The command site_media needs the argument action."},
      {"site_media", {{"action", "volume"}, {"value", "50"}}, "The command site_media needs value to be a number."},
      {"site_media", {{"action", "volume"}, {"value", true}}, "The command site_media needs value to be a number."},
      {"start_listening", {{"ear", 1}, {"continuous", 1}, {"grammar", json::object()}},
       "The command start_listening needs continuous to be true or false."},
      {"start_listening", {{"ear", 1}, {"continuous", true}, {"grammar", json::array()}},
       "The command start_listening needs grammar to be an object."},
      {"start_listening", {{"ear", 1}, {"continuous", true}, {"grammar", json::object()}, {"sound", nullptr}},
       "The command start_listening needs sound to be true or false."},
      {"stop_listening", {{"ear", "1"}}, "The command stop_listening needs ear to be a number."},
      {"about", json::array(), "The command about takes its arguments as an object."},
      {"stop_everything", json::object(), "Tolvane has no command called \u201Cstop_everything\u201D."},
      {"About", json::object(), "Tolvane has no command called \u201CAbout\u201D."},
  };
  for (const auto& c : cases) {
    // The site is a caller that may not call anything, yet it gets the same sentence as the main
    // view. If the caller were checked first, the second round would give the refusal of the
    // caller instead.
    for (const char* caller : {"main", "site"}) {
      Bench bench;
      const Result result = bench.call(c.command, c.args, caller);
      ASSERT_FALSE(result.ok()) << c.command << " " << c.args;
      EXPECT_EQ(result.error(), c.error) << c.args;
      EXPECT_TRUE(bench.work.empty());
    }
  }
}

TEST(Commands, CommandsWithoutArgumentsTakeNothingAndIgnoreExtras) {
  Bench bench;
  // Null stands for "no arguments" here, while an array is refused by the test above.
  EXPECT_EQ(bench.call("about", nullptr).value(), (nlohmann::ordered_json{{"name", "Ada"}, {"system", "mac"}}));
  // There is no site view in this window, and hiding it still succeeds.
  EXPECT_TRUE(bench.call("hide_site", {{"unused", 1}}).ok());
  EXPECT_TRUE(bench.call("search_files", {{"query", "tax"}, {"n", 4}}).ok());
  // The extra "n" leaves no trace in what reached the search, and hide_site is absent because it
  // concerns the window, not these services.
  EXPECT_EQ(bench.work, (std::vector<std::string>{"about", "search tax"}));
}

TEST(Commands, ListeningCommandsReachTheEarsWithTheirArguments) {
  Bench bench;
  EXPECT_EQ(bench.call("microphone", nullptr).value(), (nlohmann::ordered_json{{"device", "Mic"}}));
  EXPECT_TRUE(bench.call("start_listening", {{"ear", 3}, {"continuous", true}, {"grammar", {{"phrases", {"hi"}}}}}).ok());
  EXPECT_TRUE(bench.call("stop_listening", {{"ear", 3}}).ok());
  EXPECT_TRUE(bench.call("start_listening", {{"ear", 4}, {"continuous", false}, {"grammar", json::object()}, {"sound", true}}).ok());
  // The ear number and the grammar arrive unchanged, and the last two starts differ in both flags,
  // so swapping continuous and sound would show up in the text.
  EXPECT_EQ(bench.work, (std::vector<std::string>{"microphone", R"(listen 3 on {"phrases":["hi"]})", "stop 3",
                                                  "listen 4 once with sound {}"}));
}

TEST(Commands, SiteMediaWithoutValueOrNullSetsFullVolume) {
  // Leaving the value out and sending null mean the same for site_media, unlike a null "sound" for
  // start_listening, which is refused.
  for (const json& args : {json{{"action", "volume"}}, json{{"action", "volume"}, {"value", nullptr}}}) {
    Bench bench;
    bench.window.add_main();
    ASSERT_TRUE(bench.call("show_site", with_rect({{"url", "https://example.com"}})).ok());
    EXPECT_TRUE(bench.call("site_media", args).ok());
    const auto& scripts = bench.window.view("site")->scripts;
    // Showing the site evaluates no script in it, so the one script found here comes from
    // site_media.
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_NE(scripts[0].find("m.volume = 1;"), std::string::npos) << scripts[0];
  }
}

TEST(Commands, SettingsAreKeptByNameAndNullOrNoValueRemovesOne) {
  Bench bench;
  EXPECT_EQ(bench.call("settings_open", nullptr).value(),
            (nlohmann::ordered_json{{"values", json::object()}, {"notice", nullptr}}));
  ASSERT_TRUE(bench.call("settings_put", {{"name", "tolvane-demo-name"}, {"value", "Zanzibar"}}).ok());
  ASSERT_TRUE(bench.call("settings_put", {{"name", "tolvane-demo-pins"}, {"value", {{"done", {{"d1", 5}}}}}}).ok());
  ASSERT_TRUE(bench.call("settings_put", {{"name", "tolvane-demo-scale"}, {"value", 1.25}}).ok());
  ASSERT_TRUE(bench.call("settings_put", {{"name", "tolvane-demo-scale"}}).ok());
  ASSERT_TRUE(bench.call("settings_put", {{"name", "tolvane-demo-pins"}, {"value", nullptr}}).ok());
  EXPECT_EQ(bench.call("settings_open", nullptr).value().dump(),
            R"({"values":{"tolvane-demo-name":"Zanzibar"},"notice":null})");
  EXPECT_EQ(bench.call("settings_put", {{"value", 1}}).error(), "The command settings_put needs the argument name.");
}

TEST(Commands, TheKeyringIsAskedOnlyForTheTwoKeysTolvaneKeeps) {
  Bench bench;
  for (const char* name : {"claude", "model-server"}) EXPECT_TRUE(bench.call("key_find", {{"name", name}}).ok()) << name;
  for (const char* name : {"", "Claude", "model-server ", "login"}) {
    EXPECT_EQ(bench.call("key_find", {{"name", name}}).error(),
              std::string("Tolvane keeps no key called \u201C") + name + "\u201D.");
  }
  EXPECT_EQ(bench.call("key_keep", {{"name", "login"}, {"label", "x"}, {"value", "sk"}}).error(),
            "Tolvane keeps no key called \u201Clogin\u201D.");
  EXPECT_EQ(bench.call("key_forget", {{"name", "login"}}).error(), "Tolvane keeps no key called \u201Clogin\u201D.");
  EXPECT_EQ(bench.work, (std::vector<std::string>{"keyring claude", "keyring model-server"}));
}

TEST(PageEvents, AreCompactJsonWithKeysInAscendingOrder) {
  // The keys are given as "ok", "downloaded" and come out sorted, so the exact text doesn't depend
  // on the order in which an event was put together. The guard before the call makes the script do
  // nothing while the page has not yet defined its function.
  EXPECT_EQ(page_event_script({{"ok", true}, {"downloaded", "report.pdf"}}),
            R"(window.tolvaneApp && window.tolvaneApp({"downloaded":"report.pdf","ok":true}))");
  // Quotes and line breaks are escaped as JSON wants. The é and "</script>" pass through
  // unchanged, as the text is evaluated as script and not written into a page's markup.
  EXPECT_EQ(page_event_script({{"title", "Caf\u00e9 \"Lune\"\n</script>"}}),
            "window.tolvaneApp && window.tolvaneApp({\"title\":\"Caf\u00e9 \\\"Lune\\\"\\n</script>\"})");
  // A file name that is not UTF-8 is still sent, with the bad bytes replaced.
  EXPECT_EQ(page_event_script({{"downloaded", "a\xff.txt"}, {"ok", false}}),
            "window.tolvaneApp && window.tolvaneApp({\"downloaded\":\"a\uFFFD.txt\",\"ok\":false})");
}

TEST(PageEvents, GoToTheMainViewOnlyAndAreDroppedWithoutOne) {
  FakeWindow window;
  send_page_event(window, {{"url", "https://a.example/"}});  // nothing to send to, nothing breaks
  // This reference stays good when the next view is added: the window holds its views through
  // pointers, so a growing list moves the pointers and not the views.
  auto& main = window.add_main();
  (void)window.add_view(testing::spec_of("site", "https://a.example/", platform::Rect{}));
  send_page_event(window, {{"url", "https://a.example/"}});
  EXPECT_EQ(main.scripts, (std::vector<std::string>{R"(window.tolvaneApp && window.tolvaneApp({"url":"https://a.example/"}))"}));
  // The site view exists by the time of the second event, so its empty list shows that events are
  // not sent to every view.
  EXPECT_TRUE(window.view("site")->scripts.empty());
}

}  // namespace
}  // namespace tolvane
