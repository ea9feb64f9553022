#include "web_view.h"

#include "lib/bridge.h"
#include "lib/downloads.h"

#include <glib/gstdio.h>

#include <memory>

namespace tolvane::platform::gtk {

namespace {

std::string uri_of(WebKitNavigationAction* action) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  return uri ? uri : "";
}

// One bridge call's answer. The page's promise waits until WebKit gets a reply, so
// a call that is dropped unanswered is answered here rather than left hanging.
class Answer {
 public:
  Answer(JSCContext* context, WebKitScriptMessageReply* reply)
      : context_(JSC_CONTEXT(g_object_ref(context))), reply_(webkit_script_message_reply_ref(reply)) {}
  ~Answer() {
    if (reply_) send(Result::fail("Tolvane couldn't finish that."));
    g_object_unref(context_);
  }
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;

  void send(const Result& result) {
    if (!reply_) return;
    JSCValue* text = jsc_value_new_string(context_, bridge_answer(result).c_str());
    webkit_script_message_reply_return_value(reply_, text);
    g_object_unref(text);
    webkit_script_message_reply_unref(std::exchange(reply_, nullptr));
  }

 private:
  JSCContext* context_;
  WebKitScriptMessageReply* reply_;
};

// JavaScriptCore reads its options from the environment when a web process starts, and WebKit starts
// a view's process as the view first loads: set for that moment only, the option reaches that view's
// process and no later one (the site view's).
class ProcessOption {
 public:
  ProcessOption(const char* name, bool on) : name_(on ? name : nullptr) {
    if (name_) g_setenv(name_, "1", TRUE);
  }
  ~ProcessOption() {
    if (name_) g_unsetenv(name_);
  }
  ProcessOption(const ProcessOption&) = delete;
  ProcessOption& operator=(const ProcessOption&) = delete;

 private:
  const char* name_;
};

}  // namespace

WebView::WebView(ViewSpec spec, const Engine& engine, GtkWidget* overlay)
    : spec_(std::move(spec)), overlay_(overlay) {
  const ProcessOption shared_memory("JSC_useSharedArrayBuffer", spec_.shared_memory);
  WebKitSettings* settings = webkit_settings_new();
  if (!spec_.user_agent.empty()) webkit_settings_set_user_agent(settings, spec_.user_agent.c_str());
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (spec_.commands) install_bridge(content);
  // The user asked for what plays there, so a site's own play() with sound is let through.
  WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies(
      "autoplay", spec_.autoplay ? WEBKIT_AUTOPLAY_ALLOW : WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND, nullptr);
  view_ = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW,                         //
                                                         "network-session", engine.session,            //
                                                         "settings", settings,                         //
                                                         "user-content-manager", content,              //
                                                         "website-policies", policies,                 //
                                                         "is-controlled-by-automation", engine.automation,
                                                         nullptr)));
  g_object_unref(policies);
  g_object_unref(settings);
  g_object_unref(content);
  gtk_widget_set_hexpand(widget(), TRUE);
  gtk_widget_set_vexpand(widget(), TRUE);
  connect_handlers();
  webkit_web_view_load_uri(view_, spec_.url.c_str());
}

WebView::~WebView() {
  if (unresponsive_) g_source_remove(unresponsive_);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view_), this);
  g_object_unref(view_);
}

void WebView::install_bridge(WebKitUserContentManager* content) {
  secret_ = new_bridge_secret();
  const std::string handler(kBridgeHandler);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(), nullptr);
  g_signal_connect(content, ("script-message-with-reply-received::" + handler).c_str(), G_CALLBACK(on_message),
                   this);
  WebKitUserScript* script =
      webkit_user_script_new(bridge_script(secret_, spec_.bridge_origin).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

void WebView::connect_handlers() {
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_, "notify::title", G_CALLBACK(on_title), this);
  if (spec_.handlers.process_ended) {
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_process_ended), this);
    g_signal_connect(view_, "notify::is-web-process-responsive", G_CALLBACK(on_responsive), this);
  }
}

gboolean WebView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
  auto* self = static_cast<WebView*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return decide_page(self, WEBKIT_RESPONSE_POLICY_DECISION(decision));
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string uri = uri_of(action);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    if (self->spec_.handlers.new_window) self->spec_.handlers.new_window(uri);
    return TRUE;
  }
  const auto& allow = self->spec_.handlers.allow_navigation;
  if (!allow || allow(uri)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// The navigation policy is asked for the page's frames too and cannot tell them from the
// page itself; the answer's policy can, and comes before anything of the page is shown.
gboolean WebView::decide_page(WebView* self, WebKitResponsePolicyDecision* decision) {
  const auto& allow = self->spec_.handlers.allow_page;
  if (!allow || !webkit_response_policy_decision_is_main_frame_main_resource(decision)) return FALSE;
  const char* uri = webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(decision));
  if (allow(uri ? uri : "")) return FALSE;
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  return TRUE;
}

// window.open() during a click comes here rather than through the policy.
GtkWidget* WebView::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* self = static_cast<WebView*>(data);
  if (self->spec_.handlers.new_window) self->spec_.handlers.new_window(uri_of(action));
  return nullptr;
}

// A load counts as started once committed: at WEBKIT_LOAD_STARTED the view may still
// give the address it is leaving.
void WebView::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<WebView*>(data);
  static constexpr const char* kEvents[] = {"started", "redirected", "committed", "finished"};
  g_debug("view %s: load %s at %" G_GINT64_FORMAT " us", self->label().c_str(), kEvents[event], g_get_monotonic_time());
  if (event == WEBKIT_LOAD_STARTED) self->given_up_ = false;
  if (event == WEBKIT_LOAD_FINISHED && std::exchange(self->given_up_, false)) return;
  if (!self->spec_.handlers.load) return;
  if (event != WEBKIT_LOAD_COMMITTED && event != WEBKIT_LOAD_FINISHED) return;
  const char* uri = webkit_web_view_get_uri(view);
  self->spec_.handlers.load(uri ? uri : "", event == WEBKIT_LOAD_COMMITTED ? Load::started : Load::finished);
}

// A load that turned into a download, or whose page was refused, shows nothing new: its
// end is not a page's load. Nor does one that failed before any of its page came, when
// the owner keeps the page as it was rather than the engine's error page. Any other failure
// before the page came (after a redirect too) is told to the owner.
gboolean WebView::on_load_failed(WebKitWebView*, WebKitLoadEvent event, gchar* uri, GError* error, gpointer data) {
  auto* self = static_cast<WebView*>(data);
  self->given_up_ =
      g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
  if (self->given_up_ || event == WEBKIT_LOAD_COMMITTED ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
    return FALSE;
  const auto& handlers = self->spec_.handlers;
  if (handlers.failed) handlers.failed(uri ? uri : "", {g_quark_to_string(error->domain), error->code, error->message});
  if (event != WEBKIT_LOAD_STARTED || !handlers.page_failed) return FALSE;
  self->given_up_ = handlers.page_failed(uri ? uri : "");
  return self->given_up_;
}

void WebView::on_title(GObject* object, GParamSpec*, gpointer data) {
  auto* self = static_cast<WebView*>(data);
  if (!self->spec_.handlers.title) return;
  const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(object));
  self->spec_.handlers.title(title ? title : "");
}

gboolean WebView::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer data) {
  auto* self = static_cast<WebView*>(data);
  auto answer = std::make_shared<Answer>(jsc_value_get_context(value), reply);
  const char* uri = webkit_web_view_get_uri(self->view_);
  if (!uri || !page_may_call(uri, self->spec_.bridge_origin) || !jsc_value_is_string(value)) {
    answer->send(Result::fail(kCallerRefused));
    return TRUE;
  }
  char* text = jsc_value_to_string(value);
  const auto call = read_bridge_message(text, self->secret_);
  g_free(text);
  if (!call.ok()) {
    answer->send(Result::fail(call.error()));
    return TRUE;
  }
  const auto& [command, args] = call.value();
  self->spec_.commands(self->spec_.label, command, args, [answer](Result result) { answer->send(result); });
  return TRUE;
}

void WebView::on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* self = static_cast<WebView*>(data);
  if (self->unresponsive_) g_source_remove(std::exchange(self->unresponsive_, 0));
  const auto ended = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? Ended::out_of_memory
                     : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API  ? Ended::unresponsive
                                                                       : Ended::crashed;
  self->spec_.handlers.process_ended(ended);
}

// WebKit calls a process unresponsive after a few seconds without an answer; one that
// stays so for kGiveUp seconds more is ended, which the owner hears as unresponsive.
void WebView::on_responsive(GObject*, GParamSpec*, gpointer data) {
  static constexpr unsigned kGiveUp = 10;
  auto* self = static_cast<WebView*>(data);
  if (webkit_web_view_get_is_web_process_responsive(self->view_)) {
    if (self->unresponsive_) g_source_remove(std::exchange(self->unresponsive_, 0));
    return;
  }
  if (self->unresponsive_) return;
  self->unresponsive_ = g_timeout_add_seconds(
      kGiveUp,
      [](gpointer data) {
        auto* self = static_cast<WebView*>(data);
        self->unresponsive_ = 0;
        if (!webkit_web_view_get_is_web_process_responsive(self->view_))
          webkit_web_view_terminate_web_process(self->view_);
        return G_SOURCE_REMOVE;
      },
      self);
}

// Loads on the next turn of the main loop, so a load asked for from inside a load-changed
// handler (sending the main view back to its page) starts after the one being reported.
Status WebView::navigate(const std::string& url) {
  struct Load {
    WebKitWebView* view;
    std::string url;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) {
        const auto* load = static_cast<Load*>(data);
        webkit_web_view_load_uri(load->view, load->url.c_str());
        return G_SOURCE_REMOVE;
      },
      new Load{WEBKIT_WEB_VIEW(g_object_ref(view_)), url},
      [](gpointer data) {
        auto* load = static_cast<Load*>(data);
        g_object_unref(load->view);
        delete load;
      });
  return {};
}

Status WebView::place(const Rect& rect) {
  spec_.rect = rect;
  gtk_widget_queue_allocate(overlay_);
  return {};
}

Status WebView::show() {
  gtk_widget_set_visible(widget(), TRUE);
  return {};
}

Status WebView::hide() {
  gtk_widget_set_visible(widget(), FALSE);
  return {};
}

void WebView::evaluate(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// ---- downloads -------------------------------------------------------------------

namespace {

// One download's own file, and whom to tell how it ended. "finished" follows "failed"
// too, so whether it failed is kept here.
struct DownloadWatch {
  std::function<void(const DownloadOutcome&)> report;  // empty: nobody is told
  std::string own_file;                                // the file this download created
  std::string error;                                   // why the shell stopped it, when it did
  bool failed = false;
};

DownloadWatch* watch_of(WebKitDownload* download) {
  return static_cast<DownloadWatch*>(g_object_get_data(G_OBJECT(download), "tolvane-watch"));
}

// WebKit's own choice refuses a name that is taken, fails, and then deletes the file
// that was there. The destination is chosen here instead: a name of its own, created
// exclusively, which WebKit may then write over.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  auto reserved = reserve_download(downloads_folder(), suggested ? suggested : "");
  if (!reserved.ok()) {
    watch_of(download)->error = reserved.error();
    webkit_download_cancel(download);
    return TRUE;
  }
  const std::string& path = reserved.value();
  watch_of(download)->own_file = path;
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, path.c_str());
  return TRUE;
}

// A failed or cancelled download leaves nothing behind but never removes another file.
void on_download_failed(WebKitDownload* download, GError*, gpointer) {
  DownloadWatch* watch = watch_of(download);
  watch->failed = true;
  if (!watch->own_file.empty()) g_unlink(watch->own_file.c_str());
}

void on_download_finished(WebKitDownload* download, gpointer) {
  const DownloadWatch* watch = watch_of(download);
  if (!watch->report) return;
  const char* destination = webkit_download_get_destination(download);
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  watch->report({destination ? destination : "", uri ? uri : "", !watch->failed, watch->error});
}

}  // namespace

void relay_downloads(WebKitNetworkSession* session, std::function<const WebView*(WebKitWebView*)> find) {
  using Find = std::function<const WebView*(WebKitWebView*)>;
  auto on_started = +[](WebKitNetworkSession*, WebKitDownload* download, gpointer data) {
    const WebView* view = (*static_cast<Find*>(data))(webkit_download_get_web_view(download));
    // The report outlives the view: a download goes on after its site view is closed.
    auto* watch = new DownloadWatch{view ? view->handlers().downloaded : nullptr, {}, {}, false};
    g_object_set_data_full(G_OBJECT(download), "tolvane-watch", watch,
                           [](gpointer watch) { delete static_cast<DownloadWatch*>(watch); });
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), nullptr);
  };
  g_signal_connect_data(session, "download-started", G_CALLBACK(on_started), new Find(std::move(find)),
                        [](gpointer data, GClosure*) { delete static_cast<Find*>(data); }, GConnectFlags(0));
}

}  // namespace tolvane::platform::gtk
