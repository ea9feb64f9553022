#include "conversation_store.h"

#include "lib/unicode_text.h"
#include "set_aside.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <ctime>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// `folded` holds the words in Unicode lower case, so a search of any case is one scan.
constexpr const char* kSchema = R"sql(
  CREATE TABLE IF NOT EXISTS messages(
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    id TEXT NOT NULL UNIQUE,
    role TEXT NOT NULL,
    ts REAL NOT NULL,
    text TEXT NOT NULL,
    folded TEXT NOT NULL,
    cut INTEGER NOT NULL DEFAULT 0,
    extra TEXT NOT NULL DEFAULT '{}');
  CREATE INDEX IF NOT EXISTS messages_by_time ON messages(ts);
  CREATE TABLE IF NOT EXISTS settings(name TEXT PRIMARY KEY, value INTEGER NOT NULL);
)sql";

constexpr int kMaxWords = 8;  // words of a search that are looked for

// One prepared statement, finalized when it goes.
class Statement {
 public:
  // A failed prepare or bind leaves ok_ false: later binds are skipped and step gives
  // SQLITE_ERROR, so a chain of binds needs one check at its end. Bind positions count from 1,
  // columns from 0.
  Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK; }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& text(int at, const std::string& value) {
    // SQLITE_TRANSIENT has SQLite copy the bytes during the bind, so a temporary such as
    // lower(text) in put may be gone before the statement runs.
    ok_ = ok_ && sqlite3_bind_text(stmt_, at, value.data(), int(value.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    return *this;
  }
  Statement& number(int at, double value) {
    ok_ = ok_ && sqlite3_bind_double(stmt_, at, value) == SQLITE_OK;
    return *this;
  }
  Statement& integer(int at, long long value) {
    ok_ = ok_ && sqlite3_bind_int64(stmt_, at, value) == SQLITE_OK;
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE, or the error.
  int step() { return ok_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  bool run() { return step() == SQLITE_DONE; }
  std::string column_text(int at) const {
    // The text is fetched before its byte count, since fetching may convert the value and change
    // its length. NULL reads as an empty string.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, at));
    return p ? std::string(p, std::size_t(sqlite3_column_bytes(stmt_, at))) : std::string();
  }
  double column_number(int at) const { return sqlite3_column_double(stmt_, at); }
  long long column_integer(int at) const { return sqlite3_column_int64(stmt_, at); }
  // Ask this before reading the column as text or a number: after a conversion SQLite leaves the
  // reported type undefined.
  bool column_null(int at) const { return sqlite3_column_type(stmt_, at) == SQLITE_NULL; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool ok_ = false;
};

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// A message as the page gets it back.
ordered_json item_from(const Statement& row) {
  // Columns are read by position, so a SELECT that feeds this must begin with id, role, ts, text,
  // cut, extra in that order. Text that does not parse gives a discarded value instead of
  // throwing, and extra is then an empty object.
  json extra = json::parse(row.column_text(5), nullptr, false);
  return ordered_json{{"id", row.column_text(0)},        {"role", row.column_text(1)},
                      {"ts", row.column_number(2)},       {"text", row.column_text(3)},
                      {"cut", row.column_integer(4) != 0}, {"extra", extra.is_object() ? extra : json::object()}};
}

std::string text_of(const json& item, const char* name) {
  const auto it = item.find(name);
  return it != item.end() && it->is_string() ? valid_utf8(it->get<std::string>()) : std::string();
}

// A full or failing disk, or another window holding the file a while: worth trying again.
bool is_passing(int code) { return code == SQLITE_FULL || code == SQLITE_IOERR || code == SQLITE_BUSY; }

std::string cannot_keep(int code, const std::string& why) {
  if (is_passing(code))
    return "Tolvane can't keep now what is said (" + valid_utf8(why) + "); it tries again with the next message.";
  return "Tolvane can't keep the conversation on this computer: " + valid_utf8(why) + ".";
}

int primary_code(sqlite3* db) { return db ? sqlite3_extended_errcode(db) & 0xFF : SQLITE_ERROR; }

}  // namespace

double ConversationStore::steady_seconds() { return double(g_get_monotonic_time()) / G_USEC_PER_SEC; }

ConversationStore::ConversationStore(std::string path, int keep_at_most, Clock clock)
    : path_(std::move(path)), keep_at_most_(keep_at_most), clock_(std::move(clock)) {}

ConversationStore::~ConversationStore() {
  (void)write_held();
  close();
}

void ConversationStore::close() {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

// Opens the file, checks it is whole, and makes the tables; what went wrong when it could not.
std::optional<ConversationStore::Problem> ConversationStore::begin_file() {
  gchar* folder = g_path_get_dirname(path_.c_str());
  g_mkdir_with_parents(folder, 0700);
  g_free(folder);
  if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    return Problem{primary_code(db_), db_ ? sqlite3_errmsg(db_) : "out of memory"};
  }
  sqlite3_busy_timeout(db_, 2000);
  {
    Statement check(db_, "PRAGMA quick_check");
    const int checked = check.step();
    if (checked == SQLITE_ROW && check.column_text(0) != "ok") return Problem{SQLITE_CORRUPT, check.column_text(0)};
    if (checked != SQLITE_ROW) return Problem{primary_code(db_), sqlite3_errmsg(db_)};
  }  // finished before the journal mode may change
  // WAL: a write is one short append, and a process killed in the middle of one loses only it. The
  // log is copied into the file every megabyte, and cut back after one big write made it long.
  // Deleted words are overwritten, not just unlinked from the file.
  if (!exec(db_, "PRAGMA journal_mode=WAL") || !exec(db_, "PRAGMA synchronous=NORMAL") ||
      !exec(db_, "PRAGMA wal_autocheckpoint=256") || !exec(db_, "PRAGMA journal_size_limit=2097152") ||
      !exec(db_, "PRAGMA secure_delete=ON") || !exec(db_, kSchema)) {
    return Problem{primary_code(db_), sqlite3_errmsg(db_)};
  }
  return std::nullopt;
}

void ConversationStore::set_aside(const std::string& why) {
  close();
  const std::string name = set_file_aside(path_);
  notice_ = "Tolvane couldn't read the conversations it kept (" + valid_utf8(why) + "), so it set them aside as " +
            name + " and keeps a new record from now on.";
}

// Open, or opened again after a damaged file was set aside; the sentence when neither works.
// Nothing is set aside for a disk that is full or failing: the file is kept for the next try.
Status ConversationStore::ensure_open() {
  if (db_) return {};
  auto problem = begin_file();
  if (problem && is_damage(problem->code)) {
    set_aside(problem->why);
    problem = begin_file();
  }
  if (!problem) return {};
  close();
  return Status::fail(cannot_keep(problem->code, problem->why));
}

// A statement that failed: a damaged file is set aside so the next call starts afresh.
Result ConversationStore::failed(const char* doing) {
  const int code = primary_code(db_);
  const std::string why = db_ ? sqlite3_errmsg(db_) : "not open";
  if (db_) exec(db_, "ROLLBACK");
  if (is_damage(code)) set_aside(why);
  if (is_passing(code) && doing == std::string_view("keep")) return Result::fail(cannot_keep(code, why));
  return Result::fail(std::string("Tolvane couldn't ") + doing + " the conversation: " + valid_utf8(why) + ".");
}

Result ConversationStore::open() {
  (void)write_held();
  if (const Status opened = ensure_open(); !opened.ok()) return Result::fail(opened.error());
  Statement state(db_, "SELECT (SELECT value FROM settings WHERE name = 'keep'), (SELECT count(*) FROM messages), "
                       "(SELECT ts FROM messages ORDER BY seq LIMIT 1)");
  if (state.step() != SQLITE_ROW) return failed("read");
  ordered_json answer{{"keep", state.column_null(0) || state.column_integer(0) != 0},
                      {"notice", nullptr},
                      {"kept", state.column_integer(1)},
                      {"oldest", state.column_null(2) ? ordered_json(nullptr) : ordered_json(state.column_number(2))}};
  if (notice_) answer["notice"] = *std::exchange(notice_, std::nullopt);
  return answer;
}

Result ConversationStore::put(const json& item) {
  const std::string id = text_of(item, "id");
  const std::string role = text_of(item, "role");
  const auto ts = item.find("ts");
  if (id.empty() || role.empty() || ts == item.end() || !ts->is_number() || !std::isfinite(ts->get<double>())) {
    return Result::fail("A kept message needs an id, a role and a time.");
  }
  const auto cut = item.find("cut");
  const bool streaming = cut != item.end() && cut->is_boolean() && cut->get<bool>();
  const double now = clock_();
  const bool same = held_ && text_of(held_->item, "id") == id;
  if (streaming && written_ && written_->id == id && now < written_->at + kRewriteEvery) {
    if (!same) {
      if (Result r = write_held(); !r.ok()) return r;
    }
    held_ = Held{item, written_->at + kRewriteEvery};
    return ordered_json(nullptr);
  }
  if (same) held_.reset();  // what comes now is further on
  if (Result r = write_held(); !r.ok()) return r;
  if (streaming) written_ = Written{id, now};
  else if (written_ && written_->id == id) written_.reset();
  return write(item);
}

std::optional<double> ConversationStore::held_until() const {
  return held_ ? std::optional<double>(held_->due) : std::nullopt;
}

Result ConversationStore::write_held() {
  if (!held_) return ordered_json(nullptr);
  const json item = std::move(held_->item);
  held_.reset();
  written_ = Written{text_of(item, "id"), clock_()};
  return write(item);
}

// One message in one transaction, which reads the user's choice first.
Result ConversationStore::write(const json& item) {
  if (const Status opened = ensure_open(); !opened.ok()) return Result::fail(opened.error());
  const std::string id = text_of(item, "id");
  const std::string text = text_of(item, "text");
  const auto cut = item.find("cut");
  const auto extra = item.find("extra");
  const std::string extra_text =
      extra != item.end() && extra->is_object() ? extra->dump(-1, ' ', false, json::error_handler_t::replace) : "{}";
  if (!exec(db_, "BEGIN IMMEDIATE")) return failed("keep");
  bool known = false;
  {
    Statement keep(db_, "SELECT value FROM settings WHERE name = 'keep'");
    const int kept = keep.step();
    if (kept != SQLITE_ROW && kept != SQLITE_DONE) return failed("keep");
    if (kept == SQLITE_ROW && keep.column_integer(0) == 0) {
      exec(db_, "ROLLBACK");
      return ordered_json(nullptr);
    }
    Statement row(db_, "SELECT 1 FROM messages WHERE id = ?1");
    row.text(1, id);
    const int found = row.step();
    if (found != SQLITE_ROW && found != SQLITE_DONE) return failed("keep");
    known = found == SQLITE_ROW;
  }  // both finished here: a statement left on its row holds a read open past COMMIT, and no checkpoint
     // can then complete, so the log would grow with every write
  Statement upsert(db_, R"sql(
    INSERT INTO messages(id, role, ts, text, folded, cut, extra) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)
    ON CONFLICT(id) DO UPDATE SET text = excluded.text, folded = excluded.folded, cut = excluded.cut,
      extra = excluded.extra)sql");
  upsert.text(1, id).text(2, text_of(item, "role")).number(3, item.at("ts").get<double>()).text(4, text);
  upsert.text(5, lower(text)).integer(6, cut != item.end() && cut->is_boolean() && cut->get<bool>());
  upsert.text(7, extra_text);
  if (!upsert.run() || (!known && !keep_to_bound()) || !exec(db_, "COMMIT")) return failed("keep");
  return ordered_json(nullptr);
}

// The oldest go once there are more than the bound. The span of the numbers given says at
// once, in most cases, that there are not; counting is done only when it is wider.
bool ConversationStore::keep_to_bound() {
  Statement span(db_, "SELECT (SELECT max(seq) FROM messages) - (SELECT min(seq) FROM messages) + 1");
  if (span.step() != SQLITE_ROW) return false;
  if (span.column_integer(0) <= keep_at_most_) return true;
  Statement bound(db_, R"sql(
    DELETE FROM messages WHERE seq <= (SELECT seq FROM messages ORDER BY seq DESC LIMIT 1 OFFSET ?1))sql");
  bound.integer(1, keep_at_most_);
  return bound.run();
}

Result ConversationStore::between(double from, double to, int limit) {
  (void)write_held();
  if (const Status opened = ensure_open(); !opened.ok()) return Result::fail(opened.error());
  Statement rows(db_, R"sql(
    SELECT * FROM (SELECT id, role, ts, text, cut, extra, seq FROM messages WHERE ts >= ?1 AND ts < ?2
                   ORDER BY ts DESC, seq DESC LIMIT ?3)
    ORDER BY ts, seq)sql");
  rows.number(1, from).number(2, to).integer(3, limit);
  ordered_json items = ordered_json::array();
  int step;
  while ((step = rows.step()) == SQLITE_ROW) items.push_back(item_from(rows));
  if (step != SQLITE_DONE) return failed("read");
  return items;
}

Result ConversationStore::last_before(double before) {
  (void)write_held();
  if (const Status opened = ensure_open(); !opened.ok()) return Result::fail(opened.error());
  Statement row(db_, "SELECT max(ts) FROM messages WHERE ts < ?1");
  row.number(1, before);
  if (row.step() != SQLITE_ROW) return failed("read");
  return row.column_null(0) ? ordered_json(nullptr) : ordered_json(row.column_number(0));
}

Result ConversationStore::find(const std::string& query, int limit) {
  (void)write_held();
  if (const Status opened = ensure_open(); !opened.ok()) return Result::fail(opened.error());
  std::vector<std::string> words = lower_words(query);
  if (words.size() > kMaxWords) words.resize(kMaxWords);
  if (words.empty()) return ordered_json::array();
  // One "instr(folded, ?n) > 0" per word: the words are only ever bound values.
  std::string sql = "SELECT id, role, ts, text, cut, extra FROM messages WHERE 1";
  for (std::size_t i = 0; i < words.size(); ++i) sql += " AND instr(folded, ?" + std::to_string(i + 2) + ") > 0";
  sql += " ORDER BY ts DESC, seq DESC LIMIT ?1";
  Statement rows(db_, sql.c_str());
  rows.integer(1, limit);
  for (std::size_t i = 0; i < words.size(); ++i) rows.text(int(i + 2), words[i]);
  ordered_json items = ordered_json::array();
  int step;
  while ((step = rows.step()) == SQLITE_ROW) items.push_back(item_from(rows));
  if (step != SQLITE_DONE) return failed("search");
  return items;
}

Result ConversationStore::forget(double from, double to) {
  if (Result r = write_held(); !r.ok()) return r;
  if (const Status opened = ensure_open(); !opened.ok()) return Result::fail(opened.error());
  if (!exec(db_, "BEGIN IMMEDIATE")) return failed("forget");
  Statement gone(db_, "DELETE FROM messages WHERE ts >= ?1 AND ts < ?2");
  gone.number(1, from).number(2, to);
  if (!gone.run()) return failed("forget");
  const auto count = sqlite3_changes(db_);
  if (!exec(db_, "COMMIT")) return failed("forget");
  // The log's copies of the forgotten pages go too.
  exec(db_, "PRAGMA wal_checkpoint(TRUNCATE)");
  return ordered_json(count);
}

Result ConversationStore::set_keep(bool keep) {
  if (!keep) held_.reset();
  if (Result r = write_held(); !r.ok()) return r;
  if (const Status opened = ensure_open(); !opened.ok()) return Result::fail(opened.error());
  if (!exec(db_, "BEGIN IMMEDIATE")) return failed("change");
  Statement setting(db_, "INSERT INTO settings(name, value) VALUES('keep', ?1) "
                         "ON CONFLICT(name) DO UPDATE SET value = excluded.value");
  setting.integer(1, keep ? 1 : 0);
  Statement gone(db_, "DELETE FROM messages WHERE ?1 = 0");
  gone.integer(1, keep ? 1 : 0);
  if (!setting.run() || !gone.run() || !exec(db_, "COMMIT")) return failed("change");
  exec(db_, "PRAGMA wal_checkpoint(TRUNCATE)");
  if (!keep) {
    if (Result r = forget_set_aside(); !r.ok()) return r;
  }
  return ordered_json(keep);
}

// Every "conversations.damaged-….sqlite" beside the file, with its "-wal" and "-shm".
Result ConversationStore::forget_set_aside() { return remove_set_aside(path_, "conversations"); }

}  // namespace tolvane
