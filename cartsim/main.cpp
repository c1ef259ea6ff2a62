// cartsim: serves the simulated console and cartridge on a socket.

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cartsim/card/card_service.h"
#include "cartsim/default_console.h"
#include "cartsim/server.h"
#include "cartsim/server_options.h"
#include "link/socket_path.h"

namespace {

// A signal handler gets no context argument, so the running server is reached through this
// pointer. It is null except around Run().
cartsim::Server* s_server = nullptr;

void OnSignal(int) {
  if (s_server) s_server->Stop();
}

} // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = cartsim::ParseServerOptions(std::vector<std::string>(argv + 1, argv + argc), &error);
  if (!options) {
    std::fprintf(stderr, "cartsim: %s\n", error.c_str());
    // Exit status 2 means a bad command line; failures to start give 1.
    return 2;
  }
  if (options->help) {
    std::fputs(cartsim::SERVER_USAGE, stdout);
    return 0;
  }
  // A copy, because the parsed options are const and the problem callback has to be added before
  // the console is built.
  cartsim::ConsoleOptions console_options = options->console;
  console_options.reader_problem = [](const std::string& problem) {
    std::fprintf(stderr, "cartsim: %s\n", problem.c_str());
  };
  auto built = cartsim::BuildDefaultConsole(console_options);
  if (!built) {
    std::fprintf(stderr, "cartsim: %s\n", built.Failure().Message().c_str());
    return 1;
  }
  // Declared before the server built on it, so it is destroyed after the server.
  const std::unique_ptr<cartsim::Console> console = std::move(*built);
  // Card files read with something mended (a truncated DexDrive file, ...)
  // are said to be so; the first change writes them back whole.
  if (const auto* cards = static_cast<const cartsim::CardService*>(console->Find(cartsim::SERVICE_CARD))) {
    for (size_t slot = 0; slot < cartsim::CardService::SLOTS; ++slot)
      for (const std::string& repair : cards->Repairs(slot))
        std::fprintf(stderr, "cartsim: %s: %s\n", options->console.card_paths[slot].c_str(), repair.c_str());
  }
  cartsim::Server server(*console);
  // The options hold seconds and are multiplied by 1000 here, so 30 is passed as 30000. These
  // settings are all made before the first listen call.
  server.SetIdleTimeout(options->idle_timeout_s * 1000);
  server.SetFrameDeadline(options->frame_deadline_s * 1000);
  if (options->beyond_loopback) server.AllowBeyondLoopback();
  if (options->tcp && !server.ListenTcp(options->tcp_host, options->tcp_port, &error)) {
    std::fprintf(stderr, "cartsim: %s\n", error.c_str());
    return 1;
  }
  if (server.ListensBeyondLoopback())
    std::fprintf(stderr,
                 "cartsim: warning: listening on %s:%u, reachable from other computers, with no "
                 "authentication: anyone who reaches this port can read and write the cards\n",
                 options->tcp_host.c_str(), server.BoundTcpPort());
  const std::string unix_path =
      options->unix_path == "default" ? comms::DefaultSocketPath() : options->unix_path;
  // The default socket's folder outside XDG_RUNTIME_DIR is made private to
  // the user here, or refused when someone else could reach into it.
  if (!unix_path.empty() && unix_path.substr(0, unix_path.rfind('/')) == comms::PrivateSocketFolder() &&
      !comms::PreparePrivateFolder(comms::PrivateSocketFolder(), &error)) {
    std::fprintf(stderr, "cartsim: %s\n", error.c_str());
    return 1;
  }
  // An empty path means no Unix socket. The folder check comes first, so a refused folder ends the
  // program before ListenUnix is called.
  if (!unix_path.empty() && !server.ListenUnix(unix_path, &error)) {
    std::fprintf(stderr, "cartsim: %s\n", error.c_str());
    return 1;
  }
  if (options->tcp)
    std::printf("cartsim: listening on %s:%u\n", options->tcp_host.c_str(), server.BoundTcpPort());
  if (!unix_path.empty()) std::printf("cartsim: listening on %s\n", unix_path.c_str());
  // Output to a pipe or file is buffered, so without this a program waiting for these lines might
  // not see them while Run() is busy.
  std::fflush(stdout);
  // Set before the handlers are installed, so a signal that arrives just before Run() already
  // reaches Stop().
  s_server = &server;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // Writing to a connection the peer has closed would otherwise end the process; ignored, it shows
  // up as a write error.
  std::signal(SIGPIPE, SIG_IGN);
  server.Run();
  // Cleared while the server still exists, so a late signal finds null instead of a destroyed
  // object.
  s_server = nullptr;
  return 0;
}
