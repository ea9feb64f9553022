/*
 * Runs the file search on real folders and checks which names it finds, in what order and with
 * what details. A plan holding the roots, the home folder, a budget and a clock goes into the
 * walk, and the fixture supplies one with Documents as its root, which single tests change before
 * searching. Other tests feed made-up folder and environment lookups to the choice of roots, and
 * fill the bounded memory of found paths, alone and from four threads. The last test joins these:
 * workers search, answers return through the caller's main context, and the paths found end up in
 * that memory.
 */
#include "file_search.h"
#include "search_roots.h"

#include "file_tree.h"

#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <thread>

#include <map>

namespace tolvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;
using testing::FileTree;

std::vector<std::string> names(const std::vector<SearchHit>& hits) {
  std::vector<std::string> out;
  for (const SearchHit& hit : hits) out.push_back(hit.name);
  return out;
}

// A home folder with Documents, searched as the app would search it.
class FileSearch : public ::testing::Test {
 protected:
  std::vector<SearchHit> find(const std::string& query) { return search(query, plan); }
  std::vector<std::string> found_names(const std::string& query) { return names(find(query)); }

  // The order of these members matters: they are initialised from top to bottom, home and docs
  // create their folders inside tree, and the plan copies both paths.
  FileTree tree;
  std::string home = tree.folder("home");
  std::string docs = tree.folder("home/Documents");
  SearchPlan plan{{docs}, home, {}, {}};
};

TEST_F(FileSearch, StartsWithQueryFirstThenNewestFirst) {
  // The second argument is the file's modification time in seconds, which the sorting goes by.
  tree.file("home/Documents/annual report.pdf", 2000.25);
  tree.file("home/Documents/Report 2024.docx", 1000);  // oldest, but begins with the query
  tree.file("home/Documents/my report.txt", 1500);
  tree.file("home/Documents/budget.xlsx", 3000);

  auto hits = find("Report");
  // "Report 2024.docx" leads despite its time of 1000, since a name that begins with the query
  // outranks age. The other two follow by time, 2000.25 before 1500, and the newest file is
  // missing because its name doesn't match.
  ASSERT_THAT(names(hits), ElementsAre("Report 2024.docx", "annual report.pdf", "my report.txt"));
  EXPECT_EQ(hits[0].kind, "document");
  EXPECT_EQ(hits[0].where, "~/Documents");
  EXPECT_EQ(hits[0].path, docs + "/Report 2024.docx");
  EXPECT_DOUBLE_EQ(hits[1].ts, 2000.25);  // the fraction of a second is kept
  // Fixes the order of the keys too, as the page receives them. The fraction .25 is exact in
  // binary, so the number prints without stray digits.
  EXPECT_EQ(to_json(hits[1]).dump(), R"({"name":"annual report.pdf","path":")" + docs +
                                         R"(/annual report.pdf","where":"~/Documents","kind":"document","ts":2000.25})");
}

TEST_F(FileSearch, EqualTimesKeepTheOrderOfDiscovery) {
  // Breadth first: the root's own entries are discovered before those one folder down.
  tree.file("home/Documents/b/c/x note.txt", 500);
  // The deepest file is made first, so the order of creation runs opposite to the expected result
  // and can't bring it about by chance.
  tree.file("home/Documents/b/x note.txt", 500);
  tree.file("home/Documents/x note.txt", 500);
  auto hits = find("note");
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].where, "~/Documents");
  EXPECT_EQ(hits[1].where, "~/Documents/b");
  EXPECT_EQ(hits[2].where, "~/Documents/b/c");
}

TEST_F(FileSearch, EveryWordMustOccurInAnyOrderAndCase) {
  for (const char* name : {"Annual Report.pdf", "report annual.txt", "annualreport.md", "annual budget.pdf",
                           "ÜBER Straße.txt", "Über.txt", "tab\tword.txt"})
    tree.file(std::string("home/Documents/") + name);
  // A word may occur anywhere in a name, even inside another word, which is why "annualreport.md"
  // matches "annual report". "annual budget.pdf" has one of the two words and is left out.
  const std::map<std::string, std::vector<std::string>> cases = {
      {"annual report", {"Annual Report.pdf", "report annual.txt", "annualreport.md"}},
      {"REPORT  annual", {"Annual Report.pdf", "report annual.txt", "annualreport.md"}},
      {"über straße", {"ÜBER Straße.txt"}},  // Unicode lower case, not only ASCII
      {"\u3000über\u00A0straße ", {"ÜBER Straße.txt"}},  // Unicode white space splits words
      {"word tab", {"tab\tword.txt"}},
      {"annual missing", {}},
  };
  for (const auto& [query, expected] : cases)
    EXPECT_THAT(found_names(query), UnorderedElementsAreArray(expected)) << query;
}

TEST_F(FileSearch, EmptyQueryGivesTheEightNewestFilesAndFolders) {
  // Times run from 100 to 109, so "file 9.txt" is the newest file. The folder at 999 counts as one
  // of the eight, leaving room for files 9 down to 3.
  for (int i = 0; i < 10; ++i) tree.file("home/Documents/file " + std::to_string(i) + ".txt", 100 + i);
  tree.folder("home/Documents/newest folder", 999);
  EXPECT_THAT(found_names("  "), ElementsAre("newest folder", "file 9.txt", "file 8.txt", "file 7.txt",
                                             "file 6.txt", "file 5.txt", "file 4.txt", "file 3.txt"));
}

TEST_F(FileSearch, SkipsHiddenNamesAndNeverEntersNonPersonalTrees) {
  // Folder names and endings are matched in any case, as "NODE_MODULES" and "Tool.APP" show. Names
  // beginning with "." or "~" are passed over, both as files and as folders.
  for (const char* path : {"node_modules/lib report.txt", "Library/Caches/report.txt", "NODE_MODULES/report.txt",
                           "code/venv/report.txt", "Trip.photoslibrary/originals/report.jpg",
                           "Tool.APP/Contents/report.txt", ".hidden/report.txt", "~backup/report.txt",
                           ".report.txt", "~$report.docx", "desktop.ini", "DESKTOP.INI"})
    tree.file(std::string("home/Documents/") + path);
  tree.file("home/Documents/library notes.txt");
  tree.file("home/Documents/code/report.txt");

  // Of all the reports, the one in the ordinary folder "code" remains. Its neighbour "code/venv"
  // is not entered, so the rule holds below the root as well.
  EXPECT_THAT(found_names("report"), ElementsAre("report.txt"));
  // A folder that isn't entered can still be found by its own name, unless that name is hidden.
  // "Trip.photoslibrary" is here because it contains "library".
  EXPECT_THAT(found_names("library"), UnorderedElementsAreArray({"Library", "library notes.txt", "Trip.photoslibrary"}));
  auto packages = find("trip");
  ASSERT_EQ(packages.size(), 1u);
  EXPECT_EQ(packages[0].kind, "folder");
  EXPECT_THAT(found_names("desktop"), IsEmpty());
}

TEST_F(FileSearch, FoldersAtDepthSevenAreMatchedButNotEntered) {
  // Depth counts from the root: "1" lies at depth 1 and "6" at depth 6, so the entries of "6" are
  // at depth 7. They are matched, but "7 report" is not opened, and the file inside it at depth 8
  // stays unfound.
  tree.file("home/Documents/1/2/3/4/5/6/deep report.txt");      // depth 7, in a depth-6 folder
  tree.file("home/Documents/1/2/3/4/5/6/7 report/deeper report.txt");  // inside a depth-7 folder
  EXPECT_THAT(found_names("report"), UnorderedElementsAreArray({"deep report.txt", "7 report"}));
}

TEST_F(FileSearch, LinksAreMatchedButNeverFollowed) {
  tree.file("home/Documents/real/report.txt");
  // Following this link would lead into Documents again from inside itself, without end.
  tree.link("home/Documents/real/up", docs);                 // a loop back to the root
  tree.link("home/Documents/report link", docs + "/real");  // a link to a folder
  tree.link("home/Documents/ring a", docs + "/ring b");     // links pointing at each other
  tree.link("home/Documents/ring b", docs + "/ring a");

  auto hits = find("report");
  EXPECT_THAT(names(hits), UnorderedElementsAreArray({"report.txt", "report link"}));
  for (const SearchHit& hit : hits) {
    if (hit.name == "report link") {
      // The link leads to a folder, but it is described as the link it is and not by its target,
      // so its kind is not "folder".
      EXPECT_EQ(hit.kind, "other");
    }
  }
  // Neither link can be resolved, as each leads to the other. They are still found, because
  // matching needs the name and not the target.
  EXPECT_THAT(found_names("ring"), UnorderedElementsAreArray({"ring a", "ring b"}));
}

TEST_F(FileSearch, AFolderReachedFromTwoRootsIsListedOnce) {
  tree.file("home/Documents/Shared/report.txt");
  // Shared is reached in three ways: from within Documents, through a link, and by its own path
  // with a closing slash. Documents itself is listed twice. Comparing the paths as text would miss
  // the link, so a folder has to be recognised by what it is.
  plan.roots = {docs, tree.link("home/Alias", docs + "/Shared"), docs + "/Shared/", docs};
  EXPECT_THAT(found_names("report"), ElementsAre("report.txt"));
}

TEST_F(FileSearch, NamesThatAreNotTextComeBackAsValidText) {
  // Linux allows almost any byte in a file name, so a name need not be UTF-8. The line break in
  // the next name is valid text and must come back unchanged.
  tree.file("home/Documents/bad\xff name.txt", 20);
  tree.file("home/Documents/line\nbreak name.txt", 10);
  auto hits = find("name");
  ASSERT_THAT(names(hits), ElementsAre("bad\uFFFD name.txt", "line\nbreak name.txt"));
  // The path is mended like the name, so this text is no longer the path on disk.
  EXPECT_EQ(hits[0].path, docs + "/bad\uFFFD name.txt");
  // The JSON library throws when it dumps text that isn't UTF-8, so one bad name left as it is
  // would cost the whole answer.
  EXPECT_NO_THROW(to_json(hits[0]).dump());
}

TEST_F(FileSearch, UnreadableAndMissingFoldersAreSkipped) {
  tree.file("home/Documents/report open.txt");
  tree.file("home/Documents/locked/report locked.txt");
  chmod((docs + "/locked").c_str(), 0);
  // The missing root comes first, to show that it doesn't stop the walk before Documents.
  plan.roots = {tree.at("home/Missing"), docs};
  auto found = found_names("report");
  EXPECT_THAT(found, ::testing::Contains("report open.txt"));
  if (geteuid() != 0) {  // root reads it anyway
    EXPECT_THAT(found, ::testing::Not(::testing::Contains("report locked.txt")));
  }
}

// Run as root here, a folder without permissions still opens: no descriptors left makes
// a root that exists unreadable instead.
TEST_F(FileSearch, ARootThatCouldNotBeReadIsToldAndAMissingOneIsNot) {
  tree.file("home/Documents/report.txt");
  plan.roots = {tree.at("home/Missing"), docs};
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // Opening gives the lowest free descriptor number, and closing frees it again, so every number
  // below it is in use. If 0, 1 and 2 are taken, lowest is 3.
  const int lowest = open("/dev/null", O_RDONLY | O_CLOEXEC);
  close(lowest);
  rlimit none = saved;
  // The limit is one more than the highest number allowed. A limit equal to the lowest free number
  // therefore leaves no room for a new descriptor, while those already open go on working.
  none.rlim_cur = static_cast<rlim_t>(lowest);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  const SearchOutcome outcome = search_folders("report", plan);
  // Restored before anything is checked, as the rest of the test needs to open files. Only the
  // soft limit was lowered, so it may be raised again without special rights.
  setrlimit(RLIMIT_NOFILE, &saved);
  // An unreadable root turns the answer from a list into an object with the hits, the folders and
  // a sentence for the user. The missing root appears in neither. The system's reason stands
  // unchanged under "why" and begins in lower case within the sentence.
  EXPECT_EQ(search_answer(outcome).dump(),
            R"({"hits":[],"unreadable":[{"folder":"~/Documents","why":"Too many open files"}],)"
            R"("note":"Tolvane couldn't look in ~/Documents (too many open files)."})");
  // Once it can be read, the answer is the plain list of hits again; a root that is a file is no folder of theirs.
  plan.roots.push_back(tree.file("home/not a folder"));
  // The expected text is built from the single hit by putting brackets round its JSON, which makes
  // it a list of one.
  EXPECT_EQ(search_answer(search_folders("report", plan)).dump(),
            to_json(find("report").at(0)).dump().insert(0, "[") + "]");
  // An outcome made by hand: each entry gives the real path, the path as shown and the error
  // number. Two folders are joined by "or", each with its own reason.
  const SearchOutcome two{{}, {{"/h/Documents", "~/Documents", EACCES}, {"/h/Music", "~/Music", EIO}}};
  EXPECT_EQ(search_answer(two)["note"],
            "Tolvane couldn't look in ~/Documents (permission denied) or ~/Music (input/output error).");
}

TEST_F(FileSearch, WhereIsWrittenFromTheHomeFolder) {
  std::string outside = tree.folder("OneDrive - Work");
  tree.file("OneDrive - Work/Plans/cloud plan.txt");
  tree.file("home/home plan.txt");
  tree.file("home/Documents/docs plan.txt");
  // Home is a root as well as Documents, which lies inside it. The closing slashes here and on the
  // home folder below must change neither the walk nor the shortening to "~".
  plan.roots = {docs, outside + "/", home};
  plan.home = home + "/";
  std::map<std::string, std::string> where;
  for (const SearchHit& hit : find("plan")) where[hit.name] = hit.where;
  EXPECT_EQ(where["docs plan.txt"], "~/Documents");
  EXPECT_EQ(where["home plan.txt"], "~");
  // A folder outside home has no short form, so its full path is shown.
  EXPECT_EQ(where["cloud plan.txt"], outside + "/Plans");
}

TEST_F(FileSearch, TheBudgetIsTestedBeforeEachFolder) {
  std::string first = tree.folder("first"), second = tree.folder("second");
  // These three entries are what the first folder costs, whether they match or not. The limits of
  // 3 and 4 below are chosen around that number.
  for (const char* name : {"a report.txt", "b.txt", "c.txt"}) tree.file(std::string("first/") + name);
  tree.file("second/z report.txt");
  plan.roots = {first, second};

  struct Case {
    const char* what;
    SearchBudget budget;
    double tick;  // seconds the clock moves on each reading
    std::vector<std::string> expected;
  };
  // The limit is tested when a folder is about to be opened. With a limit of 3, the first folder's
  // three entries use it up and the second is not opened; with 4, one entry is left and the second
  // folder is read as well.
  for (const Case& c : {
           Case{"within budget", {80000, 1.5}, 0.0, {"a report.txt", "z report.txt"}},
           Case{"entries spent by the first folder", {3, 1.5}, 0.0, {"a report.txt"}},
           Case{"one entry short of the limit", {4, 1.5}, 0.0, {"a report.txt", "z report.txt"}},
           Case{"time spent by the first folder", {80000, 1.5}, 1.0, {"a report.txt"}},
           Case{"time spent before the walk", {80000, 0.5}, 1.0, {}},
       }) {
    double now = 0;
    plan.budget = c.budget;
    // The clock moves by one tick per reading, so no real waiting is needed. With a tick of 1,
    // readings at the start and before each folder show 0 and then 1 second gone at the first
    // folder and 2 at the second: a limit of 1.5 lets in the first alone, and 0.5 neither.
    plan.clock = [&] { return now += c.tick; };
    EXPECT_THAT(found_names("report"), UnorderedElementsAreArray(c.expected)) << c.what;
  }
}

TEST_F(FileSearch, AHugeFolderIsListedWholeAndEndsTheWalk) {
  std::string big = tree.folder("big");
  // Enough entries to spend the budget inside one folder. The budget isn't tested in the middle of
  // a folder, so "report big.txt" is found wherever the listing happens to place it, and "after"
  // is then never opened.
  for (int i = 0; i < 100000; ++i) tree.file("big/f" + std::to_string(i));
  tree.file("big/report big.txt");
  tree.file("after/report after.txt");
  plan.roots = {big, tree.at("after")};
  EXPECT_THAT(found_names("report"), ElementsAre("report big.txt"));
}

TEST(SearchRoots, PersonalFoldersThenTheDesktopsOwnNamesThenOneDrive) {
  RootSources sources;
  sources.home = "/h/";
  // The two lookups are functions, so the test can answer for the desktop and the environment
  // without touching the real ones.
  sources.user_folder = [](PersonalFolder folder) -> std::optional<std::string> {
    switch (folder) {
      case PersonalFolder::desktop: return "/h/Desktop";   // the same folder: listed once
      case PersonalFolder::documents: return "/h/Dokumente/";
      case PersonalFolder::music: return "/h";             // turned off: not all of home
      case PersonalFolder::movies: return "/h/Videos";
      default: return std::nullopt;
    }
  };
  sources.env = [](const char* name) -> std::optional<std::string> {
    // One variable has a closing slash, which must go, and the other is set but empty, which must
    // give no root.
    const std::map<std::string, std::string> env = {{"OneDrive", "/mnt/od/"}, {"OneDriveCommercial", ""}};
    auto it = env.find(name);
    return it == env.end() ? std::nullopt : std::optional(it->second);
  };
  // Each folder under its usual name is followed by the desktop's own name for it when that
  // differs: "/h/Documents", then "/h/Dokumente". Music is given as home itself, which would make
  // all of home a root, so "/h/Music" stands alone.
  EXPECT_THAT(search_roots(sources),
              ElementsAre("/h/Desktop", "/h/Documents", "/h/Dokumente", "/h/Downloads", "/h/Pictures", "/h/Music",
                          "/h/Movies", "/h/Videos", "/mnt/od"));

  // Without a home the usual names can't be built, and "/h" is kept now because there is no home
  // left to compare it with.
  sources.home.clear();  // no home: only what is known for certain
  EXPECT_THAT(search_roots(sources), ElementsAre("/h/Desktop", "/h/Dokumente", "/h", "/h/Videos", "/mnt/od"));
}

// Makes hits that have nothing but a path, which is what the memory of found paths goes by. The
// end is left out: from 0 to 400 gives "/p0" to "/p399".
std::vector<SearchHit> hits_for(int from, int to) {
  std::vector<SearchHit> hits;
  for (int i = from; i < to; ++i) hits.push_back({"", "/p" + std::to_string(i), "", "", 0});
  return hits;
}

TEST(FoundPaths, KeepsTheLatest400FirstInFirstOut) {
  Found found;
  found.remember(hits_for(0, 400));
  // The memory is exactly full here. If being found again moved a path to the back, the next new
  // one would push out "/p1" and the checks below would fail.
  found.remember(hits_for(0, 1));  // found again: keeps its old place at the front
  EXPECT_TRUE(found.contains("/p0"));
  found.remember(hits_for(400, 401));
  EXPECT_FALSE(found.contains("/p0"));
  EXPECT_TRUE(found.contains("/p1"));
  EXPECT_TRUE(found.contains("/p400"));
  // "/p" is the beginning of every path kept, so a comparison by prefix would accept it.
  EXPECT_FALSE(found.contains("/p"));  // exact text only
}

// Searches finishing on the main thread while open_file looks paths up: the thread
// sanitizer build sees every access.
TEST(FoundPaths, IsSharedBetweenThreads) {
  // Room for 50 paths against 800 remembered, so paths are being dropped while other threads are
  // adding and looking up.
  Found found(50);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // Each thread has its own range, as thread 2 uses "/p2000" to "/p2199", so no path is
        // remembered twice. The lookup after it may find the path already pushed out by another
        // thread, so its result is not checked.
        found.remember(hits_for(t * 1000 + i, t * 1000 + i + 1));
        (void)found.bytes_of("/p" + std::to_string(t * 1000 + i));
      }
    });
  for (auto& thread : threads) thread.join();
  int kept = 0;
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 200; ++i) kept += found.contains("/p" + std::to_string(t * 1000 + i)) ? 1 : 0;
  // Which 50 remain depends on how the threads took turns; that there are 50 does not.
  EXPECT_EQ(kept, 50);
}

// Runs the caller's own main context until every answer has come back.
std::vector<Result> search_on_worker(const std::vector<std::string>& queries, const SearchPlan& plan, Found& found) {
  // A context of its own, made the thread's default before the searches begin, so that their
  // answers are delivered here and not to the program's main loop.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  std::vector<Result> answers;
  const GThread* caller = g_thread_self();
  // The callbacks write to answers by reference, so this function must not return before the last
  // one has run. The loop below waits for as many answers as there were queries, and each
  // iteration blocks until something is ready.
  for (const std::string& query : queries)
    search_files_async(query, plan, found, [&](Result r) {
      EXPECT_EQ(g_thread_self(), caller);
      answers.push_back(std::move(r));
    });
  while (answers.size() < queries.size()) g_main_context_iteration(context, TRUE);
  // The pop has to mirror the push, on the same thread and before the reference is given up.
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return answers;
}

TEST_F(FileSearch, WorkersAnswerOnTheCallersContextAndRememberThePaths) {
  tree.file("home/Documents/report.txt");
  tree.file("home/Documents/notes.txt");
  Found found;
  // The workers may finish in a different order from the queries, so the paths are gathered from
  // all answers and compared without order. The query "nothing" must still answer, with an empty
  // list, or the wait would not end.
  auto answers = search_on_worker({"report", "notes", "nothing"}, plan, found);
  std::vector<std::string> paths;
  for (const Result& answer : answers) {
    ASSERT_TRUE(answer.ok());
    ASSERT_TRUE(answer.value().is_array());
    for (const auto& hit : answer.value()) paths.push_back(hit["path"]);
  }
  EXPECT_THAT(paths, UnorderedElementsAreArray({docs + "/report.txt", docs + "/notes.txt"}));
  // These paths were stored by the search itself; the test never calls remember().
  EXPECT_TRUE(found.contains(docs + "/report.txt"));
  EXPECT_TRUE(found.contains(docs + "/notes.txt"));
}

}  // namespace
}  // namespace tolvane
