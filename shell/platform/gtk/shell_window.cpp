// The application window: a GtkOverlay whose child is the main view and whose overlays
// are the views laid at a rectangle of their own (the site view), placed through
// get-child-position so moving one is only a new rectangle and a relayout.
#include "platform/view.h"
#include "web_view.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <vector>

namespace tolvane::platform {

namespace {

constexpr const char* kApplicationId = "app.tolvane.Tolvane";

// GTK lays widgets out in int logical pixels and Cairo surfaces stop at 32767: a larger
// rectangle from the page is held at that edge instead of overflowing.
int to_pixels(double value) { return static_cast<int>(std::lround(std::clamp(value, -32767.0, 32767.0))); }

class ShellWindow final : public Window {
 public:
  ShellWindow(const WindowSpec& spec, gtk::Engine engine) : engine_(engine) {
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(window_, spec.title.c_str());
    gtk_window_set_default_size(window_, spec.width, spec.height);
    overlay_ = gtk_overlay_new();
    gtk_widget_set_name(GTK_WIDGET(window_), spec.label.c_str());
    gtk_widget_set_size_request(overlay_, spec.min_width, spec.min_height);
    gtk_window_set_child(window_, overlay_);
    g_signal_connect(overlay_, "get-child-position", G_CALLBACK(on_child_position), this);
    keep_content_size(spec.width, spec.height);
    gtk::relay_downloads(engine_.session, [this](WebKitWebView* view) -> const gtk::WebView* {
      const auto it = std::find_if(views_.begin(), views_.end(), [&](auto& v) { return v->web_view() == view; });
      return it == views_.end() ? nullptr : it->get();
    });
  }

  GtkWindow* gtk_window() const { return window_; }

  WebKitWebView* main_view() const { return views_.empty() ? nullptr : views_.front()->web_view(); }

  View* find(std::string_view label) override {
    const auto it = std::find_if(views_.begin(), views_.end(), [&](auto& v) { return v->label() == label; });
    return it == views_.end() ? nullptr : it->get();
  }

  Status add_view(ViewSpec spec) override {
    if (find(spec.label)) return Status::fail("There is already a view called " + spec.label + ".");
    const bool covers_window = !spec.rect;
    if (covers_window && gtk_overlay_get_child(GTK_OVERLAY(overlay_)))
      return Status::fail("The window already has its main view.");
    auto view = std::make_unique<gtk::WebView>(std::move(spec), engine_, overlay_);
    if (covers_window) {
      gtk_overlay_set_child(GTK_OVERLAY(overlay_), view->widget());
    } else {
      gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), view->widget());
    }
    views_.push_back(std::move(view));
    return {};
  }

  Status close_view(std::string_view label) override {
    const auto it = std::find_if(views_.begin(), views_.end(), [&](auto& v) { return v->label() == label; });
    if (it == views_.end()) return {};
    if (!(*it)->rect()) return Status::fail("The main view closes only with the window.");
    gtk_overlay_remove_overlay(GTK_OVERLAY(overlay_), (*it)->widget());
    views_.erase(it);
    return {};
  }

 private:
  // The default size is the whole window's, and on Wayland GTK draws the title bar inside it
  // (Weston and GNOME offer no server-side decorations): on the first frame, the window
  // grows by what its decorations took, so the page gets the content size asked for.
  void keep_content_size(int width, int height) {
    struct Want {
      GtkWindow* window;
      int width, height;
    };
    gtk_widget_add_tick_callback(
        overlay_,
        [](GtkWidget* overlay, GdkFrameClock*, gpointer data) -> gboolean {
          const auto* want = static_cast<Want*>(data);
          const int content_w = gtk_widget_get_width(overlay), content_h = gtk_widget_get_height(overlay);
          if (content_w <= 0 || content_h <= 0) return G_SOURCE_CONTINUE;
          const int extra_w = gtk_widget_get_width(GTK_WIDGET(want->window)) - content_w;
          const int extra_h = gtk_widget_get_height(GTK_WIDGET(want->window)) - content_h;
          if (content_w == want->width - extra_w && content_h == want->height - extra_h &&
              (extra_w > 0 || extra_h > 0)) {
            gtk_window_set_default_size(want->window, want->width + extra_w, want->height + extra_h);
          }
          return G_SOURCE_REMOVE;
        },
        new Want{window_, width, height}, [](gpointer data) { delete static_cast<Want*>(data); });
  }

  static gboolean on_child_position(GtkOverlay*, GtkWidget* child, GdkRectangle* allocation, gpointer data) {
    auto* self = static_cast<ShellWindow*>(data);
    for (const auto& view : self->views_) {
      if (view->widget() != child || !view->rect()) continue;
      const Rect& r = *view->rect();
      *allocation = {to_pixels(r.x), to_pixels(r.y), to_pixels(r.w), to_pixels(r.h)};
      return TRUE;
    }
    return FALSE;
  }

  gtk::Engine engine_;
  GtkWindow* window_;
  GtkWidget* overlay_;
  std::vector<std::unique_ptr<gtk::WebView>> views_;  // the main view first
};

// Lets a WebDriver (WebKitWebDriver) drive the main view; its session gets the main
// view, already made under automation, as the browsing context it asked for.
gtk::Engine automation_engine(ShellWindow*& window) {
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_set_automation_allowed(context, TRUE);
  auto on_started = +[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "Tolvane");
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    auto on_create = +[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
      ShellWindow* window = *static_cast<ShellWindow**>(data);
      return window ? window->main_view() : nullptr;
    };
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create), data);
  };
  g_signal_connect(context, "automation-started", G_CALLBACK(on_started), &window);
  return {webkit_web_context_get_network_session_for_automation(context), true};
}

// A driver ending its session closes the window, and with it the program.
void close_with_driver(ShellWindow& window) {
  auto on_close = +[](WebKitWebView*, gpointer data) { gtk_window_destroy(GTK_WINDOW(data)); };
  g_signal_connect(window.main_view(), "close", G_CALLBACK(on_close), window.gtk_window());
}

// A start-up step in the log, with the monotonic clock's time (the one a launcher's own timer
// reads), for finding where a slow start goes: shown with G_MESSAGES_DEBUG=Tolvane.
void log_step(const char* step) { g_debug("start-up: %s at %" G_GINT64_FORMAT " us", step, g_get_monotonic_time()); }

// What the application's "activate" needs: the first time, to open the window; later, to raise it.
struct Launch {
  const WindowSpec& spec;
  const Startup& startup;
  ShellWindow* window = nullptr;  // the process's one window, for the automation session too
  int status = 0;
};

void open_window(GtkApplication* application, Launch& launch) {
  log_step("activated");
  if (const Status prepared = launch.startup.prepare(); !prepared.ok()) {
    std::cerr << prepared.error() << "\n";
    launch.status = 1;
    return;
  }
  log_step("page server started");
  static ShellWindow* automated = nullptr;  // what the automation session's callback finds
  const gtk::Engine engine = launch.startup.automation ? automation_engine(automated)
                                                       : gtk::Engine{webkit_network_session_get_default(), false};
  launch.window = automated = new ShellWindow(launch.spec, engine);  // lives as long as the process
  gtk_window_set_application(launch.window->gtk_window(), application);
  if (const Status populated = launch.startup.populate(*launch.window); !populated.ok()) {
    std::cerr << "Tolvane couldn't start: " << populated.error() << "\n";
    launch.status = 1;
    gtk_window_destroy(launch.window->gtk_window());
    return;
  }
  log_step("main view made");
  if (launch.startup.automation) close_with_driver(*launch.window);
  gtk_window_present(launch.window->gtk_window());
  log_step("window shown");
}

void on_activate(GtkApplication* application, gpointer data) {
  auto& launch = *static_cast<Launch*>(data);
  if (launch.window) {
    gtk_window_present(launch.window->gtk_window());  // started again: the window comes to the front
    return;
  }
  if (launch.status == 0) open_window(application, launch);
}

// Every start's command line comes here, a later start's through the session bus with its
// environment: its TOLVANE_OPEN and its addresses are this window's to open.
int on_command_line(GApplication* application, GApplicationCommandLine* line, gpointer data) {
  auto& launch = *static_cast<Launch*>(data);
  std::vector<std::string> addresses;
  if (g_application_command_line_get_is_remote(line)) {
    if (const char* open = g_application_command_line_getenv(line, "TOLVANE_OPEN")) addresses.emplace_back(open);
  }
  gint count = 0;
  gchar** arguments = g_application_command_line_get_arguments(line, &count);
  for (gint i = 1; i < count; ++i) addresses.emplace_back(arguments[i]);
  g_strfreev(arguments);
  g_application_activate(application);
  if (launch.window && !addresses.empty() && launch.startup.open) launch.startup.open(std::move(addresses));
  return launch.status;
}

}  // namespace

int run(const WindowSpec& spec, const Startup& startup) {
  // WebKitGTK's DMA-BUF renderer shows a blank window on NVIDIA's proprietary driver (seen with 2.4x and
  // 2.50); its GL compositing without DMA-BUF works there. Set before WebKit starts its processes, and
  // never over the user's own choice. It can go once WebKitGTK draws on that driver through DMA-BUF.
  if (g_file_test("/proc/driver/nvidia/version", G_FILE_TEST_EXISTS) ||
      g_file_test("/sys/module/nvidia", G_FILE_TEST_IS_DIR))
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  log_step("started");
  g_set_prgname(kApplicationId);
  g_set_application_name(spec.title.c_str());
  if (!gtk_init_check()) {
    std::cerr << "Tolvane couldn't start: GTK could not open a display.\n";
    return 1;
  }
  log_step("display open");
  // One window per session: a second start finds the first on the session bus, asks it to come to the
  // front and ends, before it binds any port. Without a session bus (GLib then runs the application
  // alone) every start opens its own window. An app driven by a WebDriver is always its own.
  const auto flags = GApplicationFlags(G_APPLICATION_HANDLES_COMMAND_LINE | G_APPLICATION_SEND_ENVIRONMENT |
                                       (startup.automation ? G_APPLICATION_NON_UNIQUE : 0));
  GtkApplication* application = gtk_application_new(kApplicationId, flags);
  Launch launch{spec, startup};
  g_signal_connect(application, "activate", G_CALLBACK(on_activate), &launch);
  g_signal_connect(application, "command-line", G_CALLBACK(on_command_line), &launch);
  // Only the addresses go to GLib, which passes them to whichever process holds the window.
  std::vector<char*> argv{const_cast<char*>(kApplicationId)};
  for (const std::string& address : startup.arguments) argv.push_back(const_cast<char*>(address.c_str()));
  argv.push_back(nullptr);
  const int status = g_application_run(G_APPLICATION(application), static_cast<int>(argv.size() - 1), argv.data());
  g_object_unref(application);
  return launch.status ? launch.status : status;
}

}  // namespace tolvane::platform
