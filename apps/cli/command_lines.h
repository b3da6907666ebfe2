// The command line of each subcommand: a function per subcommand (or
// group) declares its options on the CLI11 app and, once parsed, sets the
// job to run. RunCommandLine adds them in the order `tervolin --help`
// lists them.
#ifndef TERVOLIN_APPS_CLI_COMMAND_LINES_H_
#define TERVOLIN_APPS_CLI_COMMAND_LINES_H_

#include <functional>

#include "cli/console.h"

namespace CLI {
class App;
}  // namespace CLI

namespace tervolin::app {

// Whether a job reads the field of the working folder (its Setting.ini).
enum class FieldUse { kReadsField, kNoField };

// What the subcommand given does, set by its callback after parsing.
struct CommandJob {
  std::function<int()> run;
  FieldUse field = FieldUse::kReadsField;
};

// The subcommands; each adds itself to app and its callback sets *job.
using AddCommand = void (*)(CLI::App& app, const Console& console, CommandJob* job);
void AddInitCommand(CLI::App& app, const Console& console, CommandJob* job);
void AddWellsCommand(CLI::App& app, const Console& console, CommandJob* job);  // and its four
void AddDecodeCommand(CLI::App& app, const Console& console, CommandJob* job);
void AddWellCommand(CLI::App& app, const Console& console, CommandJob* job);
void AddSimulateCommand(CLI::App& app, const Console& console, CommandJob* job);
void AddIngestCommand(CLI::App& app, const Console& console, CommandJob* job);
void AddImportCommand(CLI::App& app, const Console& console, CommandJob* job);
void AddExportCommand(CLI::App& app, const Console& console, CommandJob* job);
void AddChartCommand(CLI::App& app, const Console& console, CommandJob* job);
void AddReportCommand(CLI::App& app, const Console& console, CommandJob* job);
void AddDigestCommand(CLI::App& app, const Console& console, CommandJob* job);
void AddWatchCommand(CLI::App& app, const Console& console, CommandJob* job);
void AddPanelCommand(CLI::App& app, const Console& console, CommandJob* job);
void AddTrendCommand(CLI::App& app, const Console& console, CommandJob* job);
void AddPumpCardCommand(CLI::App& app, const Console& console, CommandJob* job);
void AddReanalyzeCommand(CLI::App& app, const Console& console, CommandJob* job);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_COMMAND_LINES_H_
