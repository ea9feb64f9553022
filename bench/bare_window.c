/* The baseline for the window benchmark: a GTK 4 window with one WebKit view loading
 * the address given, printing "loaded" once the view's first load finishes. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit/webkit.h>

static void on_load(WebKitWebView *view, WebKitLoadEvent event, gpointer data) {
  (void)view;
  (void)data;
  if (event != WEBKIT_LOAD_FINISHED) return;
  printf("loaded\n");
  fflush(stdout);
}

static void on_destroy(GtkWidget *widget, gpointer loop) {
  (void)widget;
  g_main_loop_quit(loop);
}

int main(int argc, char **argv) {
  if (argc < 2 || !gtk_init_check()) return 1;
  GtkWidget *window = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  GtkWidget *view = webkit_web_view_new();
  gtk_window_set_child(GTK_WINDOW(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  GMainLoop *loop = g_main_loop_new(NULL, FALSE);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), loop);
  gtk_window_present(GTK_WINDOW(window));
  g_main_loop_run(loop);
  return 0;
}
