// What the user sets, kept by the app itself in one small SQLite file beside the kept
// conversation: the same whichever port the page came from, and apart from the web
// engine's own data. Each setting is a name and a JSON value; a value of null removes
// it. Removed words are overwritten in the file, not only unlinked. A file found damaged
// is set aside (set_aside.h) and fresh settings begun, which the page is told once. Keys
// are not kept here: they go to the desktop's keyring (secrets.h).
#pragma once

#include "lib/result.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

struct sqlite3;

namespace tolvane {

class SettingsStore {
 public:
  explicit SettingsStore(std::string path);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // Every setting kept, as an object of name → value.
  Result all();
  // Keeps `value` under `name`, or removes the setting when `value` is null.
  Result put(const std::string& name, const nlohmann::json& value);
  // The sentence saying the file was set aside as damaged: once, then none.
  std::optional<std::string> take_notice();
  // Removes for good every file once set aside as damaged, and says how many went.
  Result forget_set_aside();

  const std::string& path() const { return path_; }

 private:
  Status ensure_open();
  int begin_file();
  void set_aside(const std::string& why);
  Result failed(const char* doing);

  std::string path_;
  sqlite3* db_ = nullptr;
  std::optional<std::string> notice_;
};

}  // namespace tolvane
