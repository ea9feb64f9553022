// The window shell as the rest of the program sees it: one window holding labelled web
// views, the handlers a view reports to, and the start-up entry. Only platform/gtk/
// implements these; commands, site views and start-up are written against them, so
// tests drive them with fakes and no display.
#pragma once

#include "lib/result.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::platform {

// In the window's logical units, from the top left of its content area.
struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};


enum class Load { started, finished };

// Why a load failed, as the engine said it: its error's domain and code, and its own sentence.
struct LoadFailure {
  std::string domain;
  int code = 0;
  std::string message;
};

struct DownloadOutcome {
  std::string destination;  // the saved file's path; may be empty
  std::string uri;          // the address downloaded
  bool ok = false;
  std::string error = {};   // when the shell itself stopped it: the sentence saying why
};

// Why a view's web process ended.
enum class Ended { crashed, out_of_memory, unresponsive };

// What a view tells its owner. Any of them may be left empty.
struct ViewHandlers {
  // Asked before a navigation of the page or of any frame in it; false refuses it.
  std::function<bool(const std::string& uri)> allow_navigation;
  // Asked once a new page's answer has come, before any of it is shown or run (the
  // engine cannot tell a frame's navigation from the page's before this); false
  // refuses the page, which leaves the one shown as it was.
  std::function<bool(const std::string& uri)> allow_page;
  // A new page's load failed before any of it came (a host that does not resolve, a
  // refused connection); true keeps the page shown as it was, in place of the engine's
  // error page.
  std::function<bool(const std::string& uri)> page_failed;
  // A page's load failed before any of it came, for whatever reason; a load stopped because
  // another replaced it, or because it became a download or was refused, is no failure.
  std::function<void(const std::string& uri, const LoadFailure&)> failed;
  // The page asked for a new window at `uri`; the window itself is always refused.
  std::function<void(const std::string& uri)> new_window;
  std::function<void(const std::string& uri, Load)> load;
  std::function<void(const std::string& title)> title;
  std::function<void(const DownloadOutcome&)> downloaded;
  // The view's web process ended: it crashed or was killed, ran out of memory, or stopped
  // responding and was ended. The view keeps its last frame, taking no input, until it is
  // given a page again. With this handler, a process that stops responding is ended.
  std::function<void(Ended)> process_ended;
};

// A call from a page through its bridge: the caller's label, the command, its
// arguments. `reply` must be called exactly once, on the main thread.
using Reply = std::function<void(Result)>;
using CommandCall = std::function<void(std::string_view caller, const std::string& command,
                                       const nlohmann::json& args, Reply reply)>;

struct ViewSpec {
  std::string label;
  std::string url;
  std::string user_agent;      // empty: the engine's own
  std::optional<Rect> rect;    // none: covers the whole window and follows its size
  ViewHandlers handlers;
  CommandCall commands;        // empty: the page gets no bridge at all
  std::string bridge_origin;   // the one origin whose top frame gets the bridge
  bool autoplay = false;       // media may play with sound without a click first
  // The page gets SharedArrayBuffer, so WebAssembly can run threads. Browsers give it only to
  // cross-origin isolated pages: with threads it makes a timer fine enough to read, Spectre-style,
  // whatever else shares the process. WebKitGTK has no isolation to offer and can only turn it on
  // for a whole web process, so it is for the app's own page alone, never for a view of other sites.
  bool shared_memory = false;
};

class View {
 public:
  virtual ~View() = default;
  virtual Status navigate(const std::string& url) = 0;
  virtual Status place(const Rect& rect) = 0;  // position, then size
  virtual Status show() = 0;
  virtual Status hide() = 0;                   // out of sight, still loaded
  // Runs a script in the view's page; not waited for, errors dropped.
  virtual void evaluate(const std::string& script) = 0;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual View* find(std::string_view label) = 0;  // nullptr when there is none
  virtual Status add_view(ViewSpec spec) = 0;      // later views lie above earlier ones
  virtual Status close_view(std::string_view label) = 0;
};

struct WindowSpec {
  std::string label, title;
  int width = 0, height = 0, min_width = 0, min_height = 0;
};

struct Startup {
  std::function<Status()> prepare;          // before any window exists
  std::function<Status(Window&)> populate;  // once the window exists
  // Addresses to open once the window exists: this start's arguments, and those of any
  // later start, with that start's TOLVANE_OPEN first.
  std::function<void(std::vector<std::string> addresses)> open;
  std::vector<std::string> arguments;       // this start's addresses
  bool automation = false;                  // let a WebDriver drive the views
};

// Initialises the toolkit, runs `prepare`, opens the window, runs `populate` and then
// the event loop until the window closes. A later start while it runs hands its
// addresses over and ends. Returns the process's exit status; a failed step is
// reported on standard error and no window stays open.
int run(const WindowSpec& window, const Startup& startup);

}  // namespace tolvane::platform
