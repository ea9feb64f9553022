// One labelled WebKitWebView and the handlers, bridge and downloads it reports through.
#pragma once

#include "platform/view.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>

namespace tolvane::platform::gtk {

// What every view of the window shares.
struct Engine {
  WebKitNetworkSession* session = nullptr;
  bool automation = false;
};

class WebView final : public View {
 public:
  // `overlay` is asked to lay its children out again when the view moves.
  WebView(ViewSpec spec, const Engine& engine, GtkWidget* overlay);
  ~WebView() override;
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  GtkWidget* widget() const { return GTK_WIDGET(view_); }
  WebKitWebView* web_view() const { return view_; }
  const std::string& label() const { return spec_.label; }
  const std::optional<Rect>& rect() const { return spec_.rect; }
  const ViewHandlers& handlers() const { return spec_.handlers; }

  Status navigate(const std::string& url) override;
  Status place(const Rect& rect) override;
  Status show() override;
  Status hide() override;
  void evaluate(const std::string& script) override;

 private:
  void install_bridge(WebKitUserContentManager* content);
  void connect_handlers();

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  static gboolean decide_page(WebView* self, WebKitResponsePolicyDecision* decision);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer);
  static void on_title(GObject*, GParamSpec*, gpointer);
  static gboolean on_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer);
  static void on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
  static void on_responsive(GObject*, GParamSpec*, gpointer);

  ViewSpec spec_;
  WebKitWebView* view_ = nullptr;  // one reference of ours; the overlay holds another
  GtkWidget* overlay_;
  std::string secret_;
  bool given_up_ = false;  // the current load ended without showing a page
  unsigned unresponsive_ = 0;  // the timeout that ends a process that stopped responding
};

// Relays downloads started from a view with a download handler to that handler, once
// each finishes. Connect once per network session.
void relay_downloads(WebKitNetworkSession* session, std::function<const WebView*(WebKitWebView*)> find);

}  // namespace tolvane::platform::gtk
