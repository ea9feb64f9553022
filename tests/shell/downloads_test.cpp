// Choosing where a download is saved: safe names, the first free numbered name, and
// exclusive creation, on a real folder.
#include "lib/downloads.h"

#include "file_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace tolvane {
namespace {

using testing::FileTree;

TEST(DownloadNames, AreMadeSafe) {
  const std::pair<std::string, std::string> cases[] = {
      {"invoice.pdf", "invoice.pdf"},
      {"../../.bashrc", "bashrc"},
      {"/etc/passwd", "passwd"},
      {"C:\\Users\\x\\evil.exe", "evil.exe"},
      {".hidden", "hidden"},
      {"...", "download"},
      {"", "download"},
      {" . ", "download"},
      {"a/", "download"},
      {"line\nbreak\t.txt", "linebreak.txt"},
      {"report. ", "report"},
      {"caf\xE9.txt", "caf\uFFFD.txt"},
      {"résumé (final).docx", "résumé (final).docx"},
      // Bidirectional controls would show "invoiceexe.pdf"; C1 controls show as nothing.
      {"invoice\u202Efdp.exe", "invoicefdp.exe"},
      {"\u2067a\u2069\u200F\u061Cb\u202Ac\u202C\u200E.txt", "abc.txt"},
      {"x\u0085y\u009B.txt", "xy.txt"},
      {"\u202E.bashrc", "bashrc"},
      {"\u05E9\u05DC\u05D5\u05DD.txt", "\u05E9\u05DC\u05D5\u05DD.txt"},  // right-to-left letters stay
  };
  for (const auto& [suggested, safe] : cases) EXPECT_EQ(safe_download_name(suggested), safe) << suggested;

  // A name too long for the file system keeps its extension and whole characters.
  std::string longest;
  // é takes two bytes, so 200 of them make 400, well over the 255 bytes a file name may commonly
  // have. The limit counts bytes, not characters.
  for (int i = 0; i < 200; ++i) longest += "é";
  const std::string cut = safe_download_name(longest + ".pdf");
  // Seven bytes stay spare, as many as a number like " (1234)" adds when the name is already
  // taken.
  EXPECT_LE(cut.size() + 7, 255u);
  // A cut through the middle of an é would leave half a character before ".pdf", and this ending
  // would not match.
  EXPECT_TRUE(cut.ends_with("é.pdf")) << cut;
}

TEST(DownloadNames, NumberedBeforeTheExtension) {
  EXPECT_EQ(numbered_name("invoice.pdf", 1), "invoice (1).pdf");
  // The number goes before the last dot alone, so "archive.tar.gz" keeps ".gz" as its ending. A
  // name without a dot gets it at the end.
  EXPECT_EQ(numbered_name("archive.tar.gz", 2), "archive.tar (2).gz");
  EXPECT_EQ(numbered_name("README", 3), "README (3)");
  EXPECT_EQ(numbered_name("download", 10), "download (10)");
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(ReserveDownload, NeverTakesAFileThatIsThere) {
  FileTree tree;
  const std::string folder = tree.folder("Downloads");
  const std::string own = tree.file("Downloads/invoice.pdf");
  std::ofstream(own, std::ios::binary) << "the user's own invoice";
  tree.file("Downloads/invoice (1).pdf");

  const auto first = reserve_download(folder, "invoice.pdf");
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first.value(), folder + "/invoice (2).pdf");
  const auto second = reserve_download(folder, "../invoice.pdf");
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.value(), folder + "/invoice (3).pdf");
  EXPECT_EQ(contents(own), "the user's own invoice");

  // A link left in the folder is never followed, even towards a file that is not there.
  tree.link("Downloads/notes.txt", tree.at("elsewhere.txt"));
  const auto past_link = reserve_download(folder, "notes.txt");
  ASSERT_TRUE(past_link.ok());
  EXPECT_EQ(past_link.value(), folder + "/notes (1).txt");
  EXPECT_FALSE(std::filesystem::exists(tree.at("elsewhere.txt")));
}

TEST(ReserveDownload, DownloadsAtOnceGetNamesOfTheirOwn) {
  FileTree tree;
  const std::string folder = tree.folder("Downloads");
  constexpr int kAtOnce = 8;
  std::vector<std::string> paths(kAtOnce);
  std::vector<std::thread> threads;
  for (int i = 0; i < kAtOnce; ++i)
    threads.emplace_back([&, i] { paths[i] = reserve_download(folder, "song.mp3").value(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()).size(), static_cast<std::size_t>(kAtOnce));
  EXPECT_THAT(paths, ::testing::Contains(folder + "/song.mp3"));
  EXPECT_THAT(paths, ::testing::Contains(folder + "/song (7).mp3"));
}

TEST(ReserveDownload, AFolderThatCannotBeWrittenIsSaidInWords) {
  const auto refused = reserve_download("/nonexistent-folder", "a.txt");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Tolvane couldn't save a.txt in /nonexistent-folder: No such file or directory.");
}

}  // namespace
}  // namespace tolvane
