// The kept conversation on a real SQLite file: messages kept and written again, found by
// their words, bounded, forgotten, shared with another window, a damaged file set aside and
// a full disk waited out.
#include "conversation_store.h"

#include "file_tree.h"
#include "full_disk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

namespace tolvane {
namespace {

using nlohmann::json;
using testing::FileTree;
using testing::FullDisk;

json message(const std::string& id, double ts, const std::string& text, const std::string& role = "user") {
  return {{"id", id}, {"role", role}, {"ts", ts}, {"text", text}};
}

json streaming(const std::string& id, const std::string& text, bool cut = true) {
  json item = message(id, 50, text, "assistant");
  item["cut"] = cut;
  return item;
}

// Gives the ids in the order the store returned them, so the tests can compare order as well as
// content. A failed result is reported and gives an empty list, without touching its value.
std::vector<std::string> ids(const Result& r) {
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  std::vector<std::string> out;
  if (r.ok()) for (const auto& item : r.value()) out.push_back(item["id"].get<std::string>());
  return out;
}

TEST(ConversationStore, KeepsWritesAgainAndGivesBackInOrder) {
  FileTree tree;
  ConversationStore store(tree.at("data/conversations.sqlite"));
  ASSERT_TRUE(store.open().ok());
  ASSERT_TRUE(store.put(message("u1", 100, "Play some piano")).ok());
  ASSERT_TRUE(store.put(message("a1", 101, "Play", "assistant")).ok());
  json growing = message("a1", 999, "Playing piano.", "assistant");
  growing["cut"] = true;
  growing["extra"] = {{"done", json::array({"d1"})}};
  ASSERT_TRUE(store.put(growing).ok());  // the same answer, further on: its time stays
  ASSERT_TRUE(store.put(message("u2", 200, "Next day")).ok());

  const Result day = store.between(0, 150, 100);
  ASSERT_EQ(ids(day), (std::vector<std::string>{"u1", "a1"}));
  EXPECT_EQ(day.value()[1]["text"], "Playing piano.");
  EXPECT_EQ(day.value()[1]["ts"], 101);
  EXPECT_EQ(day.value()[1]["cut"], true);
  EXPECT_EQ(day.value()[1]["extra"]["done"][0], "d1");
  EXPECT_EQ(ids(store.between(0, 1000, 1)), (std::vector<std::string>{"u2"}));  // the latest of them
  EXPECT_EQ(store.last_before(200).value(), 101);
  EXPECT_TRUE(store.last_before(100).value().is_null());
  EXPECT_EQ(store.open().value()["kept"], 3);
  EXPECT_EQ(store.open().value()["oldest"], 100);

  // Reopened from the file, it is all still there.
  ConversationStore again(tree.at("data/conversations.sqlite"));
  EXPECT_EQ(ids(again.between(0, 1000, 100)), (std::vector<std::string>{"u1", "a1", "u2"}));
}

TEST(ConversationStore, RefusesAMessageWithoutIdRoleOrTime) {
  FileTree tree;
  ConversationStore store(tree.at("c.sqlite"));
  // One message lacks its id, one its role, and one has its time as text. All three get the same
  // sentence, so the page need not tell them apart.
  for (const json& bad : {json{{"role", "user"}, {"ts", 1}}, json{{"id", "x"}, {"ts", 1}},
                          json{{"id", "x"}, {"role", "user"}, {"ts", "1"}}}) {
    const Result r = store.put(bad);
    ASSERT_FALSE(r.ok()) << bad.dump();
    EXPECT_EQ(r.error(), "A kept message needs an id, a role and a time.");
  }
}

TEST(ConversationStore, FindsEveryWordInAnyCaseNewestFirstWithHostileWordsAsPlainText) {
  FileTree tree;
  ConversationStore store(tree.at("c.sqlite"));
  ASSERT_TRUE(store.put(message("old", 1, "Calm PIANO music, please")).ok());
  ASSERT_TRUE(store.put(message("new", 2, "more piano, but calm")).ok());
  ASSERT_TRUE(store.put(message("other", 3, "Straße nach Ærø; 100% sure")).ok());
  ASSERT_TRUE(store.put(message("quote", 4, "it's x' OR '1'='1")).ok());
  // A query is split into words, and a message matches when it contains every one of them
  // somewhere, in whatever order. The quoted query falls into "'", "OR" and "'1'='1", all of which
  // stand in the last message. "_" and "%" count as plain characters, and an empty query finds
  // nothing.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"piano calm", {"new", "old"}},
      {"  PIANO  ", {"new", "old"}},
      {"music piano", {"old"}},
      {"STRASSE", {}},           // lower case, not case folding: no ß → ss
      {"ærø", {"other"}},        // Unicode lower case
      {"100%", {"other"}},       // no LIKE wildcards
      {"_", {}},
      {"' OR '1'='1", {"quote"}},  // only ever a bound value
      {"", {}},
  };
  for (const auto& [query, expected] : cases) EXPECT_EQ(ids(store.find(query, 10)), expected) << query;
  // The limit is applied after sorting by newest, so one hit for "piano" is "new" and not the
  // first one stored.
  EXPECT_EQ(ids(store.find("piano", 1)), (std::vector<std::string>{"new"}));
}

TEST(ConversationStore, FullToItsBoundDropsTheOldest) {
  FileTree tree;
  ConversationStore store(tree.at("c.sqlite"), 3);
  for (int i = 1; i <= 5; ++i) ASSERT_TRUE(store.put(message("m" + std::to_string(i), i, "x")).ok());
  ASSERT_TRUE(store.put(message("m5", 5, "written again takes no room")).ok());
  EXPECT_EQ(ids(store.between(0, 10, 10)), (std::vector<std::string>{"m3", "m4", "m5"}));
  EXPECT_EQ(store.open().value()["oldest"], 3) << "the next to go";
}

TEST(ConversationStore, ForgetsForGoodAndKeepsNothingWhenAskedTo) {
  FileTree tree;
  const std::string path = tree.at("c.sqlite");
  {
    ConversationStore store(path);
    for (int i = 1; i <= 4; ++i) ASSERT_TRUE(store.put(message("m" + std::to_string(i), i, "secret words")).ok());
    EXPECT_EQ(store.forget(2, 4).value(), 2);
    EXPECT_EQ(ids(store.between(0, 10, 10)), (std::vector<std::string>{"m1", "m4"}));
    EXPECT_EQ(store.set_keep(false).value(), false);
    EXPECT_EQ(ids(store.between(0, 10, 10)), std::vector<std::string>{});
    ASSERT_TRUE(store.put(message("m5", 5, "not kept")).ok());
  }
  ConversationStore again(path);
  EXPECT_EQ(again.open().value()["keep"], false);
  EXPECT_EQ(again.open().value()["kept"], 0);
  EXPECT_TRUE(again.open().value()["oldest"].is_null());
  // Secure deletion: the words are not left in the file's free pages.
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find("secret words"), std::string::npos);
}

TEST(ConversationStore, ADamagedFileIsSetAsideToldOnceAndANewOneBegun) {
  FileTree tree;
  const std::string path = tree.at("c.sqlite");
  {
    std::ofstream junk(path, std::ios::binary);
    // A SQLite file begins with a fixed header text, so 8192 letters x can't be taken for one.
    junk << std::string(8192, 'x');
  }
  ConversationStore store(path);
  const Result first = store.open();
  ASSERT_TRUE(first.ok()) << first.error();
  // The damage does not make open() fail. It succeeds with a new file, and the notice carries the
  // news; the second open() below gives null in its place.
  const std::string notice = first.value()["notice"].get<std::string>();
  EXPECT_NE(notice.find("set them aside as c.damaged-"), std::string::npos) << notice;
  EXPECT_TRUE(store.open().value()["notice"].is_null());  // said once
  ASSERT_TRUE(store.put(message("u1", 1, "fresh")).ok());
  int aside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(tree.root())) {
    const std::string name = entry.path().filename();
    // The length is tested before the ending is cut off, because size() - 7 on a shorter name
    // would wrap round to a huge number. ".sqlite" has seven characters.
    if (name.rfind("c.damaged-", 0) == 0 && name.size() > 7 && name.substr(name.size() - 7) == ".sqlite") {
      ++aside;
      EXPECT_EQ(std::filesystem::file_size(entry.path()), 8192u);  // never deleted nor changed
    }
  }
  EXPECT_EQ(aside, 1);
}

TEST(ConversationStore, AFolderThatCannotHoldItSaysSoInASentence) {
  FileTree tree;
  { std::ofstream blocker(tree.at("file")); }
  // "file" is a plain file, so nothing can be created beneath it, not even by root. Taking away
  // permissions would not stop root.
  ConversationStore store(tree.at("file/c.sqlite"));
  const Result r = store.open();
  ASSERT_FALSE(r.ok());
  // rfind from position 0 tests only how the text begins. The reason after the colon comes from
  // the system and is left open.
  EXPECT_EQ(r.error().rfind("Tolvane can't keep the conversation on this computer: ", 0), 0u) << r.error();
}

// The texts kept, as another window reads them.
std::vector<std::string> texts(ConversationStore& reader) {
  std::vector<std::string> out;
  const Result r = reader.between(0, 1000, 100);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  if (r.ok()) for (const auto& item : r.value()) out.push_back(item["text"].get<std::string>());
  return out;
}

std::vector<std::string> set_aside_in(const FileTree& tree) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(tree.root()))
    if (entry.path().filename().string().find("damaged") != std::string::npos) names.push_back(entry.path().filename());
  return names;
}

// Forgetting everything, or keeping nothing, removes the files once set aside with their
// logs; the file in use, and another program's files, stay.
TEST(ConversationStore, ForgettingEverythingRemovesWhatWasSetAside) {
  const std::vector<std::pair<const char*, std::function<Result(ConversationStore&)>>> ways{
      {"forget_set_aside", [](ConversationStore& c) { return c.forget_set_aside(); }},
      {"set_keep(false)", [](ConversationStore& c) { return c.set_keep(false); }},
  };
  for (const auto& [way, forget] : ways) {
    SCOPED_TRACE(way);
    FileTree tree;
    const std::string path = tree.at("c.sqlite");
    {
      std::ofstream junk(path, std::ios::binary);
      junk << "my bank PIN is 4417" << std::string(8192, 'x');
    }
    ConversationStore store(path);
    ASSERT_TRUE(store.open().ok());
    ASSERT_EQ(set_aside_in(tree).size(), 1u);
    { std::ofstream wal(tree.at(set_aside_in(tree)[0] + "-wal")); }
    { std::ofstream other(tree.at("notes.damaged-1.sqlite")); }
    ASSERT_TRUE(store.put(message("u1", 1, "fresh")).ok());
    const Result r = forget(store);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(set_aside_in(tree), std::vector<std::string>{"notes.damaged-1.sqlite"});
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(store.open().ok());
  }
}

TEST(ConversationStore, AStreamingAnswerIsWrittenAtMostOnceASecondAndAlwaysItsLast) {
  FileTree tree;
  double now = 0;
  ConversationStore store(tree.at("c.sqlite"), ConversationStore::kKeep, [&] { return now; });
  ConversationStore other(tree.at("c.sqlite"));  // another window: reads only what is written
  ASSERT_TRUE(store.put(streaming("a", "1")).ok());
  EXPECT_EQ(texts(other), std::vector<std::string>{"1"});
  now = 0.4;
  ASSERT_TRUE(store.put(streaming("a", "12")).ok());
  now = 0.7;
  ASSERT_TRUE(store.put(streaming("a", "123")).ok());
  EXPECT_EQ(texts(other), std::vector<std::string>{"1"});  // held
  EXPECT_EQ(store.held_until(), 1.0);
  now = 1.1;
  ASSERT_TRUE(store.put(streaming("a", "1234")).ok());  // a second on: written, the held one passed over
  EXPECT_EQ(texts(other), std::vector<std::string>{"1234"});
  EXPECT_FALSE(store.held_until());
  now = 1.5;
  ASSERT_TRUE(store.put(streaming("a", "12345")).ok());
  EXPECT_EQ(store.held_until(), 2.1);
  now = 2.1;
  ASSERT_TRUE(store.write_held().ok());  // its time came with no piece after it
  EXPECT_EQ(texts(other), std::vector<std::string>{"12345"});
  now = 2.2;
  ASSERT_TRUE(store.put(streaming("a", "123456")).ok());
  ASSERT_TRUE(store.put(streaming("a", "1234567", false)).ok());  // its end, at once
  const Result ended = other.between(0, 1000, 10);
  EXPECT_EQ(ended.value()[0]["text"], "1234567");
  EXPECT_EQ(ended.value()[0]["cut"], false);
  EXPECT_FALSE(store.held_until());
}

TEST(ConversationStore, AHeldRewriteIsWrittenBeforeAnythingElseAndWhenTheStoreCloses) {
  FileTree tree;
  const std::string path = tree.at("c.sqlite");
  double now = 0;
  ConversationStore other(path);
  {
    ConversationStore store(path, ConversationStore::kKeep, [&] { return now; });
    ASSERT_TRUE(store.put(streaming("a", "so")).ok());
    ASSERT_TRUE(store.put(streaming("a", "so far")).ok());
    ASSERT_TRUE(store.put(message("u", 60, "and you?")).ok());  // the answer's latest first, in order
    EXPECT_EQ(texts(other), (std::vector<std::string>{"so far", "and you?"}));
    ASSERT_TRUE(store.put(streaming("a", "so far, so")).ok());
    ASSERT_TRUE(store.put(streaming("a", "so far, so good")).ok());
    EXPECT_EQ(ids(store.find("good", 10)), std::vector<std::string>{"a"});  // a search sees it
    ASSERT_TRUE(store.put(streaming("a", "so far, so good, and")).ok());
  }
  EXPECT_EQ(texts(other), (std::vector<std::string>{"so far, so good, and", "and you?"}));
}

// The log is checkpointed and begun again as writes go on: it stays the size of a few
// writes, not of all of them.
TEST(ConversationStore, TheLogStaysSmallThroughManyRewritesOfALongAnswer) {
  FileTree tree;
  const std::string path = tree.at("c.sqlite");
  double now = 0;
  ConversationStore store(path, ConversationStore::kKeep, [&] { return now; });
  std::string words(40000, 'w');
  for (int i = 0; i < 2000; ++i) {
    now += ConversationStore::kRewriteEvery;
    words[std::size_t(i) * 13 % words.size()] = char('a' + i % 26);
    ASSERT_TRUE(store.put(streaming("a", words)).ok());
  }
  EXPECT_LT(std::filesystem::file_size(path + "-wal"), 4u << 20);
  EXPECT_EQ(texts(store), std::vector<std::string>{words});
}

// Two windows on one file: each write reads the user's choice and the count afresh.
TEST(ConversationStore, AnotherWindowsKeepNothingAndMessagesAreHonoured) {
  FileTree tree;
  const std::string path = tree.at("c.sqlite");
  ConversationStore first(path, 3);
  ConversationStore second(path, 3);
  ASSERT_TRUE(first.open().ok());
  ASSERT_TRUE(second.open().ok());
  for (int i = 1; i <= 2; ++i) ASSERT_TRUE(first.put(message("f" + std::to_string(i), i, "x")).ok());
  for (int i = 3; i <= 4; ++i) ASSERT_TRUE(second.put(message("s" + std::to_string(i), i, "x")).ok());
  EXPECT_EQ(first.open().value()["kept"], 3);
  EXPECT_EQ(ids(first.between(0, 10, 10)), (std::vector<std::string>{"f2", "s3", "s4"}));

  ASSERT_TRUE(second.set_keep(false).ok());
  ASSERT_TRUE(first.put(message("f5", 5, "said after Keep nothing")).ok());
  EXPECT_EQ(ids(second.between(0, 10, 10)), std::vector<std::string>{});
  EXPECT_EQ(first.open().value()["keep"], false);
  EXPECT_EQ(first.open().value()["kept"], 0);
  ASSERT_TRUE(second.set_keep(true).ok());
  ASSERT_TRUE(first.put(message("f6", 6, "kept again")).ok());
  EXPECT_EQ(ids(second.between(0, 10, 10)), std::vector<std::string>{"f6"});
}

// A full disk is no damage: nothing is set aside, and once there is room again the
// conversation is all there and keeping goes on.
TEST(ConversationStore, AFullDiskSetsNothingAsideAndIsTriedAgainLater) {
  FullDisk disk;
  FileTree tree;
  const std::string path = tree.at("c.sqlite");
  {
    ConversationStore store(path);
    ASSERT_TRUE(store.put(message("u1", 1, "before the disk filled")).ok());
    disk.fill();
    const Result r = store.put(message("u2", 2, std::string(100000, 'x')));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("Tolvane can't keep now what is said (", 0), 0u) << r.error();
    EXPECT_EQ(ids(store.between(0, 10, 10)), std::vector<std::string>{"u1"});
    disk.free_space();
    ASSERT_TRUE(store.put(message("u3", 3, "after")).ok());
  }
  disk.fill();  // full at the next start
  ConversationStore later(path);
  for (int call = 0; call < 3; ++call) {
    const Result r = later.open();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("Tolvane can't keep now what is said (", 0), 0u) << r.error();
    EXPECT_FALSE(later.put(message("u4", 4, "while full")).ok());
  }
  EXPECT_EQ(set_aside_in(tree), std::vector<std::string>{});
  disk.free_space();
  const Result opened = later.open();
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_TRUE(opened.value()["notice"].is_null());
  EXPECT_EQ(ids(later.between(0, 10, 10)), (std::vector<std::string>{"u1", "u3"}));
  EXPECT_EQ(set_aside_in(tree), std::vector<std::string>{});
}

}  // namespace
}  // namespace tolvane
