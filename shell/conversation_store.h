// The conversation as kept on this computer: every message and answer in one SQLite
// file in the user's data folder, found again by its words, forgotten on request. Every
// write is one transaction that reads the user's choice and the count afresh (another
// window may have changed them), every statement takes its values as bound parameters,
// and a file SQLite finds damaged is renamed aside (never deleted) and a new one begun,
// which the page is told once. A full disk or a failing one sets nothing aside: the
// write fails, and the next call tries again.
//
// An answer written again as it streams is written at most once a second: the rewrites
// in between are held, the latest replacing the one before, and written when their
// second has passed (`write_held`), when anything else is asked of the store, or when
// the answer ends.
#pragma once

#include "lib/result.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

struct sqlite3;

namespace tolvane {

class ConversationStore {
 public:
  // How many messages are kept at most; beyond it the oldest go first.
  static constexpr int kKeep = 20000;
  // Seconds between two writes of an answer that is still streaming.
  static constexpr double kRewriteEvery = 1.0;
  // Seconds on a clock that never goes back.
  using Clock = std::function<double()>;
  static double steady_seconds();

  explicit ConversationStore(std::string path, int keep_at_most = kKeep, Clock clock = steady_seconds);
  ~ConversationStore();
  ConversationStore(const ConversationStore&) = delete;
  ConversationStore& operator=(const ConversationStore&) = delete;

  // {keep, notice, kept, oldest}: whether the user lets anything be kept, the sentence saying
  // the file was set aside (once, then null), how many messages are kept, and the time of the
  // one that goes first once there are more than the bound (null when none is kept).
  Result open();
  // One message, new or written again (an answer as it streams): `id`, `role`, `ts`,
  // `text`, `cut`, `extra` (an object of what else goes with it).
  Result put(const nlohmann::json& item);
  // The messages said in [from, to), oldest first, at most `limit` of the latest of them.
  Result between(double from, double to, int limit);
  // The time of the latest message said before `before`, or null.
  Result last_before(double before);
  // Messages holding every word of `query` (any case), newest first, at most `limit`.
  Result find(const std::string& query, int limit);
  // Removes the messages said in [from, to) for good, and says how many went.
  Result forget(double from, double to);
  // Whether anything may be kept; turning it off forgets everything, the files set aside too.
  Result set_keep(bool keep);
  // Removes for good every file once set aside as damaged, and says how many went: the
  // words in them are the user's as much as the ones kept now.
  Result forget_set_aside();

  // When the held rewrite of a streaming answer is due, on the clock; none when none is held.
  std::optional<double> held_until() const;
  // Writes the held rewrite, if any, due or not.
  Result write_held();

  const std::string& path() const { return path_; }

 private:
  struct Problem {
    int code;  // SQLite's primary result code
    std::string why;
  };
  // A rewrite not yet written, and the last write of a streaming answer.
  struct Held {
    nlohmann::json item;
    double due;
  };
  struct Written {
    std::string id;
    double at;
  };

  Status ensure_open();
  std::optional<Problem> begin_file();
  void set_aside(const std::string& why);
  void close();
  Result failed(const char* doing);
  Result write(const nlohmann::json& item);
  bool keep_to_bound();

  std::string path_;
  sqlite3* db_ = nullptr;
  std::optional<std::string> notice_;  // told once, by open()
  int keep_at_most_;
  Clock clock_;
  std::optional<Held> held_;
  std::optional<Written> written_;
};

}  // namespace tolvane
