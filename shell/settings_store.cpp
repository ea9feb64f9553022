/*
 * Keeps settings as rows of JSON text and opens the database lazily, on the first read or write.
 * Reads and writes start at ensure_open and run a Prepared statement; an SQLite error goes through
 * failed, which drops the connection so that the next call opens again. A null db_ therefore means
 * "not open yet", and damage found at opening or later leads to set_aside, which leaves a notice
 * to be taken once.
 */
#include "settings_store.h"

#include "lib/unicode_text.h"
#include "set_aside.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sqlite3.h>

#include <optional>
#include <utility>

namespace tolvane {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// The values are JSON text, as the page gives them.
constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS settings(name TEXT PRIMARY KEY, value TEXT NOT NULL)";

// One prepared statement, finalized when it goes.
struct Prepared {
  Prepared(sqlite3* db, const char* sql) { ok = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK; }
  ~Prepared() { sqlite3_finalize(stmt); }
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;
  // Parameters count from 1, while the columns read by text count from 0. After a failed prepare
  // or bind, later binds do nothing and step answers SQLITE_ERROR, so callers need only check the
  // end of the chain.
  bool bind(int at, const std::string& text) {
    ok = ok && sqlite3_bind_text(stmt, at, text.data(), int(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    return ok;
  }
  int step() { return ok ? sqlite3_step(stmt) : SQLITE_ERROR; }
  std::string text(int at) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, at));
    return p ? std::string(p, std::size_t(sqlite3_column_bytes(stmt, at))) : std::string();
  }
  sqlite3_stmt* stmt = nullptr;
  bool ok = false;
};

// The low byte of an extended code is its primary code: 267 (SQLITE_CORRUPT_VTAB) gives 11,
// SQLITE_CORRUPT, which is_damage can match. No handle at all means SQLite could not allocate one.
int primary_code(sqlite3* db) { return db ? sqlite3_extended_errcode(db) & 0xFF : SQLITE_NOMEM; }

}  // namespace

SettingsStore::SettingsStore(std::string path) : path_(std::move(path)) {}

SettingsStore::~SettingsStore() {
  if (db_) sqlite3_close(db_);
}

// The file opened and its table made, only the user able to read it: SQLITE_OK, or why not.
int SettingsStore::begin_file() {
  gchar* folder = g_path_get_dirname(path_.c_str());
  g_mkdir_with_parents(folder, 0700);
  g_free(folder);
  const int opened =
      sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  g_chmod(path_.c_str(), 0600);
  // On failure db_ stays set, because ensure_open still reads the error message from it.
  if (opened != SQLITE_OK) return primary_code(db_);
  sqlite3_busy_timeout(db_, 2000);
  // Opening alone may not read the file's contents, so damage can first show in these statements.
  // secure_delete is a setting of the connection and is made again at each opening.
  if (sqlite3_exec(db_, "PRAGMA secure_delete=ON", nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return primary_code(db_);
  }
  return SQLITE_OK;
}

void SettingsStore::set_aside(const std::string& why) {
  sqlite3_close(db_);
  db_ = nullptr;
  // A notice not yet taken is replaced by the newer one.
  notice_ = "Tolvane couldn't read the settings it kept (" + valid_utf8(why) + "), so it set them aside as " +
            set_file_aside(path_) + " and begins with fresh settings.";
}

// Open, or opened again after a damaged file was set aside; the sentence when neither works.
Status SettingsStore::ensure_open() {
  if (db_) return {};
  int code = begin_file();
  if (is_damage(code)) {
    set_aside(sqlite3_errmsg(db_));
    // Tried once more only: if the new file fails too, the sentence below is the answer.
    code = begin_file();
  }
  if (code == SQLITE_OK) return {};
  const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
  sqlite3_close(db_);
  db_ = nullptr;
  return Status::fail("Tolvane can't keep your settings on this computer: " + valid_utf8(why) + ".");
}

// The next call opens the file afresh, or a new one where it was damaged.
Result SettingsStore::failed(const char* doing) {
  // Copied before anything is closed, since the message's memory belongs to the connection. The
  // failed call is not retried, even when the file was set aside.
  const std::string why = sqlite3_errmsg(db_);
  if (is_damage(primary_code(db_))) {
    set_aside(why);
  } else {
    sqlite3_close(db_);
    db_ = nullptr;
  }
  return Result::fail(std::string("Tolvane couldn't ") + doing + " your settings: " + valid_utf8(why) + ".");
}

std::optional<std::string> SettingsStore::take_notice() { return std::exchange(notice_, std::nullopt); }

// Needs no open database, and the settings file in use stays, as its name lacks the ".damaged-"
// mark.
Result SettingsStore::forget_set_aside() { return remove_set_aside(path_, "settings"); }

Result SettingsStore::all() {
  if (const Status opened = ensure_open(); !opened.ok()) return Result::fail(opened.error());
  Prepared rows(db_, "SELECT name, value FROM settings ORDER BY name");
  ordered_json values = ordered_json::object();
  int step;
  while ((step = rows.step()) == SQLITE_ROW) {
    // A value that is no JSON (written by hand) reads as nothing kept.
    json value = json::parse(rows.text(1), nullptr, false);
    // The parse was told not to throw, so bad text arrives here as a discarded value and only that
    // one setting is skipped.
    if (!value.is_discarded()) values[rows.text(0)] = value;
  }
  // A failed prepare also ends here, as step then gives SQLITE_ERROR without a row. An empty table
  // ends in SQLITE_DONE and answers {}.
  if (step != SQLITE_DONE) return failed("read");
  return values;
}

Result SettingsStore::put(const std::string& name, const json& value) {
  if (const Status opened = ensure_open(); !opened.ok()) return Result::fail(opened.error());
  if (value.is_null()) {
    Prepared gone(db_, "DELETE FROM settings WHERE name = ?1");
    // Deleting a name that was never kept also ends in SQLITE_DONE, so it succeeds.
    if (!gone.bind(1, name) || gone.step() != SQLITE_DONE) return failed("change");
    return ordered_json(nullptr);
  }
  Prepared kept(db_, "INSERT INTO settings(name, value) VALUES(?1, ?2) "
                     "ON CONFLICT(name) DO UPDATE SET value = excluded.value");
  // Invalid UTF-8 inside the value is written as replacement characters; the default handler would
  // throw.
  if (!kept.bind(1, name) || !kept.bind(2, value.dump(-1, ' ', false, json::error_handler_t::replace)) ||
      kept.step() != SQLITE_DONE) {
    return failed("keep");
  }
  return ordered_json(nullptr);
}

}  // namespace tolvane
