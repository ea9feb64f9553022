// The commands the page calls through its bridge. Each call is decoded by argument name,
// then its caller is checked, then it runs; it answers a JSON value or a sentence for the user.
#pragma once

#include "platform/view.h"
#include "lib/result.h"
#include "secrets.h"
#include "settings_store.h"
#include "store_thread.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tolvane {

using SettingsWork = std::function<Result(SettingsStore&)>;

// The commands' collaborators: the window they act on and the file work done elsewhere.
struct CommandServices {
  platform::Window& window;
  std::function<void(std::string query, platform::Reply)> search_files;
  std::function<void(std::string path, platform::Reply)> open_file;
  std::function<Result()> about;
  // Listening (see listening.h): the microphone's name, starting and stopping an ear.
  std::function<void(platform::Reply)> microphone;
  std::function<void(double ear, bool continuous, bool sound, const nlohmann::json& grammar, platform::Reply)>
      start_listening;
  std::function<Result(double ear)> stop_listening;
  // The conversation kept on this computer: runs work on the store and replies with its
  // answer on the main thread; empty where nothing may be kept.
  std::function<void(StoreWork, platform::Reply)> conversations;
  // Where an exported conversation goes: the user's Downloads folder.
  std::function<std::string()> downloads;
  // What the user sets, kept beside the conversation: runs work on the settings' store and
  // replies on the main thread; empty where nothing may be kept.
  std::function<void(SettingsWork, platform::Reply)> settings;
  // The keys the user gives, in the desktop's keyring (secrets.h).
  Keyring keyring;
};

// Runs one call. `reply` is called exactly once: at once, or later on the main thread
// for the commands that wait on other work.
void dispatch(CommandServices& services, std::string_view caller, const std::string& command,
              const nlohmann::json& args, platform::Reply reply);

}  // namespace tolvane
