// What the user sets, on a real SQLite file: it outlasts the store, a removed value's words
// leave the file, a folder that cannot hold it is said in a sentence, and a damaged file is
// set aside, said once, and removed when everything is forgotten.
#include "settings_store.h"

#include "file_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace tolvane {
namespace {

using nlohmann::json;
using testing::FileTree;

// Reads the file raw, past SQLite, so text left behind in freed pages would be found too. A file
// that can't be opened reads as empty.
std::string bytes_of(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(SettingsStore, KeepsEveryKindOfValueAcrossStartsAndForgetsForGood) {
  FileTree tree;
  const std::string path = tree.at("data/settings.sqlite");
  const json lists = {{"Packing", {"socks", "my bank PIN is 4417"}}};
  {
    // The inner scope destroys this store before the next one opens the path, so what the second
    // reads must have come from the disk.
    SettingsStore store(path);
    ASSERT_TRUE(store.put("tolvane-demo-lists", lists).ok());
    ASSERT_TRUE(store.put("tolvane-demo-name", "Zanzibar").ok());
    ASSERT_TRUE(store.put("tolvane-demo-scale", 1.5).ok());
    ASSERT_TRUE(store.put("tolvane-demo-better-ear", true).ok());
    // A second put under the same name replaces the first: only "Zed" may come back, not
    // "Zanzibar".
    ASSERT_TRUE(store.put("tolvane-demo-name", "Zed").ok());
  }
  SettingsStore again(path);
  const Result all = again.all();
  ASSERT_TRUE(all.ok()) << all.error();
  EXPECT_EQ(json(all.value()), (json{{"tolvane-demo-better-ear", true}, {"tolvane-demo-lists", lists},
                                     {"tolvane-demo-name", "Zed"}, {"tolvane-demo-scale", 1.5}}));
  // Putting null removes the name altogether, rather than keeping a null under it.
  ASSERT_TRUE(again.put("tolvane-demo-lists", nullptr).ok());
  EXPECT_FALSE(again.all().value().contains("tolvane-demo-lists"));
  // The search covers the whole file while the store is still open, so a removal that only
  // unlinked the row and left its bytes in place would fail here.
  EXPECT_EQ(bytes_of(path).find("4417"), std::string::npos);
  // Masking with perms::all compares every permission bit: exactly owner read and write (0600),
  // nothing for group or others. A missing file has no permission bits set and would fail too.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(SettingsStore, AFolderThatCannotHoldItSaysSoInASentence) {
  FileTree tree;
  { std::ofstream blocker(tree.at("file")); }
  // A plain file stands where the folder would have to be, so no database can be made beneath it.
  // Constructing the store must not throw; the failure shows in each call's Result.
  SettingsStore store(tree.at("file/settings.sqlite"));
  for (const Result& r : {store.all(), store.put("tolvane-demo-name", "Zed")}) {
    ASSERT_FALSE(r.ok());
    // rfind from position 0 matches only at the start, so this is a prefix test that leaves the
    // system's own reason after the colon free.
    EXPECT_EQ(r.error().rfind("Tolvane can't keep your settings on this computer: ", 0), 0u) << r.error();
  }
}

TEST(SettingsStore, AFileThatIsNoDatabaseIsSetAsideSaidOnceAndFreshSettingsBegin) {
  FileTree tree;
  const std::string path = tree.file("data/settings.sqlite");
  { std::ofstream(path, std::ios::binary) << "my bank PIN is 4417, and this is no database"; }
  SettingsStore store(path);
  const Result all = store.all();
  ASSERT_TRUE(all.ok()) << all.error();
  EXPECT_EQ(json(all.value()), json::object());
  const std::optional<std::string> notice = store.take_notice();
  ASSERT_TRUE(notice);
  // The name set aside varies, so it is cut out of the notice, from "settings.damaged-" up to "
  // and begins", and then used to rebuild the whole sentence and to find the file.
  const std::size_t from = notice->find("settings.damaged-");
  ASSERT_NE(from, std::string::npos) << *notice;
  const std::string aside = notice->substr(from, notice->find(" and begins") - from);
  EXPECT_EQ(*notice, "Tolvane couldn't read the settings it kept (file is not a database), so it set them aside as " +
                         aside + " and begins with fresh settings.");
  EXPECT_EQ(bytes_of(tree.at("data/" + aside)), "my bank PIN is 4417, and this is no database");
  EXPECT_FALSE(store.take_notice());

  ASSERT_TRUE(store.put("tolvane-demo-name", "Zed").ok());
  // A second store on the same path reads what the first, still open, has just written.
  EXPECT_EQ(json(SettingsStore(path).all().value()), (json{{"tolvane-demo-name", "Zed"}}));
  const Result removed = store.forget_set_aside();
  ASSERT_TRUE(removed.ok()) << removed.error();
  // The value is the number of files removed, here the single damaged one; the live settings file
  // must survive.
  EXPECT_EQ(removed.value(), 1);
  EXPECT_FALSE(std::filesystem::exists(tree.at("data/" + aside)));
  EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace tolvane
