// The command line of reanalyze: here on this machine's threads, or with
// --dask on a cluster's workers.
#include <cstddef>
#include <memory>

#include "cli/command_lines.h"
#include "cli/commands.h"
#include "cli/shared_options.h"
#include "cli/usage.h"

namespace tervolin::app {

// Registers the reanalyze subcommand and, once the line is parsed, picks one of two runs: a
// non-empty --dask scheduler sends the job to RunFleetReanalyze, otherwise RunReanalyze does it on
// local threads. The option values sit in one ReanalyzeLine, filled by the parser and read by the
// job.
void AddReanalyzeCommand(CLI::App& app, const Console& console, CommandJob* job) {
  struct ReanalyzeLine {
    FilterOptions filter;
    size_t threads = 0;
    FleetOptions fleet;
  };
  // Shared because the options are bound to its fields and the job runs after this function has
  // returned; the lambda's copy keeps it alive.
  auto line = std::make_shared<ReanalyzeLine>();
  CLI::App* cmd = app.add_subcommand("reanalyze", "analyse cards stored without figures");
  line->filter.Add(cmd);
  cmd->add_option("--threads", line->threads, "worker threads, 1..1024 (default: the cores)")
      ->check(WholeNumberCheck(1, 1024));
  cmd->add_option("--dask", line->fleet.scheduler,
                  "a Dask scheduler (tcp://host:8786): reanalyse on its workers");
  cmd->add_option("--partition-size", line->fleet.partition_size,
                  "with --dask: cards per partition")
      ->check(WholeNumberCheck(1, 10000000));
  cmd->add_option("--run", line->fleet.run, "with --dask: the run to resume, or a new run's name");
  OnParsed(cmd, job, [&console, line, cmd] {
    if (!line->fleet.scheduler.empty()) {
      return RunFleetReanalyze(console, line->filter.Given(), line->fleet);
    }
    // Counted on the command line, not compared with defaults, so even a value equal to the
    // default is refused without --dask.
    if (cmd->count("--partition-size") || cmd->count("--run")) {
      return console.Fail("--partition-size and --run go with --dask");
    }
    return RunReanalyze(console, line->filter.Given(), line->threads);
  });
}

}  // namespace tervolin::app
