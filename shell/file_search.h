// Finding the user's files by name: a breadth-first walk of the personal folders under
// a budget of entries and time, the eight best hits, and Found, the paths a search has
// shown the user (the only ones that may later be opened).
#pragma once

#include "lib/result.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tolvane {

struct SearchHit {
  std::string name, path, where, kind;
  double ts;
  // The path's own bytes when they are not valid UTF-8 (`path` then shows them
  // repaired); empty when `path` is exact.
  std::string raw_path = {};

  const std::string& bytes() const { return raw_path.empty() ? path : raw_path; }
};

nlohmann::ordered_json to_json(const SearchHit& hit);

// Seconds on a monotonic clock.
using Clock = std::function<double()>;

struct SearchBudget {
  std::size_t entries = 80000;
  double seconds = 1.5;
};

// Everything a walk needs from outside, so tests can hand in their own.
struct SearchPlan {
  std::vector<std::string> roots;  // walked in this order
  std::string home;                // only for writing `where`
  SearchBudget budget;
  Clock clock;  // empty: the steady clock
  int max_depth = 6;
  std::size_t max_hits = 8;
};

// This machine's roots and home, the standard budget. Call on the main thread.
SearchPlan machine_search_plan();

// What a walk went through, for measuring it.
struct WalkStats {
  std::size_t entries = 0;  // counted against the budget
  std::size_t folders = 0;  // listed
};

// A root that exists but could not be listed (no permission, no descriptor left, …):
// its files may match, so the answer must not read as "nothing matches".
struct UnreadableRoot {
  std::string path;
  std::string where;  // as the page shows folders: "~/Documents"
  int error = 0;      // errno
};

struct SearchOutcome {
  std::vector<SearchHit> hits;  // best first
  std::vector<UnreadableRoot> unreadable;
};

// The walk itself; blocking. A missing root is no failure: not every home has Music.
SearchOutcome search_folders(const std::string& query, const SearchPlan& plan, WalkStats* stats = nullptr);
std::vector<SearchHit> search(const std::string& query, const SearchPlan& plan, WalkStats* stats = nullptr);

// search_files's answer: the array of hits when every root was read; otherwise
// {"hits": [...], "unreadable": [{"folder": "~/Documents", "why": "Permission denied"}],
//  "note": "Tolvane couldn't look in ~/Documents (permission denied)."}.
nlohmann::ordered_json search_answer(const SearchOutcome& outcome);

// The paths recent searches returned: at most `capacity`, the oldest leaving first;
// a path found again keeps its place. Each is kept as the page was shown it, with the
// file system's own bytes behind it. Safe to share between threads.
class Found {
 public:
  explicit Found(std::size_t capacity = 400) : capacity_(capacity) {}

  void remember(const std::vector<SearchHit>& hits);
  bool contains(const std::string& path) const { return bytes_of(path).has_value(); }
  // The bytes to open for a path as shown, when a search returned exactly that text.
  std::optional<std::string> bytes_of(const std::string& path) const;

 private:
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::deque<std::string> order_;
  std::unordered_map<std::string, std::string> paths_;  // as shown → its bytes
};

// The process's one Found.
Found& found();

// Walks on a worker thread; calls `done` on the caller's thread-default main context
// with a JSON array of hits, after remembering them in `found`. `done` is kept, run
// and freed on the caller's thread only: it may hold the caller's UI objects.
void search_files_async(std::string query, SearchPlan plan, Found& found, std::function<void(Result)> done);

// The same over this machine's folders and the process's Found.
void search_files_async(std::string query, std::function<void(Result)> done);

}  // namespace tolvane
