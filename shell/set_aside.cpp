/*
 * Gives a damaged SQLite file a time-stamped name and later finds such files again to delete them.
 * Both halves build on the same stem and the same ".damaged-" mark, so a change to how names are
 * made must keep the prefix the removal searches for. No list of these files is stored: the
 * folder's own listing is the record.
 */
#include "set_aside.h"

#include "lib/unicode_text.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sqlite3.h>

#include <cerrno>
#include <ctime>
#include <vector>

namespace tolvane {

namespace {

constexpr const char* kAside = ".damaged-";

// The file's name split before its extension: "settings" and ".sqlite".
std::pair<std::string, std::string> stem_and_extension(const std::string& path) {
  // A dot in a folder's name starts no extension: in "/a.d/settings" the last dot comes before the
  // last slash, so the path stays whole.
  const auto dot = path.rfind('.');
  const auto slash = path.rfind('/');
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return has_extension ? std::pair{path.substr(0, dot), path.substr(dot)} : std::pair{path, std::string()};
}

// A free name for the file set aside now.
std::string aside_path(const std::string& path) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const auto [stem, extension] = stem_and_extension(path);
  std::string aside = stem + kAside + stamp + extension;
  // The stamp counts whole seconds, so a second file in the same second gets "-1" before its
  // extension, a third "-2".
  for (int n = 1; g_file_test(aside.c_str(), G_FILE_TEST_EXISTS); ++n) {
    aside = stem + kAside + stamp + "-" + std::to_string(n) + extension;
  }
  return aside;
}

}  // namespace

bool is_damage(int code) { return code == SQLITE_CORRUPT || code == SQLITE_NOTADB; }

std::string set_file_aside(const std::string& path) {
  const std::string aside = aside_path(path);
  g_rename(path.c_str(), aside.c_str());
  for (const char* tail : {"-wal", "-shm"}) {
    // SQLite finds these companions by the database's full name plus the tail, so the tail follows
    // the extension.
    const std::string from = path + tail;
    if (g_file_test(from.c_str(), G_FILE_TEST_EXISTS)) g_rename(from.c_str(), (aside + tail).c_str());
  }
  gchar* name = g_path_get_basename(aside.c_str());
  std::string named = valid_utf8(name);
  g_free(name);
  return named;
}

Result remove_set_aside(const std::string& path, const char* holding) {
  gchar* folder = g_path_get_dirname(path.c_str());
  gchar* base = g_path_get_basename(path.c_str());
  const std::string stem = stem_and_extension(base).first + kAside;
  // Names are gathered first and removed after the listing is closed. A folder that won't open
  // gives no names and a count of 0.
  GDir* dir = g_dir_open(folder, 0, nullptr);
  std::vector<std::string> gone;
  for (const char* entry = dir ? g_dir_read_name(dir) : nullptr; entry; entry = g_dir_read_name(dir)) {
    if (g_str_has_prefix(entry, stem.c_str())) gone.push_back(std::string(folder) + "/" + entry);
  }
  if (dir) g_dir_close(dir);
  g_free(base);
  g_free(folder);
  long long count = 0;
  for (const std::string& file : gone) {
    if (g_remove(file.c_str()) != 0) {
      return Result::fail("Tolvane couldn't remove " + valid_utf8(file) + ", which holds " + holding +
                          " it once set aside: " + g_strerror(errno) + ".");
    }
    // A database and its two companions count as one.
    if (!g_str_has_suffix(file.c_str(), "-wal") && !g_str_has_suffix(file.c_str(), "-shm")) ++count;
  }
  return nlohmann::ordered_json(count);
}

}  // namespace tolvane
