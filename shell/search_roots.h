// The folders a file search starts from, in the order it walks them: the personal
// folders in the home folder, each followed by the desktop's own name for it when that
// differs (a localised "Dokumente", "Videos" for Movies), then the OneDrive folders.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tolvane {

enum class PersonalFolder { desktop, documents, downloads, pictures, music, movies };

struct RootSources {
  std::string home;  // empty when unknown
  // The desktop's configured folder for a slot (XDG user folders), if any.
  std::function<std::optional<std::string>(PersonalFolder)> user_folder;
  std::function<std::optional<std::string>(const char* variable)> env;
};

std::vector<std::string> search_roots(const RootSources& sources);

// This machine: the home folder, GLib's user folders and the process's environment.
// Call on the main thread (GLib's user-folder table is not meant for workers).
RootSources machine_root_sources();

// A path without its trailing slashes ("/" stays "/").
std::string without_trailing_slash(std::string path);

}  // namespace tolvane
