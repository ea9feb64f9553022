/*
 * Opens files and folders for the page and reports the user's name. A path goes through Found to
 * get its bytes, then through may_open, and only then to an Opener, whose result comes back to the
 * page as the opened name or an error sentence. Found, Opener and UserDatabase are parameters, and
 * the short overloads fill in the real ones.
 */
#include "opening.h"

#include "file_kinds.h"
#include "lib/unicode_text.h"

#include <gio/gio.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>
#include <vector>

namespace tolvane {

const char* const kOnlyFoundOpens = "Only a file found with \u201C/\u201D opens from here.";
const char* const kProgramsNotOpened = "Programs and scripts aren't opened from here: open it yourself if you're sure.";

namespace {

// The final component, ignoring trailing slashes; empty when there is none ("/", "..").
std::string_view final_component(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return (last == "." || last == ".." || last == "/") ? std::string_view() : last;
}

// Folders open in the file browser unless they are packages; files only as documents
// and media. Links are followed: what counts is what would be opened.
bool may_open(const std::string& path) {
  struct stat st {};
  // A file deleted since the search, or a link leading nowhere, is refused here.
  if (stat(path.c_str(), &st) != 0) return false;
  const std::string name = lower(final_component(path));
  const std::string_view extension = extension_of(name);
  if (S_ISDIR(st.st_mode)) return !is_package_extension(extension);
  // Anything neither folder nor regular file, such as a device or a named pipe, is refused
  // whatever its extension.
  return S_ISREG(st.st_mode) && is_openable_extension(extension);
}

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  // Takes back the callback that desktop_opener allocated, so it is freed on both the success and
  // the failure path.
  std::unique_ptr<OpenerDone> done(static_cast<OpenerDone*>(data));
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &error)) {
    (*done)(Status());
    return;
  }
  // The message is copied into text before g_clear_error frees it.
  std::string text = valid_utf8(error ? error->message : "The file could not be opened.");
  g_clear_error(&error);
  (*done)(Failure{std::move(text)});
}

// The part of the real-name field before the first comma; the rest holds office and
// telephone details.
std::string before_comma(const std::string& field) { return field.substr(0, field.find(',')); }

std::optional<UserRecord> read_user(uid_t uid) {
  // sysconf gives -1 when the system names no size; the buffer then starts at 1024 bytes.
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 1024);
  passwd entry{};
  passwd* found = nullptr;
  int error;
  // ERANGE means the entry did not fit, so the buffer doubles and the read is repeated. From 1024
  // bytes the last try has 1 MiB; if that is too small as well, the error stays set and no record
  // is returned.
  while ((error = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  // A user without an entry gives error 0 and a null found, so both are tested.
  if (error != 0 || !found) return std::nullopt;
  UserRecord record;
  // The entry's strings point into buffer, which goes away on return, so the record takes copies.
  if (entry.pw_gecos) record.real_name = entry.pw_gecos;
  if (entry.pw_name) record.login = entry.pw_name;
  return record;
}

}  // namespace

Opener desktop_opener() {
  return [](const std::string& path, OpenerDone done) {
    GFile* file = g_file_new_for_path(path.c_str());
    gchar* uri = g_file_get_uri(file);
    // The launch finishes after this function has returned, so done moves to the heap and
    // on_launched becomes its owner.
    g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, on_launched, new OpenerDone(std::move(done)));
    g_free(uri);
    g_object_unref(file);
  };
}

Outcome<std::string> file_to_open(const std::string& path, const Found& found) {
  auto bytes = found.bytes_of(path);
  // Checked first, so a path that Found does not know never reaches may_open.
  if (!bytes) return Failure{kOnlyFoundOpens};
  if (!may_open(*bytes)) return Failure{kProgramsNotOpened};
  return std::move(*bytes);
}

std::string opened_name(const std::string& path) {
  std::string_view last = final_component(path);
  return valid_utf8(last.empty() ? std::string_view(path) : last);
}

void open_file_async(std::string path, const Found& found, const Opener& opener, std::function<void(Result)> done) {
  auto file = file_to_open(path, found);
  // A refusal runs done before this function returns; otherwise done travels with the opener's
  // callback.
  if (!file.ok()) {
    done(Result::fail(file.error()));
    return;
  }
  std::string name = opened_name(path);
  opener(file.value(), [done = std::move(done), name = std::move(name)](Status opened) {
    if (!opened.ok()) done(Result::fail(opened.error()));
    else done(nlohmann::ordered_json(name));
  });
}

void open_file_async(std::string path, std::function<void(Result)> done) {
  open_file_async(std::move(path), found(), desktop_opener(), std::move(done));
}

UserDatabase system_user_database() {
  return [] { return read_user(geteuid()); };
}

Result about(const UserDatabase& users) {
  // Calling an empty std::function would throw, so a missing database counts as no entry.
  const std::optional<UserRecord> user = users ? users() : std::nullopt;
  const std::optional<std::string> login = user ? user->login : std::nullopt;
  std::string full = user && user->real_name ? before_comma(*user->real_name) : std::string();
  // Without a real name the login stands in, and the comparison below then clears it. "Guest
  // User,Room 4" with login "guest" gives "Guest User", while "Guest,Room 4" gives "". With no
  // record at all, "Unknown" matches "unknown" and is cleared too.
  if (full.empty()) full = login ? *login : "Unknown";
  std::string name = trim(full);
  if (equals_ignoring_ascii_case(name, trim(login ? *login : "unknown"))) name.clear();
  return nlohmann::ordered_json{{"name", name}, {"system", system_kind()}};
}

Result about() { return about(system_user_database()); }

// Settled when the program is built; a system that is neither Apple's nor Windows reports "linux".
const char* system_kind() {
#if defined(__APPLE__)
  return "mac";
#elif defined(_WIN32)
  return "windows";
#else
  return "linux";
#endif
}

}  // namespace tolvane
