// The file search's walk against find and single-threaded fd over one generated tree
// of personal folders (photos, documents, music, downloads, code with node_modules and
// .git), warm cache. Each benchmark reports the entries it went through per second.
//
// TOLVANE_BENCH_ENTRIES sets the tree's size (250 000 by default); the tree is kept
// in the temporary folder between runs.
#include "file_search.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// Both the generator and the searches read this list: make() creates these folders, and tree()
// hands the same paths to the walk and to the command lines.
const char* const kRoots[] = {"Desktop", "Documents", "Downloads", "Pictures", "Music", "Movies"};
// "report", the word each benchmark searches for, is one of 16 here, so about one name in sixteen
// built from a single word() matches. Changing the list changes how many hits a search has to
// collect.
const char* const kWords[] = {"report", "invoice", "holiday", "budget", "notes", "letter", "plan", "draft",
                              "summary", "meeting", "tax", "receipt", "family", "school", "trip", "garden"};
const char* const kDocs[] = {"pdf", "docx", "xlsx", "txt", "md", "pptx", "odt", "csv"};

// Writes the tree; every file and folder made is one entry.
class TreeMaker {
 public:
  TreeMaker(std::string home, std::size_t target) : home_(std::move(home)), target_(target) {}

  // The target is checked only between units, so the tree ends a little above it. The largest
  // unit, code(), adds at most 381 entries, which bounds the excess. The home folder has to exist
  // already, because mkdir makes one level at a time.
  std::size_t make() {
    for (const char* root : kRoots) folder(home_ + "/" + root);
    // The unit number picks the generator and also goes into the names: unit 8 gives 8 % 6 = 2, so
    // code() makes "app8".
    for (int unit = 0; entries_ < target_; ++unit) (this->*kUnits[unit % kUnitCount])(unit);
    return entries_;
  }

 private:
  using Unit = void (TreeMaker::*)(int);
  static constexpr int kUnitCount = 6;
  // The length is also the modulus in make(). With fewer initializers than kUnitCount, the
  // remaining entries would be null member pointers, and make() would call them.
  static const Unit kUnits[kUnitCount];

  std::string word() { return kWords[rng_() % std::size(kWords)]; }
  // Both ends are included: pick(40, 120) takes the remainder by 81, 0 to 80, and adds 40. It
  // needs low <= high.
  int pick(int low, int high) { return low + static_cast<int>(rng_() % static_cast<unsigned>(high - low + 1)); }

  // A folder that is already there makes mkdir fail and is not counted again, so units can share a
  // year, an area or an artist. Parents must be made before their children.
  void folder(const std::string& path) {
    if (mkdir(path.c_str(), 0755) == 0) ++entries_;
  }
  // Makes an empty file. Opening an existing name would count too; the unit and loop numbers in
  // the names keep them apart.
  void file(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd), ++entries_;
  }

  // Unit 16, for example, goes to year 2010 + 1 = 2011 and to an event beginning with "5", from 16
  // % 12 + 1.
  void album(int unit) {
    std::string year = home_ + "/Pictures/" + std::to_string(2010 + unit % 15);
    folder(year);
    std::string event = year + "/" + std::to_string(unit % 12 + 1) + " " + word();
    folder(event);
    // The suffix follows the index: 1 to 8 give .jpg, 9 is odd and gives .heic, 18 is even and
    // gives .mov. With i at most 120, unit * 1000 + i never repeats between albums.
    for (int i = pick(40, 120); i > 0; --i)
      file(event + "/IMG_" + std::to_string(unit * 1000 + i) + (i % 9 ? ".jpg" : i % 2 ? ".heic" : ".mov"));
  }
  void documents(int unit) {
    std::string area = home_ + "/Documents/" + word() + " " + std::to_string(unit % 40);
    folder(area);
    std::string project = area + "/" + word() + " " + std::to_string(unit);
    folder(project);
    for (int i = pick(5, 25); i > 0; --i)
      file(project + "/" + word() + " " + word() + " " + std::to_string(i) + "." + kDocs[rng_() % std::size(kDocs)]);
  }
  void code(int unit) {
    std::string project = home_ + "/Documents/Code/app" + std::to_string(unit);
    folder(home_ + "/Documents/Code");
    folder(project);
    folder(project + "/src");
    for (int i = pick(10, 30); i > 0; --i) file(project + "/src/module" + std::to_string(i) + ".py");
    // fd applies a .gitignore by default only inside a git repository, so this folder is what
    // makes the node_modules rule below count.
    folder(project + "/.git");
    folder(project + "/.git/objects");
    for (int i = pick(30, 80); i > 0; --i) file(project + "/.git/objects/" + std::to_string(rng_()));
    file(project + "/.gitignore");
    // The file was made and counted just above; this only fills it, so it adds no entry.
    std::FILE* ignore = std::fopen((project + "/.gitignore").c_str(), "w");
    if (ignore) std::fputs("node_modules/\n", ignore), std::fclose(ignore);
    std::string modules = project + "/node_modules";
    folder(modules);
    for (int p = pick(5, 12); p > 0; --p) {
      std::string package = modules + "/pkg" + std::to_string(p) + "-" + word();
      folder(package);
      folder(package + "/lib");
      for (int i = pick(5, 20); i > 0; --i) file(package + "/lib/" + word() + std::to_string(i) + ".js");
    }
  }
  void music(int unit) {
    // Only units 3, 9, 15 and so on come here, so unit % 60 takes ten values: units 3 and 63 both
    // add an album to Artist 3.
    std::string artist = home_ + "/Music/Artist " + std::to_string(unit % 60);
    folder(artist);
    std::string album = artist + "/Album " + std::to_string(unit);
    folder(album);
    for (int i = pick(8, 14); i > 0; --i) file(album + "/" + std::to_string(i) + " " + word() + ".mp3");
  }
  // Everything lands directly in one folder, which grows with the tree and gives the searches a
  // single very long directory to read.
  void downloads(int unit) {
    for (int i = pick(5, 15); i > 0; --i)
      file(home_ + "/Downloads/" + word() + "-" + std::to_string(unit) + "-" + std::to_string(i) +
           (i % 4 ? ".pdf" : ".zip"));
  }
  void movies(int unit) {
    std::string show = home_ + "/Movies/Show " + std::to_string(unit % 30);
    folder(show);
    for (int i = pick(3, 10); i > 0; --i) file(show + "/" + word() + " " + std::to_string(unit) + "x" + std::to_string(i) + ".mkv");
  }

  std::string home_;
  std::size_t target_;
  std::size_t entries_ = 0;
  // The fixed seed gives the same run of random numbers each time, so trees of one size stay
  // comparable.
  std::mt19937 rng_{42};
};

// album() stands twice, so a third of the units are photo folders.
const TreeMaker::Unit TreeMaker::kUnits[kUnitCount] = {&TreeMaker::album, &TreeMaker::documents, &TreeMaker::code,
                                                       &TreeMaker::music, &TreeMaker::album,     &TreeMaker::downloads};

struct Tree {
  std::string home;
  std::string roots;  // for the command lines
  std::vector<std::string> root_list;
};

// Built on the first call and shared by the benchmarks after that. A size that is not a number
// parses as 0, which leaves just the six root folders.
const Tree& tree() {
  static const Tree made = [] {
    const char* size = std::getenv("TOLVANE_BENCH_ENTRIES");
    const std::size_t target = size ? std::strtoul(size, nullptr, 10) : 250000;
    Tree t;
    t.home = std::filesystem::temp_directory_path().string() + "/tolvane-bench-files-" + std::to_string(target);
    // Written only after make() returns, so a tree cut short has no marker and is removed and made
    // again. It lies beside the roots, not in them, so no search meets it.
    const std::string done = t.home + "/.complete";
    if (access(done.c_str(), F_OK) != 0) {
      std::filesystem::remove_all(t.home);
      std::filesystem::create_directories(t.home);
      std::size_t made_entries = TreeMaker(t.home, target).make();
      std::fprintf(stderr, "made %zu entries under %s\n", made_entries, t.home.c_str());
      std::FILE* f = std::fopen(done.c_str(), "w");
      if (f) std::fclose(f);
    }
    for (const char* root : kRoots) {
      t.root_list.push_back(t.home + "/" + root);
      // The leading space lets the string be appended straight to a program's name or pattern, and
      // the quotes keep a path with spaces as one argument for the shell.
      t.roots += " '" + t.root_list.back() + "'";
    }
    return t;
  }();
  return made;
}

tolvane::SearchPlan plan(bool budgeted) {
  tolvane::SearchPlan p{tree().root_list, tree().home, {}, {}};
  // -1 cast to std::size_t is its largest value, so the entry limit cannot stop the walk.
  if (!budgeted) p.budget = {static_cast<std::size_t>(-1), 1e9};
  return p;
}

void walk(benchmark::State& state, bool budgeted) {
  tolvane::WalkStats stats;
  tolvane::search("report", plan(budgeted));  // warm the cache before timing
  for (auto _ : state) benchmark::DoNotOptimize(tolvane::search("report", plan(budgeted), &stats));
  state.counters["entries"] = static_cast<double>(stats.entries);
  // Multiplying by the iterations treats stats.entries as one search's count. The library then
  // divides by the elapsed time: 250 000 entries over 10 iterations in 2 s give 1 250 000 per
  // second.
  state.counters["entries/s"] = benchmark::Counter(static_cast<double>(stats.entries) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

// Reads the output to its end, so the command runs to completion. A command that cannot be started
// and one that prints nothing both give 0.
std::size_t lines_of(const std::string& command) {
  std::FILE* out = popen(command.c_str(), "r");
  if (!out) return 0;
  std::size_t lines = 0;
  for (int c; (c = std::fgetc(out)) != EOF;) lines += c == '\n';
  pclose(out);
  return lines;
}

// Runs a tool over the roots; its entries are what it lists when asked for everything it looks at.
void tool(benchmark::State& state, const std::string& program, const std::string& everything, const std::string& search) {
  // The shell's "command -v" prints a line for a program it finds and nothing for one it does not.
  if (lines_of("command -v " + program) == 0) {
    state.SkipWithError("not installed");
    return;
  }
  const std::size_t entries = lines_of(everything);  // also warms the cache
  for (auto _ : state) benchmark::DoNotOptimize(lines_of(search));
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["entries/s"] =
      benchmark::Counter(static_cast<double>(entries) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_WalkWithinBudget(benchmark::State& state) { walk(state, true); }
void BM_WalkWholeTree(benchmark::State& state) { walk(state, false); }
// find goes everywhere, hidden folders and node_modules included.
void BM_Find(benchmark::State& state) { tool(state, "find", "find" + tree().roots, "find" + tree().roots + " -iname '*report*'"); }
// fd, one thread: skips hidden entries and what .gitignore names, as the walk does.
void BM_FdOneThread(benchmark::State& state) { tool(state, "fdfind", "fdfind -j1 ." + tree().roots, "fdfind -j1 report" + tree().roots); }

}  // namespace

// Wall-clock time is used throughout because find and fd work in child processes, whose CPU time
// is not in this process's own figure.
BENCHMARK(BM_WalkWithinBudget)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WalkWholeTree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Find)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FdOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
