/*
 * Merges three sources, the home path, a user-folder lookup and an environment lookup, into one
 * ordered list without duplicates. search_roots sees the machine only through RootSources, so a
 * caller can supply its own lookups, while machine_root_sources fills them from GLib and the
 * process. The personal table serves both sides: its row order sets the order of the roots, and
 * its last column picks GLib's folder. Whether a folder exists is not checked.
 */
#include "search_roots.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>

namespace tolvane {
namespace {

struct PersonalRow {
  PersonalFolder folder;
  const char* name;
  GUserDirectory xdg;
};

const PersonalRow kPersonal[] = {
    {PersonalFolder::desktop, "Desktop", G_USER_DIRECTORY_DESKTOP},
    {PersonalFolder::documents, "Documents", G_USER_DIRECTORY_DOCUMENTS},
    {PersonalFolder::downloads, "Downloads", G_USER_DIRECTORY_DOWNLOAD},
    {PersonalFolder::pictures, "Pictures", G_USER_DIRECTORY_PICTURES},
    {PersonalFolder::music, "Music", G_USER_DIRECTORY_MUSIC},
    {PersonalFolder::movies, "Movies", G_USER_DIRECTORY_VIDEOS},
};

const char* const kOneDriveVariables[] = {"OneDrive", "OneDriveConsumer", "OneDriveCommercial"};

// Compares exact text, so paths must lose their trailing slashes first; a repeated root keeps its
// earlier place.
void add_once(std::vector<std::string>& roots, std::string root) {
  if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(std::move(root));
}

}  // namespace

std::string without_trailing_slash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::vector<std::string> search_roots(const RootSources& sources) {
  std::vector<std::string> roots;
  const std::string home = without_trailing_slash(sources.home);
  for (const PersonalRow& row : kPersonal) {
    // A home of "/" is dropped before joining, giving "/Music" rather than "//Music", which would
    // not match a configured "/Music".
    if (!home.empty()) add_once(roots, (home == "/" ? "" : home) + "/" + row.name);
    auto configured = sources.user_folder ? sources.user_folder(row.folder) : std::nullopt;
    // xdg-user-dirs turns a folder off by pointing it at the home folder itself;
    // walking all of home in its place would bury the personal folders.
    if (configured && !configured->empty()) {
      std::string folder = without_trailing_slash(*configured);
      if (folder != home) add_once(roots, folder);
    }
  }
  for (const char* variable : kOneDriveVariables) {
    auto value = sources.env ? sources.env(variable) : std::nullopt;
    if (value && !value->empty()) add_once(roots, without_trailing_slash(*value));
  }
  return roots;
}

RootSources machine_root_sources() {
  RootSources sources;
  const char* home = g_get_home_dir();
  sources.home = home ? home : "";
  // GLib is read when search_roots calls this, not when it is assigned, so that call belongs on
  // the main thread too.
  sources.user_folder = [](PersonalFolder folder) -> std::optional<std::string> {
    for (const PersonalRow& row : kPersonal)
      if (row.folder == folder) {
        const char* dir = g_get_user_special_dir(row.xdg);
        // GLib returns null for a folder that is not set, and a std::string must not be built from
        // null.
        if (dir) return std::string(dir);
      }
    return std::nullopt;
  };
  sources.env = [](const char* variable) -> std::optional<std::string> {
    const char* value = std::getenv(variable);
    if (value) return std::string(value);
    return std::nullopt;
  };
  return sources;
}

}  // namespace tolvane
