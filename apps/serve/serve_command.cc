// AddServeCommand.
#include "serve/serve_command.h"

#include <iostream>
#include <memory>

#include "serve/server.h"

namespace tervolin::serve {

// Declares the serve subcommand and binds its flags to one ServeOptions, which RunServe reads
// later. Parsing fills and range-checks the options, then the callback stores a job in *job; the
// server starts only when the caller runs that job after parsing.
CLI::App* AddServeCommand(CLI::App& app, std::function<int()>* job) {
  // Shared, because the options bind to its fields by reference and the job reads them after this
  // function has returned; the copies of the pointer held by the callback and the job keep it
  // alive.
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
  cmd->add_option("--window-cards", options->window_cards,
                  "a well's status is its leading condition over at most this many of its "
                  "newest cards")
      ->check(CLI::Range(1, 1000))
      ->capture_default_str();
  // At most 744 hours; RunServe turns the hours into seconds in 64 bits.
  cmd->add_option("--window-h", options->window_h,
                  "the status window, hours: the cards of this long up to a well's newest card")
      ->check(CLI::Range(1, 24 * 31))
      ->capture_default_str();
  cmd->add_option("--silence-h", options->silence_h,
                  "a well is silent (no data) when its last card is older than its usual "
                  "interval plus this many hours")
      ->check(CLI::Range(0, 24 * 31))
      ->capture_default_str();
  cmd->add_option("--stale-h", options->stale_h,
                  "the wells page warns when the field's newest card is older than this many "
                  "hours")
      ->check(CLI::Range(0, 24 * 366))
      ->capture_default_str();
  // The upper bound is 3,600,000 ms, one hour.
  cmd->add_option("--answer-age-ms", options->answer_age_ms,
                  "the wells page is answered from the last one made while a newer one is "
                  "made, as long as it is at most this many milliseconds behind the field")
      ->check(CLI::Range(0, 3600 * 1000))
      ->capture_default_str();
  // Runs during parsing, and only if serve was given, so job must still point to a live function
  // then; otherwise *job stays as the caller left it.
  cmd->callback(
      [options, job] { *job = [options] { return RunServe(*options, std::cout, std::cerr); }; });
  return cmd;
}

}  // namespace tervolin::serve
