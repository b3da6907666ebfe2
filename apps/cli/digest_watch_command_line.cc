// The command lines of the field's news: digest and watch.
#include <memory>

#include "cli/command_lines.h"
#include "cli/commands.h"
#include "cli/shared_options.h"
#include "cli/usage.h"

namespace tervolin::app {

// Registers the digest and watch subcommands and ties each to its run function. Both follow one
// path: a shared options object is created, the parser is given references to its fields, and a
// callback handed to OnParsed with the job later passes the filled object to RunDigest or
// RunWatch. The callback's copy of the shared pointer keeps those fields alive after the function
// returns, while console is held by reference and must outlive the callback.
void AddDigestCommand(CLI::App& app, const Console& console, CommandJob* job) {
  auto digest = std::make_shared<DigestOptions>();
  CLI::App* cmd = app.add_subcommand(
      "digest", "the morning digest: wells that need action, what changed, the rest");
  cmd->add_option("-o,--output", digest->output, "file: .md, .html or .pdf")->required();
  cmd->add_option("--format", digest->format, "md, html or pdf (default: by the file name)")
      ->check(OneOfCheck({"md", "html", "pdf"}));
  // Taken as plain text here; RunDigest parses it with ParseDuration and reports a bad period
  // itself.
  cmd->add_option("--since", digest->since, "the period of changes, e.g. 24h, 90min, 2d");
  cmd->add_option("--now", digest->now,
                  "the time it is as of, YYYY-MM-DD HH:MM:SS (default: the newest card)");
  cmd->add_option("--well", digest->well, "one well only");
  // The range is 1 to 744 hours, that is 31 days; zero is refused, unlike for --silence-h.
  cmd->add_option("--window-h", digest->window_h,
                  "a well's status: its cards of this many hours up to its newest (24)")
      ->check(CLI::Range(1, 24 * 31));
  cmd->add_option("--silence-h", digest->silence_h,
                  "no data: silent this many hours past its usual interval (3)")
      ->check(CLI::Range(0, 24 * 366));
  cmd->add_option("--target-fillage", digest->target_fillage,
                  "the fillage a pump should run at, 0.1..1 (0.85)")
      ->check(CLI::Range(0.1, 1.0));
  OnParsed(cmd, job, [&console, digest] { return RunDigest(console, *digest); });
}

// Options left out keep the values WatchOptions starts with, so the defaults named in the help
// texts must be kept in step with that type by hand.
void AddWatchCommand(CLI::App& app, const Console& console, CommandJob* job) {
  auto watch = std::make_shared<WatchOptions>();
  CLI::App* cmd = app.add_subcommand(
      "watch", "each new event as a JSON line, or to a command's standard input");
  cmd->add_option("--exec", watch->exec,
                  "command line run for each event, the event as JSON on its stdin");
  cmd->add_option("--since", watch->since, "events of this period before now (default 24h)");
  cmd->add_option("--state", watch->state,
                  "file of the events delivered (default: watch.state in the folder)");
  cmd->add_option("--now", watch->now, "the time it is, YYYY-MM-DD HH:MM:SS (default: the clock)");
  // At least one second and at most a day (86400) between looks.
  cmd->add_option("--every", watch->every_s, "seconds between looks (default 60)")
      ->check(CLI::Range(1, 86400));
  cmd->add_flag("--once", watch->once, "look once and exit");
  cmd->add_option("--window-h", watch->window_h, "as the digest's (24)")
      ->check(CLI::Range(1, 24 * 31));
  cmd->add_option("--silence-h", watch->silence_h, "as the digest's (3)")
      ->check(CLI::Range(0, 24 * 366));
  OnParsed(cmd, job, [&console, watch] { return RunWatch(console, *watch); });
}

}  // namespace tervolin::app
