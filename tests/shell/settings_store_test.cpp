// What the user sets, on a real SQLite file: it outlasts the store, a removed value's words
// leave the file, and a folder that cannot hold it is said in a sentence.
#include "settings_store.h"

#include "file_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tolvane {
namespace {

using nlohmann::json;
using testing::FileTree;

std::string bytes_of(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(SettingsStore, KeepsEveryKindOfValueAcrossStartsAndForgetsForGood) {
  FileTree tree;
  const std::string path = tree.at("data/settings.sqlite");
  const json lists = {{"Packing", {"socks", "my bank PIN is 4417"}}};
  {
    SettingsStore store(path);
    ASSERT_TRUE(store.put("tolvane-demo-lists", lists).ok());
    ASSERT_TRUE(store.put("tolvane-demo-name", "Zanzibar").ok());
    ASSERT_TRUE(store.put("tolvane-demo-scale", 1.5).ok());
    ASSERT_TRUE(store.put("tolvane-demo-better-ear", true).ok());
    ASSERT_TRUE(store.put("tolvane-demo-name", "Zed").ok());
  }
  SettingsStore again(path);
  const Result all = again.all();
  ASSERT_TRUE(all.ok()) << all.error();
  EXPECT_EQ(json(all.value()), (json{{"tolvane-demo-better-ear", true}, {"tolvane-demo-lists", lists},
                                     {"tolvane-demo-name", "Zed"}, {"tolvane-demo-scale", 1.5}}));
  ASSERT_TRUE(again.put("tolvane-demo-lists", nullptr).ok());
  EXPECT_FALSE(again.all().value().contains("tolvane-demo-lists"));
  EXPECT_EQ(bytes_of(path).find("4417"), std::string::npos);
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(SettingsStore, AFolderThatCannotHoldItSaysSoInASentence) {
  FileTree tree;
  { std::ofstream blocker(tree.at("file")); }
  SettingsStore store(tree.at("file/settings.sqlite"));
  for (const Result& r : {store.all(), store.put("tolvane-demo-name", "Zed")}) {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("Tolvane can't keep your settings on this computer: ", 0), 0u) << r.error();
  }
}

}  // namespace
}  // namespace tolvane
