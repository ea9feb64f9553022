// A SQLite file found damaged is renamed aside, never deleted, with its "-wal" and "-shm"
// ("settings.sqlite" becomes "settings.damaged-20260301-142500.sqlite"), and a new one is
// begun. Forgetting everything removes what was set aside: the words in it are the user's
// as much as the ones kept now.
#pragma once

#include "lib/result.h"

#include <string>

namespace tolvane {

// Whether SQLite's primary result code says the file is damaged, or no database at all.
bool is_damage(int code);

// Renames the file at `path` aside; the name it has now, without its folder.
std::string set_file_aside(const std::string& path);

// Removes for good every file once set aside beside `path`, and answers how many went;
// `holding` says what they hold in the sentence of one that cannot be removed.
Result remove_set_aside(const std::string& path, const char* holding);

}  // namespace tolvane
