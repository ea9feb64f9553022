#include "file_search.h"

#include "file_kinds.h"
#include "search_roots.h"
#include "lib/unicode_text.h"

#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <unordered_set>
#include <exception>
#include <memory>
#include <string_view>

namespace tolvane {
namespace {

// Above this many, candidates are cut back to the best few while walking, so an empty
// query over 80 000 entries never holds them all. Cutting is safe: a candidate already
// worse than `max_hits` others can never climb back.
constexpr std::size_t kCandidateSlack = 1024;

struct Folder {
  std::string shown;      // the path as reached from its root, for `path` and `where`
  std::string canonical;  // fully resolved; empty for a root until it is taken
  int depth;
};

struct Candidate {
  bool starts;
  double ts;
  std::uint64_t seq;      // order of discovery, so the sort is stable
  std::size_t folder;     // index into the listed folders
  std::string name;       // as the file system gives it
  bool is_folder;
};

bool better(const Candidate& a, const Candidate& b) {
  if (a.starts != b.starts) return a.starts;
  if (a.ts != b.ts) return a.ts > b.ts;
  return a.seq < b.seq;
}

double steady_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Names beginning with "." or "~" are the system's or an editor's, not the user's.
bool is_hidden(std::string_view name) {
  return name[0] == '.' || name[0] == '~' || equals_ignoring_ascii_case(name, "desktop.ini");
}

double modified_seconds(const struct stat& st) {
  if (st.st_mtim.tv_sec < 0) return 0;
  return static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
}

std::string joined(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string where_of(const std::string& folder, const std::string& home) {
  if (home.empty()) return folder;
  if (folder == home) return "~";
  const std::string below = home == "/" ? home : home + "/";
  if (folder.compare(0, below.size(), below) == 0) return "~/" + folder.substr(below.size());
  return folder;
}

std::string canonical_path(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

class Walk {
 public:
  Walk(const std::string& query, const SearchPlan& plan)
      : plan_(plan),
        words_(lower_words(query)),
        lower_query_(lower(trim(query))),
        clock_(plan.clock ? plan.clock : Clock(steady_seconds)),
        home_(without_trailing_slash(plan.home)) {}

  SearchOutcome run(WalkStats* stats) {
    const double start = clock_();
    for (const std::string& root : plan_.roots) queue_.push_back({without_trailing_slash(root), "", 0});
    while (!queue_.empty()) {
      Folder folder = std::move(queue_.front());
      queue_.pop_front();
      // The budget is checked between folders only: a folder once started is listed whole.
      if (entries_ >= plan_.budget.entries || clock_() - start > plan_.budget.seconds) break;
      if (folder.canonical.empty()) folder.canonical = canonical_path(folder.shown);
      const int error = folder.canonical.empty() ? errno : 0;
      if (!error && !visited_.insert(folder.canonical).second) continue;
      const int failed = error ? error : list(folder);
      // A root that is not there, or is not a folder, is only not this user's; any other
      // failure hides files that may match.
      if (failed && folder.depth == 0 && failed != ENOENT && failed != ENOTDIR)
        unreadable_.push_back({folder.shown, valid_utf8(where_of(folder.shown, home_)), failed});
    }
    if (stats) *stats = {entries_, listed_.size()};
    return {best_hits(), std::move(unreadable_)};
  }

 private:
  // Lists the folder; gives the errno when it cannot be opened, else 0.
  int list(const Folder& folder) {
    int fd = open(folder.canonical.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    DIR* dir = fdopendir(fd);
    if (!dir) {
      const int error = errno;
      close(fd);
      return error;
    }
    const std::size_t index = listed_.size();
    listed_.push_back(folder.shown);
    while (const dirent* entry = readdir(dir)) consider(dirfd(dir), *entry, index, folder);
    closedir(dir);
    return 0;
  }

  void consider(int dir_fd, const dirent& entry, std::size_t index, const Folder& folder) {
    const std::string_view name = entry.d_name;
    if (name == "." || name == "..") return;
    ++entries_;
    if (is_hidden(name)) return;

    // The listing's entry type tells folders and links apart; only a file system that
    // does not fill it in costs a stat here. Links are never folders: they are not followed.
    struct stat st {};
    bool have_stat = false;
    if (entry.d_type == DT_UNKNOWN) {
      if (fstatat(dir_fd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
      have_stat = true;
    }
    const bool is_folder = have_stat ? S_ISDIR(st.st_mode) : entry.d_type == DT_DIR;

    lower_into(name, lower_name_);
    if (matches()) {
      if (!have_stat && fstatat(dir_fd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
      const bool starts = !lower_query_.empty() && lower_name_.compare(0, lower_query_.size(), lower_query_) == 0;
      keep({starts, modified_seconds(st), seq_++, index, std::string(name), is_folder});
    }
    if (is_folder && enters(name, folder.depth + 1))
      queue_.push_back({joined(folder.shown, name), joined(folder.canonical, name), folder.depth + 1});
  }

  bool matches() const {
    return std::all_of(words_.begin(), words_.end(),
                       [&](const std::string& word) { return lower_name_.find(word) != std::string::npos; });
  }

  bool enters(std::string_view name, int depth) const {
    return depth <= plan_.max_depth && !is_never_entered(name) && !is_package_extension(extension_of(lower_name_));
  }

  void keep(Candidate candidate) {
    candidates_.push_back(std::move(candidate));
    if (candidates_.size() >= plan_.max_hits + kCandidateSlack) cut_to_best();
  }

  void cut_to_best() {
    const std::size_t n = std::min(plan_.max_hits, candidates_.size());
    std::partial_sort(candidates_.begin(), candidates_.begin() + static_cast<std::ptrdiff_t>(n), candidates_.end(),
                      better);
    candidates_.resize(n);
  }

  std::vector<SearchHit> best_hits() {
    cut_to_best();
    std::vector<SearchHit> hits;
    for (const Candidate& c : candidates_) hits.push_back(hit_of(c));
    return hits;
  }

  SearchHit hit_of(const Candidate& c) const {
    const std::string& folder = listed_[c.folder];
    std::string lower_name = lower(c.name);
    std::string path = joined(folder, c.name);
    std::string shown = valid_utf8(path);
    std::string raw = shown == path ? std::string() : std::move(path);
    return {valid_utf8(c.name), std::move(shown), valid_utf8(where_of(folder, home_)),
            c.is_folder ? "folder" : kind_of(extension_of(lower_name)), c.ts, std::move(raw)};
  }

  const SearchPlan& plan_;
  const std::vector<std::string> words_;
  const std::string lower_query_;
  const Clock clock_;
  const std::string home_;
  std::deque<Folder> queue_;
  std::unordered_set<std::string> visited_;
  std::vector<std::string> listed_;
  std::vector<Candidate> candidates_;
  std::vector<UnreadableRoot> unreadable_;
  std::size_t entries_ = 0;
  std::uint64_t seq_ = 0;
  std::string lower_name_;  // reused for every entry
};

// ---- the worker --------------------------------------------------------------------

// One search, owned by its completion callback, which always runs on the caller's
// thread: the caller's `done` may hold its UI objects, and is never touched, nor freed,
// anywhere else. (GLib may drop a task's last reference, and free what the task owns,
// on the worker; the task owns nothing of ours.)
struct SearchJob {
  std::string query;
  SearchPlan plan;
  Found* found;
  std::function<void(Result)> done;
  SearchOutcome outcome;  // written by the worker
};

// GLib's queues already order the hand-offs between the caller and the worker; taking
// this lock on both sides makes that order visible to the thread sanitizer, which
// cannot see GLib's own locks.
std::mutex handoff;
void handed_over() { const std::lock_guard lock(handoff); }

void walk_in_thread(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<SearchJob*>(data);
  handed_over();
  try {
    job->outcome = search_folders(job->query, job->plan);
    handed_over();
    g_task_return_boolean(task, TRUE);
  } catch (const std::exception& e) {
    handed_over();
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_FAILED, "%s", e.what());
  }
}

void on_walked(GObject*, GAsyncResult* result, gpointer data) {
  handed_over();
  const std::unique_ptr<SearchJob> job(static_cast<SearchJob*>(data));
  GTask* task = G_TASK(result);
  GError* error = nullptr;
  if (!g_task_propagate_boolean(task, &error)) {
    std::string text = valid_utf8(error ? error->message : "The search stopped unexpectedly.");
    g_clear_error(&error);
    job->done(Result::fail(std::move(text)));
    return;
  }
  job->found->remember(job->outcome.hits);
  job->done(search_answer(job->outcome));
}

}  // namespace

nlohmann::ordered_json to_json(const SearchHit& hit) {
  return {{"name", hit.name}, {"path", hit.path}, {"where", hit.where}, {"kind", hit.kind}, {"ts", hit.ts}};
}

SearchPlan machine_search_plan() {
  RootSources sources = machine_root_sources();
  SearchPlan plan;
  plan.roots = search_roots(sources);
  plan.home = sources.home;
  return plan;
}

SearchOutcome search_folders(const std::string& query, const SearchPlan& plan, WalkStats* stats) {
  return Walk(query, plan).run(stats);
}

std::vector<SearchHit> search(const std::string& query, const SearchPlan& plan, WalkStats* stats) {
  return search_folders(query, plan, stats).hits;
}

nlohmann::ordered_json search_answer(const SearchOutcome& outcome) {
  nlohmann::ordered_json hits = nlohmann::ordered_json::array();
  for (const SearchHit& hit : outcome.hits) hits.push_back(to_json(hit));
  if (outcome.unreadable.empty()) return hits;
  nlohmann::ordered_json unreadable = nlohmann::ordered_json::array();
  std::string note = "Tolvane couldn't look in ";
  for (std::size_t i = 0; i < outcome.unreadable.size(); ++i) {
    const UnreadableRoot& root = outcome.unreadable[i];
    std::string why = valid_utf8(g_strerror(root.error));
    unreadable.push_back({{"folder", root.where}, {"why", why}});
    if (!why.empty() && why[0] >= 'A' && why[0] <= 'Z') why[0] = static_cast<char>(why[0] - 'A' + 'a');
    if (i > 0) note += i + 1 == outcome.unreadable.size() ? " or " : ", ";
    note += root.where + " (" + why + ")";
  }
  return {{"hits", std::move(hits)}, {"unreadable", std::move(unreadable)}, {"note", note + "."}};
}

void Found::remember(const std::vector<SearchHit>& hits) {
  std::lock_guard lock(mutex_);
  for (const SearchHit& hit : hits) {
    // Two names that differ only in invalid bytes are shown alike; the latest found is opened.
    const auto [it, added] = paths_.insert_or_assign(hit.path, hit.bytes());
    if (added) order_.push_back(hit.path);
  }
  while (order_.size() > capacity_) {
    paths_.erase(order_.front());
    order_.pop_front();
  }
}

std::optional<std::string> Found::bytes_of(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto it = paths_.find(path);
  if (it == paths_.end()) return std::nullopt;
  return it->second;
}

Found& found() {
  static Found the_found;
  return the_found;
}

void search_files_async(std::string query, SearchPlan plan, Found& found, std::function<void(Result)> done) {
  auto* job = new SearchJob{std::move(query), std::move(plan), &found, std::move(done), {}};
  // The task calls back on the thread-default main context of this, the calling, thread,
  // and the callback frees the job there.
  GTask* task = g_task_new(nullptr, nullptr, on_walked, job);
  g_task_set_task_data(task, job, nullptr);
  handed_over();
  g_task_run_in_thread(task, walk_in_thread);
  g_object_unref(task);
}

void search_files_async(std::string query, std::function<void(Result)> done) {
  search_files_async(std::move(query), machine_search_plan(), found(), std::move(done));
}

}  // namespace tolvane
