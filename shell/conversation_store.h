// The conversation as kept on this computer: every message and answer in one SQLite
// file in the user's data folder, found again by its words, forgotten on request. Every
// write is one transaction, every statement takes its values as bound parameters, and
// a file that cannot be opened or read is renamed aside (never deleted) and a new one
// begun, which the page is told once.
#pragma once

#include "result.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

struct sqlite3;

namespace tolvane {

class ConversationStore {
 public:
  // How many messages are kept at most; beyond it the oldest go first.
  static constexpr int kKeep = 20000;

  explicit ConversationStore(std::string path, int keep_at_most = kKeep);
  ~ConversationStore();
  ConversationStore(const ConversationStore&) = delete;
  ConversationStore& operator=(const ConversationStore&) = delete;

  // {keep, notice, kept}: whether the user lets anything be kept, the sentence saying the
  // file was set aside (once, then null), and how many messages are kept.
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
  // Whether anything may be kept; turning it off forgets everything.
  Result set_keep(bool keep);

  const std::string& path() const { return path_; }

 private:
  std::optional<std::string> ensure_open();
  std::optional<std::string> begin_file();
  void set_aside(const std::string& why);
  void close();
  Result failed(const char* doing);

  std::string path_;
  sqlite3* db_ = nullptr;
  std::optional<std::string> notice_;  // told once, by open()
  bool keep_ = true;
  int keep_at_most_;
  long long count_ = 0;  // messages kept, so the bound is looked at only when it is passed
};

}  // namespace tolvane
