// The bridge's gate: which pages may call, which messages are calls, and the answers.
#include "lib/bridge.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

using nlohmann::json;

// Another copy of the page server on a neighbouring port is another origin.
TEST(Bridge, OnlyThePageAtTheBoundOriginMayCall) {
  // The bound origin carries no path and no closing slash. An address passes when scheme, host and
  // port are exactly these, whatever path or query follows: "/", "/index.html" and "/x?y" all do.
  const std::string bound = "http://127.0.0.1:42852";
  for (const char* uri : {"http://127.0.0.1:42852/index.html", "http://127.0.0.1:42852/", "http://127.0.0.1:42852/x?y"})
    EXPECT_TRUE(page_may_call(uri, bound)) << uri;
  for (const char* uri : {"http://127.0.0.1:42851/index.html", "http://127.0.0.1:42853/", "http://127.0.0.1:42854/",
                          "http://localhost:42852/", "https://127.0.0.1:42852/", "http://127.0.0.1/",
                          "about:blank", "data:text/html,x", "https://example.com/", ""})
    EXPECT_FALSE(page_may_call(uri, bound)) << uri;
}

TEST(Bridge, AMessageIsACallOnlyWithThisLaunchsSecret) {
  const std::string secret = new_bridge_secret();
  ASSERT_EQ(secret.size(), 32u);
  EXPECT_NE(secret, new_bridge_secret());

  const auto call = read_bridge_message(json{{"secret", secret}, {"command", "about"}, {"args", {{"a", 1}}}}.dump(),
                                        secret);
  ASSERT_TRUE(call.ok());
  EXPECT_EQ(call.value().command, "about");
  EXPECT_EQ(call.value().args, (json{{"a", 1}}));

  const std::string refusal = "Only Tolvane's own page can ask for that.";
  const std::string forged[] = {
      json{{"secret", secret.substr(1) + "0"}, {"command", "about"}}.dump(),
      json{{"secret", ""}, {"command", "about"}}.dump(),
      json{{"command", "about"}, {"args", json::object()}}.dump(),
      json{{"secret", 7}, {"command", "about"}}.dump(),
      json{{"secret", secret}, {"command", 3}}.dump(),
      json::array({secret, "about"}).dump(),
  };
  for (const auto& message : forged) {
    const auto read = read_bridge_message(message, secret);
    ASSERT_FALSE(read.ok()) << message;
    EXPECT_EQ(read.error(), refusal);
  }
  // What is no JSON is the page's own, unreadable, only when it opens with the secret as the page writes it;
  // anyone else's is refused.
  const std::pair<std::string, std::string> unparsed[] = {
      {"{\"secret\":\"" + secret + "\",\"command\":\"about\",\"args\":{\"a\":\"\\u12\"}}",
       "Tolvane couldn't read that request from its page."},
      {"{\"secret\":\"" + secret, refusal},
      {std::string(), refusal},
      {"{\"a\":\"\\u12\"}", refusal},
      {"{\"secret\":\"" + std::string(secret.size(), 'x') + "\",\"command\":", refusal},
  };
  for (const auto& [message, said] : unparsed) {
    const auto read = read_bridge_message(message, secret);
    ASSERT_FALSE(read.ok()) << message;
    EXPECT_EQ(read.error(), said) << message;
  }
}

// JSON.stringify writes half of a surrogate pair as a lone escape: it is read as U+FFFD
// and the rest of the message kept.
TEST(Bridge, HalfASurrogatePairIsReadAsTheReplacementCharacter) {
  const std::string secret = new_bridge_secret();
  const std::pair<std::string, std::string> cases[] = {
      {R"(cut \ud83d)", "cut \uFFFD"},
      {R"(\ude00 first)", "\uFFFD first"},
      {R"(\ude00\ud83d reversed)", "\uFFFD\uFFFD reversed"},
      {R"(\ud83d\ud83d\ude00 one lone, one whole)", "\uFFFD\U0001F600 one lone, one whole"},
      {R"(\uD83D\uDE00 whole)", "\U0001F600 whole"},
      {R"(\\ud83d is a backslash and letters)", "\\ud83d is a backslash and letters"},
      {R"(\"\ud83d\"\n)", "\"\uFFFD\"\n"},
  };
  for (const auto& [escaped, read] : cases) {
    const std::string message = R"({"secret":")" + secret + R"(","command":"history_put","args":{"text":")" +
                                escaped + R"("}})";
    const auto call = read_bridge_message(message, secret);
    ASSERT_TRUE(call.ok()) << escaped;
    EXPECT_EQ(call.value().args["text"], read) << escaped;
  }
}

TEST(Bridge, AnswersAreOneJsonTextWithTheValueOrTheSentence) {
  EXPECT_EQ(bridge_answer(nlohmann::ordered_json{{"name", "Ada"}, {"system", "mac"}}),
            R"({"value":{"name":"Ada","system":"mac"}})");
  // A default-made JSON value is null, and it still comes back under "value". An answer without
  // content thus stays distinct from an error.
  EXPECT_EQ(bridge_answer(nlohmann::ordered_json()), R"({"value":null})");
  EXPECT_EQ(bridge_answer(Result::fail("That isn't a web address.")), R"({"error":"That isn't a web address."})");
  // The byte FE never occurs in UTF-8, and a strict dump would throw on it. The answer must
  // replace it with U+FFFD instead.
  EXPECT_EQ(bridge_answer(nlohmann::ordered_json("bad\xfe")), "{\"value\":\"bad\uFFFD\"}");
}

TEST(Bridge, ScriptHoldsTheSecretAndTheHandlerName) {
  const std::string script = bridge_script("0123abcd", "http://127.0.0.1:42853");
  EXPECT_NE(script.find("'0123abcd'"), std::string::npos);
  EXPECT_NE(script.find("messageHandlers"), std::string::npos);
  EXPECT_NE(script.find("handlers.tolvaneShell"), std::string::npos);
  EXPECT_NE(script.find(R"(location.origin !== "http://127.0.0.1:42853")"), std::string::npos);
  // An "@" left over would be an unfilled marker. The check works because neither the secret nor
  // the origin passed above contains one.
  EXPECT_EQ(script.find('@'), std::string::npos) << "every marker filled";
}

}  // namespace
}  // namespace tolvane
