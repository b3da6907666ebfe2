// AddServeCommand.
#include "serve/serve_command.h"

#include <iostream>
#include <memory>

#include "serve/server.h"

namespace tervolin::serve {

CLI::App* AddServeCommand(CLI::App& app, std::function<int()>* job) {
  auto options = std::make_shared<ServeOptions>();
  CLI::App* cmd = app.add_subcommand("serve", "show the field in a web browser (read-only)");
  cmd->add_option("--port", options->port, "TCP port; 0 picks a free one")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  cmd->add_option("--bind", options->bind,
                  "address to listen on; anything but loopback is reachable without a login")
      ->capture_default_str();
  cmd->add_option("--allow-host", options->allow_hosts,
                  "a host name the browser may use for this server besides its address "
                  "(requests naming any other host get 421); may be repeated");
  cmd->callback(
      [options, job] { *job = [options] { return RunServe(*options, std::cout, std::cerr); }; });
  return cmd;
}

}  // namespace tervolin::serve
