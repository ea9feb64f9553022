// Listening: the grammar of what the page understands, the listener's page events, and
// the real recognizer (PocketSphinx through GStreamer) hearing speech that flite speaks.
#include "listening.h"
#include "platform/hearing.h"
#include "lib/speech_grammar.h"

#include "file_tree.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>

namespace tolvane {
namespace {

using nlohmann::json;

// A dictionary of a few words, as the recognizer's would answer.
bool known(const std::string& word) {
  static const std::set<std::string> words{"set", "play", "some", "music", "what's", "the", "weather", "in",
                                           "rome", "new", "york", "open", "youtube", "a", "timer", "for",
                                           "five", "minutes"};
  // Expects lower-case words, as spoken_words gives them: "Rome" itself would not be found.
  return words.count(word) > 0;
}

// Punctuation and hyphens part words, but an apostrophe stays when letters stand on both sides:
// "What's" keeps its own, while 'quoted' loses both. Text with no word in it gives an empty
// string.
TEST(SpeechGrammar, SpokenWordsAreLowerCaseWordsWithInnerApostrophes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"What's the weather, in Rome?", "what's the weather in rome"},
      {"  'quoted'   words  ", "quoted words"},
      {"New-York!!", "new york"},
      {"", ""},
      {"?!", ""},
      {"Z\xc3\xbcrich", "z\xc3\xbcrich"},  // not ASCII: kept, and no dictionary will know it
  };
  for (const auto& [text, words] : cases) EXPECT_EQ(spoken_words(text), words) << text;
}

TEST(SpeechGrammar, SlotsAreFilledAndChoicesWithUnknownWordsLeftOut) {
  // Three phrases survive. "play some jazz" has an unknown word, "open <site>" loses its only
  // choice because "Gmail" is unknown, <nothing> is no slot, "play some music!" repeats an earlier
  // phrase once normalised, and 7 is no text. Slot choices are filtered the same way, so the
  // second "rome" and the number 5 go too.
  const SpeechGrammar grammar = grammar_from_json(json::parse(R"({
    "phrases": ["Play some music", "What's the weather in <place>", "open <site>", "play <nothing>",
                "play some jazz", "play some music!", 7, "set a timer for <count> minutes"],
    "slots": {"place": ["Rome", "New York", "Z\u00fcrich", "rome"], "site": ["Gmail"], "Bad Name": ["x"],
              "count": ["five", 5]}
  })"));
  // Phrases keep their given order, while slot rules come out sorted by name, count before place.
  // A rule name gets the prefix s_, and a slot that no kept phrase uses is not written.
  EXPECT_EQ(to_jsgf(grammar, known),
            "#JSGF V1.0;\ngrammar tolvane;\n"
            "public <said> = play some music | what's the weather in <s_place> | set a timer for <s_count> minutes;\n"
            "<s_count> = five;\n"
            "<s_place> = rome | new york;\n");
}

// Thirty phrases naming a slot of a thousand choices would be thirty copies of the slot:
// those past the cost are left out, and a cheap phrase after them still fits.
TEST(SpeechGrammar, PhrasesPastTheCostAreLeftOutTheEarliestKept) {
  json places = json::array();
  for (int i = 0; i < 1000; ++i) places.push_back("place" + std::to_string(i));
  json phrases = json::array({"play some music"});
  for (int i = 0; i < 30; ++i) phrases.push_back("weather in <place> w" + std::to_string(i));
  phrases.push_back("open youtube");
  const auto any_word = [](const std::string&) { return true; };
  // Every word is accepted here, so cost alone decides. Nineteen phrases come to 3 + 19 * 1003 =
  // 19060; a twentieth would make 20063 and is skipped. "open youtube" adds only 2 and still fits,
  // so the first phrase too dear must not end the loop.
  const std::string jsgf = to_jsgf(grammar_from_json({{"phrases", phrases}, {"slots", {{"place", places}}}}), any_word);
  // 3 words, then 1003 a phrase: 19 of them fit in 20000.
  for (int i = 0; i < 30; ++i) {
    // The space after the number keeps "w1" from being found inside "w10".
    const bool kept = jsgf.find("weather in <s_place> w" + std::to_string(i) + " ") != std::string::npos;
    EXPECT_EQ(kept, i < 19) << i;
  }
  EXPECT_NE(jsgf.find("public <said> = play some music | "), std::string::npos);
  EXPECT_NE(jsgf.find(" | open youtube;"), std::string::npos);
}

// An empty string stands for no grammar. Input of the wrong shape, an array or a text where a list
// belongs, must end there too and not throw, as must phrases that lose all their words or choices.
TEST(SpeechGrammar, NothingUsableGivesNoGrammar) {
  for (const char* text : {R"({})", R"([])", R"({"phrases": "play"})", R"({"phrases": ["hum hum"]})",
                           R"({"phrases": ["open <site>"], "slots": {"site": ["gmail"]}})"}) {
    EXPECT_EQ(to_jsgf(grammar_from_json(json::parse(text)), known), "") << text;
  }
}

// The grammar can only answer with one of its own phrases, so it will fit a command to unrelated
// speech. The general model's hearing is the check: small differences such as "you tube" pass,
// while different sentences don't. If either side is empty, the grammar doesn't count.
TEST(SpeechGrammar, TheGrammarCountsOnlyWhereTheGeneralModelHeardNearlyTheSame) {
  struct Case {
    const char* command;
    const char* general;
    bool counts;
  };
  const Case cases[] = {
      {"open youtube", "open you tube", true},
      {"set a timer for ten minutes", "set a time for two minutes", true},
      {"what's the weather in paris", "what's the weather in paris", true},
      {"hello", "tell me about the history of volcanoes", false},
      {"how are you", "how tall is mount everest", false},
      {"directions to london", "write a short poem about the sea", false},
      {"play some music", "", false},
      {"", "play some music", false},
  };
  for (const Case& c : cases) EXPECT_EQ(grammar_heard_it(c.command, c.general), c.counts) << c.command << " / " << c.general;
}

// The grammar is good at the phrase but may pick the wrong choice in a slot. Where the general
// model heard the neighbouring words alike, and a choice of that same slot between them, its
// choice replaces the grammar's. "paris" doesn't replace "two", because it is a choice of place
// and not of number.
TEST(SpeechGrammar, TheGeneralModelSettlesASlotWhereItHeardTheWordsAroundIt) {
  const std::map<std::string, std::vector<std::string>> slots = {
      {"number", {"two", "ten", "fifteen"}}, {"place", {"york", "new york", "paris"}}};
  struct Case {
    const char* command;
    const char* general;
    const char* settled;
  };
  const Case cases[] = {
      {"set a timer for two minutes", "shudder timer for ten minutes", "set a timer for ten minutes"},
      {"set a timer for ten minutes", "set a timer for ten minutes", "set a timer for ten minutes"},
      // The choice at the end, and one of two words.
      {"what's the weather in york", "what's the weather in new york", "what's the weather in new york"},
      {"what's the weather in paris", "what's the weather in paris today", "what's the weather in paris"},
      // Words around it not alike, or a word of no choice of the slot: the grammar's stands.
      {"set a timer for two minutes", "set a timer for ten minute", "set a timer for two minutes"},
      {"set a timer for two minutes", "set a timer for to minutes", "set a timer for two minutes"},
      {"set a timer for two minutes", "set a timer for paris minutes", "set a timer for two minutes"},
      {"play some music", "", "play some music"},
  };
  // The result is always in the grammar's wording: "shudder timer" doesn't get into the first
  // case, only "ten" does.
  for (const Case& c : cases) EXPECT_EQ(settle_slots(c.command, c.general, slots), c.settled) << c.general;
}

// Ears that record what was asked of them; their events are sent by the test.
struct FakeEars final : platform::Ears {
  void microphone(std::function<void(Result)> done) override { done(nlohmann::ordered_json{{"device", "Mic"}}); }
  void start(platform::HearingRequest request, platform::HearingEvents e, std::function<void(Result)> started) override {
    // Notes the number of phrases and whether sound was asked for, which is enough to see what the
    // listener passed on.
    asked.push_back("start " + std::to_string(request.grammar.phrases.size()) + (request.sound ? " with sound" : ""));
    // The events are kept before the start is answered, and a later start replaces them, so the
    // test then speaks for the newer ear.
    events = std::move(e);
    started(start_failure ? Result::fail(*start_failure) : Result(nullptr));
  }
  void stop() override { asked.push_back("stop"); }

  std::vector<std::string> asked;
  platform::HearingEvents events;
  std::optional<std::string> start_failure;
};

TEST(Listener, EventsNameTheirEarAndOnlyTheCurrentEarIsStopped) {
  FakeEars ears;
  std::vector<json> sent;
  // The listener sends each event here as JSON, in order, for comparison at the end.
  Listener listener(ears, [&](json event) { sent.push_back(std::move(event)); });
  const json grammar = {{"phrases", {"play some music"}}};
  listener.start(1, false, false, grammar, [](Result r) { EXPECT_TRUE(r.ok()); });
  ears.events.heard({"play some", false});
  ears.events.heard({"play some music", true});
  ears.events.failed("The microphone stopped.");
  ears.events.ended();
  listener.start(2, true, true, grammar, [](Result) {});
  // Its sound as little-endian 16-bit samples in base64: 01 00 fe ff.
  ears.events.heard({"hi there", true, {1, -2}});
  EXPECT_TRUE(listener.stop(1).ok());  // a late stop of the first ear: the second goes on
  // Only this stop reaches the ears. The list holds a single "stop", although stop was called
  // twice and succeeded both times.
  EXPECT_TRUE(listener.stop(2).ok());
  EXPECT_EQ(ears.asked, (std::vector<std::string>{"start 1", "start 1 with sound", "stop"}));
  // Both sides are dumped from JSON objects with sorted keys, so the texts compare exactly. An
  // event carries "sound" only when samples came with it, so those of the first ear have none.
  EXPECT_EQ(json(sent).dump(), json::parse(R"([
    {"ear": 1, "final": false, "heard": "play some"}, {"ear": 1, "final": true, "heard": "play some music"},
    {"ear": 1, "error": "The microphone stopped."}, {"ear": 1, "ended": true},
    {"ear": 2, "final": true, "heard": "hi there", "sound": "AQD+/w=="}])").dump());
}

// The failed start is answered with the ears' own text and the ear is not kept as the current one:
// stopping it succeeds, but no "stop" is recorded. The empty object gives a grammar without
// phrases, hence "start 0".
TEST(Listener, AFailedStartLeavesNothingToStop) {
  FakeEars ears;
  ears.start_failure = "No microphone.";
  Listener listener(ears, [](json) {});
  std::optional<Result> answer;
  listener.start(4, false, false, json::object(), [&](Result r) { answer = std::move(r); });
  ASSERT_TRUE(answer && !answer->ok());
  EXPECT_EQ(answer->error(), "No microphone.");
  EXPECT_TRUE(listener.stop(4).ok());
  EXPECT_EQ(ears.asked, (std::vector<std::string>{"start 0"}));
}

// ---- the real recognizer ----------------------------------------------------------

const SpeechGrammar kCommands = grammar_from_json(json::parse(R"({
  "phrases": ["play some music", "what's the weather in <place>", "set a timer for <number> minutes",
              "open <site>", "turn it up", "turn it down"],
  "slots": {"place": ["rome", "paris", "london", "tokyo"], "number": ["one", "two", "five", "ten", "twenty"],
            "site": ["youtube", "google", "wikipedia"]}
})"));

// Speech from flite's voice, with the silence around it that a microphone would hear.
// `voice` is flite's options for another voice.
std::string speak(testing::FileTree& tree, const std::string& name, const std::string& text,
                  const std::string& voice = "-voice slt") {
  const std::string path = tree.folder("speech") + "/" + name + ".wav";
  // Quoting matters because the texts contain apostrophes: "what's" would otherwise open a quote
  // in the shell. GLib allocates the result, so it is freed once the command has its own copy.
  gchar* quoted = g_shell_quote(text.c_str());
  const std::string command = "flite " + voice + " -t " + std::string(quoted) + " -o '" + path + "'";
  g_free(quoted);
  // A missing flite or voice shows here with the whole command, before it can look like a
  // recognizer that heard nothing.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return path;
}

// What one listening gave. An empty `started` means the start hasn't been answered yet, which is
// different from one that failed.
struct Heard {
  std::vector<platform::Heard> words;
  std::vector<std::string> failures;
  int ended = 0;
  std::optional<Result> started;
};

// Runs the main loop until `done`, or fails after a generous minute.
template <typename Done>
void run_until(Done done) {
  // The timer writes to this local through a pointer, so it must not outlive the function.
  bool late = false;
  // The timer also wakes the loop: each iteration blocks until something happens, and without it a
  // recognizer that sent nothing would hang the test.
  const guint timer = g_timeout_add_seconds(60, [](gpointer flag) { *static_cast<bool*>(flag) = true; return G_SOURCE_REMOVE; }, &late);
  while (!done() && !late) g_main_context_iteration(nullptr, TRUE);
  // A timer that fired has already removed itself, and removing it twice would make GLib complain;
  // so this is done only when it didn't fire.
  if (!late) g_source_remove(timer);
  ASSERT_FALSE(late) << "timed out";
}

// Starts one listening and runs the main loop until it is over. The callbacks write into the local
// by reference, so the function must not return while they can still be called.
Heard listen(platform::Ears& ears, bool continuous, const SpeechGrammar& grammar = kCommands) {
  Heard heard;
  platform::HearingEvents events{[&](const platform::Heard& h) { heard.words.push_back(h); },
                                 [&](const std::string& s) { heard.failures.push_back(s); }, [&] { ++heard.ended; }};
  ears.start({continuous, grammar}, std::move(events), [&](Result r) { heard.started = std::move(r); });
  // A start that fails sends no end, so it has to finish the wait as well; otherwise the loop
  // would run into the timeout.
  run_until([&] { return heard.ended > 0 || (heard.started && !heard.started->ok()); });
  return heard;
}

// Keeps only the settled words. Interim guesses arrive in the same list and may change until the
// final one.
std::vector<std::string> finals(const Heard& heard) {
  std::vector<std::string> out;
  for (const auto& h : heard.words) {
    if (h.final) out.push_back(h.text);
  }
  return out;
}

TEST(Recognizer, CommandsAreHeardExactlyAndFreeSpeechByTheGeneralModel) {
  testing::FileTree tree;
  const std::vector<std::string> commands = {"play some music", "what's the weather in paris",
                                             "set a timer for five minutes"};
  std::vector<std::string> files;
  for (std::size_t i = 0; i < commands.size(); ++i) files.push_back(speak(tree, "c" + std::to_string(i), commands[i]));
  files.push_back(speak(tree, "free", "tell me about the history of volcanoes"));
  // Each start hears the next recording in the list, so the listenings below must run in the order
  // in which the files were added.
  auto ears = platform::recorded_ears(files);
  for (const std::string& command : commands) {
    const Heard heard = listen(*ears, false);
    ASSERT_TRUE(heard.started && heard.started->ok());
    EXPECT_EQ(finals(heard), std::vector<std::string>{command});
    // Each listening ends exactly once, after its final words.
    EXPECT_EQ(heard.ended, 1);
    EXPECT_TRUE(heard.failures.empty());
  }
  // Outside the grammar the general model answers: most of the words, not a command forced to fit.
  const Heard free = listen(*ears, false);
  ASSERT_EQ(finals(free).size(), 1u);
  int matching = 0;
  for (const char* word : {"tell", "me", "about", "the", "history", "of", "volcanoes"}) {
    // Adds 1 for each of the seven words found anywhere in the text; four are enough, since the
    // general model's exact words can't be relied on.
    matching += finals(free)[0].find(word) != std::string::npos;
  }
  EXPECT_GE(matching, 4) << finals(free)[0];
}

// Whether words are one of kCommands' sayings (its phrases name one slot at most).
bool a_command(const std::string& words) {
  for (const std::string& phrase : kCommands.phrases) {
    // Cuts the slot's name out of the phrase: in "open <site>" the brackets are at 5 and 10, so
    // the name is the 4 characters from 6. Each choice is then put between what stands before and
    // after it, giving "open youtube" and so on.
    const std::size_t open = phrase.find('<'), close = phrase.find('>');
    if (open == std::string::npos) {
      if (words == phrase) return true;
      continue;
    }
    for (const std::string& choice : kCommands.slots.at(phrase.substr(open + 1, close - open - 1))) {
      if (words == phrase.substr(0, open) + choice + phrase.substr(close + 1)) return true;
    }
  }
  return false;
}

// In a voice the recognizer was never tuned on, commands the general model mishears come
// out as the commands, and free speech, even near a command, never as one.
TEST(Recognizer, TheGrammarDecidesWhenItsSoundsFitAndFreeSpeechIsNoCommand) {
  struct Case {
    const char* said;
    bool command;
  };
  // The refused ones include near misses: "open the window" begins like "open <site>", and "turn
  // on the lights" like "turn it up".
  const Case cases[] = {
      {"open youtube", true},
      {"turn it down", true},
      {"set a timer for ten minutes", true},
      {"what's the weather in tokyo", true},
      {"open the window", false},
      {"turn on the lights", false},
      {"write my sister a birthday message", false},
      {"how tall is mount everest", false},
  };
  const std::string voice = "-voice kal16 --setf duration_stretch=1.1 --setf int_f0_target_mean=120";
  testing::FileTree tree;
  std::vector<std::string> files;
  // The name is built from the list's size before the file is added, so the files are case0, case1
  // and so on, in the order of the cases.
  for (const Case& c : cases) files.push_back(speak(tree, "case" + std::to_string(files.size()), c.said, voice));
  auto ears = platform::recorded_ears(files);
  for (const Case& c : cases) {
    const std::vector<std::string> heard = finals(listen(*ears, false));
    ASSERT_EQ(heard.size(), 1u) << c.said;
    if (c.command) {
      EXPECT_EQ(heard[0], c.said);
    } else {
      // Free speech may come out in any words, so the test asks only that they aren't one of the
      // commands.
      EXPECT_FALSE(a_command(heard[0])) << c.said << " came out as " << heard[0];
    }
  }
}

TEST(Recognizer, ListeningOnGoesOnAfterAThingSaidAndStopEndsItOnce) {
  testing::FileTree tree;
  auto ears = platform::recorded_ears({speak(tree, "up", "turn it up")});
  Heard heard;
  platform::HearingEvents events{[&](const platform::Heard& h) { heard.words.push_back(h); }, nullptr,
                                 [&] { ++heard.ended; }};
  // The first field makes the listening continuous: it isn't over after the first thing said.
  ears->start({true, kCommands}, std::move(events), [&](Result r) { heard.started = std::move(r); });
  // The recording ends the listening; a continuous one goes on while sound comes.
  run_until([&] { return heard.ended > 0; });
  EXPECT_EQ(finals(heard), std::vector<std::string>{"turn it up"});
  // Next comes silence, as from a quiet room: listening goes on until stopped.
  Heard quiet;
  platform::HearingEvents more{[&](const platform::Heard& h) { quiet.words.push_back(h); }, nullptr,
                               [&] { ++quiet.ended; }};
  ears->start({true, kCommands}, std::move(more), [&](Result r) { quiet.started = std::move(r); });
  // Waits only for the start to be answered. Waiting for an end would time out, as silence doesn't
  // bring one.
  run_until([&] { return quiet.started.has_value(); });
  ASSERT_TRUE(quiet.started->ok());
  // Lets the loop handle what is already pending, without blocking, so that an end sent too early
  // would show in the next check.
  for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(quiet.ended, 0);
  // The second stop comes before the end has been reported and must be harmless: it may not bring
  // a second end.
  ears->stop();
  ears->stop();
  run_until([&] { return quiet.ended > 0; });
  // Turns the loop a little further, since a second end would arrive only after the first had
  // finished the wait.
  for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(quiet.ended, 1);
  EXPECT_TRUE(quiet.words.empty());
}

// A grammar, then none, then another: only the last one's search is held.
TEST(Recognizer, AChangeOfGrammarLetsTheOldOneGoOnEveryPath) {
  testing::FileTree tree;
  const std::string up = speak(tree, "up", "turn it up");
  // One recording for each of the four listenings below.
  auto ears = platform::recorded_ears({up, up, up, up});
  const SpeechGrammar other = grammar_from_json(json::parse(R"({"phrases": ["turn it up", "turn it down"]})"));
  // Null stands for an empty grammar. The cast gives all four entries one type, without which the
  // list in braces could not be deduced. Together they cover a grammar giving way to none, none to
  // a grammar, and one grammar to another.
  for (const SpeechGrammar* grammar : {&kCommands, static_cast<const SpeechGrammar*>(nullptr), &other, &kCommands}) {
    const Heard heard = listen(*ears, false, grammar ? *grammar : SpeechGrammar{});
    EXPECT_EQ(finals(heard), std::vector<std::string>{"turn it up"});
    // At most one, not exactly one: after the listening without a grammar there may be none held.
    EXPECT_LE(platform::held_grammar_searches().size(), 1u);
  }
  // The last listening had a grammar, so its search, and no older one, remains.
  EXPECT_EQ(platform::held_grammar_searches().size(), 1u);
}

// Asked for, a thing said comes with its sound (the speech, and little around it); only the final
// words carry it.
TEST(Recognizer, AThingSaidComesWithItsSoundWhenAsked) {
  testing::FileTree tree;
  const std::string file = speak(tree, "weather", "what's the weather in rome");
  auto ears = platform::recorded_ears({file, file});
  Heard heard;
  platform::HearingEvents events{[&](const platform::Heard& h) { heard.words.push_back(h); }, nullptr,
                                 [&] { ++heard.ended; }};
  // The third field asks for the sound. The helper above leaves it out, so this listening is
  // started by hand.
  ears->start({false, kCommands, true}, std::move(events), [&](Result r) { heard.started = std::move(r); });
  run_until([&] { return heard.ended > 0; });
  ASSERT_EQ(finals(heard), std::vector<std::string>{"what's the weather in rome"});
  // Samples divided by 16000 a second give the length: 32000 would be 2 seconds. The lower bound
  // catches speech that was cut off, the upper one silence that was kept with it.
  const double seconds = static_cast<double>(heard.words.back().sound.size()) / 16000;
  EXPECT_GT(seconds, 1.0);
  EXPECT_LT(seconds, 4.0);
  // Sound and finality must agree for every entry: final words have it, interim ones don't.
  for (const auto& words : heard.words) EXPECT_EQ(words.sound.empty(), !words.final);
  // Not asked for: no sound.
  const Heard plain = listen(*ears, false);
  ASSERT_FALSE(plain.words.empty());
  EXPECT_TRUE(plain.words.back().sound.empty());
}

TEST(Recognizer, AMissingModelIsSaidInWords) {
  testing::FileTree tree;
  // Set before the ears are made, so that every look for the model, whenever it happens, goes to a
  // folder without one. It is unset again before any assertion can leave the test, or later tests
  // would lose their model.
  setenv("TOLVANE_SPEECH_MODEL", tree.folder("no-model").c_str(), 1);
  auto ears = platform::recorded_ears({});
  std::optional<Result> microphone;
  ears->microphone([&](Result r) { microphone = std::move(r); });
  // The wait here ends through the failed start, not through an end. It also turns the main loop
  // before the microphone's answer is read.
  const Heard heard = listen(*ears, false);
  unsetenv("TOLVANE_SPEECH_MODEL");
  const char* kNoModel =
      "Tolvane can't turn speech into text here: its English speech model is missing (the package pocketsphinx-en-us).";
  ASSERT_TRUE(microphone && !microphone->ok());
  // Asking about the microphone and starting to listen must fail with the same sentence, so the
  // user is told of the missing model whichever comes first.
  EXPECT_EQ(microphone->error(), kNoModel);
  ASSERT_TRUE(heard.started && !heard.started->ok());
  EXPECT_EQ(heard.started->error(), kNoModel);
}

}  // namespace
}  // namespace tolvane
