/*
 * Checks which paths may be opened and what the caller hears back, first with an opener that only
 * records, then with the desktop's own launcher, and last the name reported for the current user.
 * In the opening tests a path is put into `found` with remember(), goes through open_file_async(),
 * and is judged both by the answer and by what reached the opener. A path that was not remembered
 * first is refused. The desktop tests share one set of XDG folders, which must be in place before
 * GLib first reads those variables.
 */
#include "opening.h"

#include "file_tree.h"

#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tolvane {
namespace {

using testing::FileTree;

// Written out here, not taken from the code, so a changed quotation mark shows.
const std::string kOnlyFound = "Only a file found with “/” opens from here.";
const std::string kPrograms = "Programs and scripts aren't opened from here: open it yourself if you're sure.";

// An opener that opens nothing: it notes the path and answers as told.
struct RecordingOpener {
  std::vector<std::string> opened;
  std::optional<std::string> failure;
  Opener opener() {
    // The lambda holds a pointer to this recorder, so the recorder must outlive the opener. It
    // notes the path before it answers, so a failed launch is recorded too, and it calls `done`
    // before returning.
    return [this](const std::string& path, OpenerDone done) {
      opened.push_back(path);
      done(failure ? Status::fail(*failure) : Status());
    };
  }
};

class OpenFile : public ::testing::Test {
 protected:
  // Remembers paths as a search would have returned them.
  void show(const std::vector<std::string>& paths) {
    std::vector<SearchHit> hits;
    // Only the path is filled in; that is enough for the file to be let through.
    for (const std::string& path : paths) hits.push_back({"", path, "", "", 0});
    found.remember(hits);
  }

  Result open(const std::string& path) {
    // The recorder answers inside the call, so no main loop runs here and the answer must be
    // present on return. If it is missing, the test fails and gets an error result instead of
    // reading an empty optional.
    std::optional<Result> answer;
    open_file_async(path, found, recorder.opener(), [&](Result r) { answer.emplace(std::move(r)); });
    EXPECT_TRUE(answer.has_value());
    return answer ? std::move(*answer) : Result::fail("no answer");
  }

  // Folds success and failure into one string so that a table can hold either. The prefix keeps an
  // error text from passing for a file name.
  static std::string outcome(const Result& r) { return r.ok() ? r.value().get<std::string>() : "refused: " + r.error(); }

  FileTree tree;
  Found found;
  RecordingOpener recorder;
};

TEST_F(OpenFile, OpensFoundDocumentsAndFoldersButNeverProgramsOrScripts) {
  tree.file("docs/Report.PDF");
  tree.file("docs/notes.txt");
  tree.file("docs/run.sh");
  tree.file("docs/Setup.pkg");
  tree.file("docs/README");
  tree.file("docs/.txt");
  tree.file("docs/tool.exe");
  tree.folder("docs/Tool.app/Contents");
  tree.folder("docs/Trip.photoslibrary");
  // The name seems to end in an extension, yet this folder opens, while the folders Tool.app and
  // Trip.photoslibrary are refused.
  tree.folder("docs/Projects v2.0");
  tree.link("docs/latest.pdf", tree.at("docs/Report.PDF"));
  // The path has an allowed extension and is remembered like the others, but nothing is on the
  // disk by the time it is opened.
  const std::string deleted = tree.file("docs/gone.pdf");
  std::remove(deleted.c_str());

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Report.PDF", "Report.PDF"},  // extensions compare in lower case
      {"notes.txt", "notes.txt"},
      {"Projects v2.0", "Projects v2.0"},  // a folder opens in the file browser
      {"latest.pdf", "latest.pdf"},        // links are followed
      {"run.sh", "refused: " + kPrograms},
      {"Setup.pkg", "refused: " + kPrograms},
      {"tool.exe", "refused: " + kPrograms},
      {"README", "refused: " + kPrograms},
      {".txt", "refused: " + kPrograms},  // a leading dot is no extension
      {"Tool.app", "refused: " + kPrograms},
      {"Trip.photoslibrary", "refused: " + kPrograms},
      {"gone.pdf", "refused: " + kPrograms},
  };
  // Every path is remembered before the first is opened, so a refusal in this table comes from the
  // kind of file and not from a path that was never found.
  for (const auto& [name, expected] : cases) show({tree.at("docs/" + name)});
  for (const auto& [name, expected] : cases) EXPECT_EQ(outcome(open(tree.at("docs/" + name))), expected) << name;
  // The four accepted paths arrive in table order and the eight refused ones never reach the
  // opener. The link is handed over under its own path, not its target's.
  EXPECT_THAT(recorder.opened, ::testing::ElementsAre(tree.at("docs/Report.PDF"), tree.at("docs/notes.txt"),
                                                      tree.at("docs/Projects v2.0"), tree.at("docs/latest.pdf")));
}

TEST_F(OpenFile, OnlyPathsASearchReturnedExactly) {
  const std::string pdf = tree.file("docs/Report.pdf");
  EXPECT_EQ(outcome(open(pdf)), "refused: " + kOnlyFound);
  show({pdf});
  // The last two spellings lead to the same file on disk, but the text differs from what was
  // remembered, and only an exact match counts.
  for (const std::string& near : {pdf + "/", tree.root() + "/docs/../docs/Report.pdf", tree.root() + "//docs/Report.pdf"})
    EXPECT_EQ(outcome(open(near)), "refused: " + kOnlyFound) << near;
  EXPECT_EQ(outcome(open(pdf)), "Report.pdf");
  EXPECT_THAT(recorder.opened, ::testing::ElementsAre(pdf));
}

// A name in a legacy encoding is shown repaired, and the file itself is what opens.
TEST_F(OpenFile, ANameThatIsNotUtf8OpensByItsOwnBytes) {
  const std::string latin1 = tree.file("docs/caf\xE9 menu.txt");
  const std::string other = tree.file("docs/caf\xE8 menu.pdf");  // differs only in the invalid byte
  SearchPlan plan{{tree.at("docs")}, tree.root(), {}, {}};
  const std::vector<SearchHit> hits = search("menu", plan);
  ASSERT_EQ(hits.size(), 2u);
  found.remember(hits);
  for (const SearchHit& hit : hits) {
    // The path in the hit is the repaired text, so it names no file on the disk. Both files show
    // the same replacement character, and only the ending tells them apart here.
    ASSERT_TRUE(g_utf8_validate(hit.path.data(), static_cast<gssize>(hit.path.size()), nullptr)) << hit.path;
    const bool is_txt = hit.path.ends_with(".txt");
    EXPECT_EQ(outcome(open(hit.path)), is_txt ? "caf\uFFFD menu.txt" : "caf\uFFFD menu.pdf");
  }
  // The opener must get the raw bytes, so `found` has to lead from the repaired path back to the
  // real one. The order in which the search returns the two does not matter.
  EXPECT_THAT(recorder.opened, ::testing::UnorderedElementsAre(latin1, other));
}

TEST_F(OpenFile, APathPushedOutOfFoundIsRefusedAgain) {
  const std::string first = tree.file("docs/first.txt");
  show({first});
  // The first file still exists, so the refusal below can only come from `found` having dropped
  // it.
  for (int i = 0; i < 400; ++i) show({"/elsewhere/" + std::to_string(i) + ".txt"});
  EXPECT_EQ(outcome(open(first)), "refused: " + kOnlyFound);
  EXPECT_THAT(recorder.opened, ::testing::IsEmpty());
}

TEST_F(OpenFile, TheLaunchersFailureIsPassedOn) {
  const std::string pdf = tree.file("docs/Report.pdf");
  show({pdf});
  recorder.failure = "No application is registered as handling this file";
  EXPECT_EQ(outcome(open(pdf)), "refused: No application is registered as handling this file");
}

TEST(OpenedName, IsTheFinalComponentElseTheWholePath) {
  EXPECT_EQ(opened_name("/home/a/notes.txt"), "notes.txt");
  // The trailing slash is passed over; taken literally, the last component would be empty.
  EXPECT_EQ(opened_name("/home/a/Projects/"), "Projects");
  EXPECT_EQ(opened_name("/"), "/");
  EXPECT_EQ(opened_name("/home/a/bad\xff.txt"), "bad\uFFFD.txt");
}

// The desktop's real launcher, pointed by XDG files at a recording application, so a
// real open runs without starting a viewer.
class DesktopOpener : public ::testing::Test {
 protected:
  // GLib reads the XDG variables once per process, so the whole suite shares one setup.
  static void SetUpTestSuite() {
    xdg = new FileTree;
    const std::string recorder = xdg->file("bin/record");
    // Each launch appends its first argument as one line, so the log shows what was opened and in
    // which order.
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " << xdg->at("opened.log") << "\n";
    chmod(recorder.c_str(), 0755);
    std::ofstream(xdg->file("share/applications/tolvane-recorder.desktop"))
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder
        << " %f\nMimeType=text/plain;inode/directory;\n";
    std::ofstream(xdg->file("config/mimeapps.list"))
        << "[Default Applications]\ntext/plain=tolvane-recorder.desktop\ninode/directory=tolvane-recorder.desktop\n";
    xdg->link("system/mime", "/usr/share/mime");  // the type database, and no other application
    g_setenv("XDG_DATA_HOME", xdg->at("share").c_str(), TRUE);
    g_setenv("XDG_CONFIG_HOME", xdg->at("config").c_str(), TRUE);
    g_setenv("XDG_DATA_DIRS", xdg->at("system").c_str(), TRUE);
    g_setenv("XDG_CONFIG_DIRS", xdg->at("config").c_str(), TRUE);
    // With a desktop named here, GLib would also look for that desktop's own list of default
    // applications.
    g_unsetenv("XDG_CURRENT_DESKTOP");
  }
  static void TearDownTestSuite() {
    delete xdg;
    xdg = nullptr;
  }
  void SetUp() override {
    // When an earlier test in this process read them first, the machine's own applications would answer.
    if (xdg->at("share") != g_get_user_data_dir()) GTEST_SKIP() << "XDG folders already read in this process";
  }

  Result open(const std::string& path) {
    // GIO delivers an asynchronous answer to the context that is the thread's default when the
    // call starts, so the push must come before open_file_async().
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    std::optional<Result> answer;
    open_file_async(path, found, desktop_opener(), [&](Result r) { answer.emplace(std::move(r)); });
    while (!answer) g_main_context_iteration(context, TRUE);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return std::move(*answer);
  }

  // The recording application runs on its own; wait (without a deadline to assert) for its note.
  std::string recorded_after(const std::string& expected) {
    std::string text;
    // At most 200 rounds of 50 ms, about ten seconds. A log that does not exist yet reads as empty
    // text, and on running out of time the caller gets whatever was read.
    for (int i = 0; i < 200 && text.find(expected) == std::string::npos; ++i, g_usleep(50000)) {
      std::stringstream in;
      in << std::ifstream(log).rdbuf();
      text = in.str();
    }
    return text;
  }

  static inline FileTree* xdg = nullptr;
  FileTree tree;
  std::string log = xdg->at("opened.log");
  Found found;
};

TEST_F(DesktopOpener, OpensFilesAndFoldersWithTheDefaultApplication) {
  const std::string notes = tree.file("docs/notes.txt");
  const std::string folder = tree.folder("docs/Projects");
  found.remember({{"", notes, "", "", 0}, {"", folder, "", "", 0}});

  Result file_answer = open(notes);
  ASSERT_TRUE(file_answer.ok()) << file_answer.error();
  EXPECT_EQ(file_answer.value(), "notes.txt");
  Result folder_answer = open(folder);
  ASSERT_TRUE(folder_answer.ok()) << folder_answer.error();
  EXPECT_EQ(folder_answer.value(), "Projects");
  EXPECT_EQ(recorded_after(folder), notes + "\n" + folder + "\n");
}

TEST_F(DesktopOpener, AFileNoApplicationHandlesFailsWithTheLaunchersWords) {
  const std::string film = tree.file("docs/film.mkv");
  std::ofstream(film, std::ios::binary) << "\x1a\x45\xdf\xa3 matroska";  // an empty file would pass as text
  found.remember({{"", film, "", "", 0}});
  Result answer = open(film);
  ASSERT_FALSE(answer.ok());
  EXPECT_THAT(answer.error(), ::testing::Not(::testing::IsEmpty()));
  // The error must not be the refusal for programs: that shows the film passed the check on its
  // kind and failed at the launcher.
  EXPECT_NE(answer.error(), kPrograms);
}

using UserCase = std::pair<std::optional<UserRecord>, std::string>;

TEST(About, GivesTheRealNameUnlessItIsJustTheLogin) {
  // The name is the text before the first comma, trimmed, and it is dropped when it equals the
  // trimmed login without regard to case: "ADA" against " ada " gives an empty name.
  const std::vector<UserCase> cases = {
      {UserRecord{"Ada Lovelace", "ada"}, "Ada Lovelace"},
      {UserRecord{"  Ada Lovelace , Room 12, 555-0100", "ada"}, "Ada Lovelace"},
      {UserRecord{"Zoë Ärnö", "zoe"}, "Zoë Ärnö"},
      {UserRecord{"ADA", " ada "}, ""},        // the login in other letters
      {UserRecord{"", "ada"}, ""},             // no real name: the login, which is no name
      {UserRecord{",Room 12", "ada"}, ""},
      {UserRecord{std::nullopt, "ada"}, ""},
      {UserRecord{"   ", "ada"}, ""},
      {UserRecord{"Bob", std::nullopt}, "Bob"},
      {UserRecord{std::nullopt, std::nullopt}, ""},  // "Unknown" against "unknown"
      {std::nullopt, ""},                            // no entry at all
      {UserRecord{"Jos\xe9 Garc\xed" "a", "jose"}, "Jos\uFFFD Garc\uFFFDa"},
  };
  for (const auto& [user, expected] : cases) {
    Result r = about([&] { return user; });
    ASSERT_TRUE(r.ok());
    // Comparing the dumped text also fixes the order of the keys. By default dump() throws on
    // invalid UTF-8, so the Latin-1 name has to be repaired before it gets here.
    EXPECT_EQ(r.value().dump(), nlohmann::ordered_json({{"name", expected}, {"system", "linux"}}).dump())
        << (user && user->real_name ? *user->real_name : "(none)");
  }
}

TEST(About, ReadsThisMachinesUserDatabase) {
  Result r = about();
  ASSERT_TRUE(r.ok());
  // The name depends on the machine and may be empty, so only its type is checked.
  EXPECT_TRUE(r.value()["name"].is_string());
  EXPECT_EQ(r.value()["system"], "linux");
  EXPECT_TRUE(system_user_database()().has_value());
}

}  // namespace
}  // namespace tolvane
