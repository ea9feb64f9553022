// Opening a file or folder a search has shown the user, in its own application, and
// never a program, a script or a path the user was not shown; and `about`, the name
// the computer knows its user by.
#pragma once

#include "file_search.h"
#include "lib/result.h"

#include <functional>
#include <optional>
#include <string>

namespace tolvane {

extern const char* const kOnlyFoundOpens;
extern const char* const kProgramsNotOpened;

// Opens a path with its default application and reports when the launcher is done:
// nothing on success, else the launcher's error text.
using OpenerDone = std::function<void(Status opened)>;
using Opener = std::function<void(const std::string& path, OpenerDone done)>;

// The desktop's default-application launcher (GIO), reporting on the caller's
// thread-default main context.
Opener desktop_opener();

// The file system's bytes of `path` (as the page was shown it)
// when it may be opened, else the sentence refusing it.
Outcome<std::string> file_to_open(const std::string& path, const Found& found);

// What an opened path is called: its final component, else the whole path.
std::string opened_name(const std::string& path);

void open_file_async(std::string path, const Found& found, const Opener& opener, std::function<void(Result)> done);

// The same with the process's Found and the desktop's launcher; `done` runs on the
// caller's main context once the launcher has finished, so the main loop never waits.
void open_file_async(std::string path, std::function<void(Result)> done);

// One entry of the user database, as far as it could be read.
struct UserRecord {
  std::optional<std::string> real_name;  // the whole real-name (GECOS) field
  std::optional<std::string> login;
};

// The entry of the process's effective user, or nothing when it cannot be read.
using UserDatabase = std::function<std::optional<UserRecord>()>;
UserDatabase system_user_database();

// {"name": the user's real name or "", "system": the kind of computer}.
Result about(const UserDatabase& users);
Result about();

// The kind of computer this build runs on, as `about` names it.
const char* system_kind();

}  // namespace tolvane
