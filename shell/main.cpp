// Tolvane's entry point: reads the command line, then opens the window, or serves
// the page alone for an ordinary browser.
#include "app.h"
#include "page_server.h"
#include "platform/view.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Goes to standard output for --help and to standard error after an unknown option. The ports and
// modes are written out by hand, so a change to kPagePorts or to main has to be repeated here.
constexpr std::string_view kHelp =
    "Usage: tolvane [--serve | --automation | --version | --help | ADDRESS...]\n"
    "\n"
    "Tolvane shows a conversation with an assistant that does things on this computer.\n"
    "\n"
    "  --serve       serve the conversation page on 127.0.0.1 (first free of ports 42851-42853)\n"
    "                for a web browser, without opening a window\n"
    "  --automation  open the window for a WebDriver (WebKitWebDriver) to drive\n"
    "  --version     print the version and exit\n"
    "  --help        print this help and exit\n"
    "  ADDRESS       a web address (http or https) to open once the page has loaded; with\n"
    "                Tolvane already running, it opens in that window\n"
    "\n"
    "Environment: TOLVANE_OPEN=https://... opens that address once the page has loaded.\n";

int serve() {
  // Ports are tried in order: one that is taken or refused gives way to the next, while another
  // socket error ends the attempt. The limits come from the descriptor limit main has just raised:
  // 4096 descriptors allow 512 connections, and a new socket numbered 3072 or higher is closed.
  auto started = tolvane::PageServer::start({tolvane::kPagePorts.begin(), tolvane::kPagePorts.end()},
                                            tolvane::ServerLimits::sharing(tolvane::descriptor_limit()));
  if (!started.ok()) {
    std::cerr << started.error() << "\n";
    return 1;
  }
  // started still owns the server, whose destructor ends the thread and closes the listening
  // socket, so it must stay in scope while the page is served.
  const auto& server = started.value();
  std::cout << "Tolvane's page is at " << server->origin() << "/index.html — open it in a browser.\n"
            << "Press Ctrl+C to stop." << std::endl;
  // The server runs on its own thread; this one only waits to be stopped.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  int signal = 0;
  sigwait(&stop, &signal);
  return 0;
}

// Opens the window on the page; returns when it closes.
int run_app(bool automation, std::vector<std::string> addresses = {}) {
  // The callbacks hold references to app, so it has to live in this frame until platform::run
  // returns.
  tolvane::app::App app;
  return tolvane::platform::run(tolvane::app::window_spec(),
                                {[&] { return app.prepare(); },
                                 [&](tolvane::platform::Window& window) { return app.populate(window); },
                                 [&](std::vector<std::string> later) { app.open(later); }, std::move(addresses),
                                 automation});
}

}  // namespace

int main(int argc, char** argv) {
  // Done before a mode is chosen, because serve works out its limits from the raised value.
  tolvane::raise_descriptor_limit();
  // Options count only as the first argument, and what follows one is ignored. An empty first
  // argument acts like none: the window opens without an address.
  const std::string_view arg = argc > 1 ? argv[1] : "";
  if (arg == "--version") {
    std::cout << "tolvane " << TOLVANE_VERSION << "\n";
    return 0;
  }
  if (arg == "--help" || arg == "-h") {
    std::cout << kHelp;
    return 0;
  }
  if (arg == "--serve") return serve();
  if (arg.empty() || arg == "--automation") return run_app(arg == "--automation");
  if (arg.starts_with("-")) {
    std::cerr << "tolvane: unknown option " << arg << "\n" << kHelp;
    return 2;
  }
  std::vector<std::string> addresses(argv + 1, argv + argc);
  // All addresses are checked before the window opens, so one bad address among three opens none
  // of them. Only the check's verdict is used; the addresses are passed on as typed.
  for (const std::string& address : addresses) {
    if (!tolvane::app::open_address_from(address.c_str())) {
      std::cerr << "tolvane: " << address << " isn't a web address (http or https).\n";
      return 2;
    }
  }
  return run_app(false, std::move(addresses));
}
