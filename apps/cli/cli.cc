// RunCommandLine: one CLI11 subcommand per job, each declared by its own
// function (command_lines.h); -C DIR names the working folder (default:
// the current directory).
#include "cli/cli.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <new>
#include <optional>
#include <string>

#include "cli/command_lines.h"
#include "cli/field_check.h"
#include "cli/usage.h"
#include "tervolin/version.h"

namespace tervolin::app {
namespace {

// In the order the help lists them.
constexpr AddCommand kCommands[] = {
    AddInitCommand,     AddWellsCommand,  AddDecodeCommand,   AddWellCommand,
    AddSimulateCommand, AddIngestCommand, AddImportCommand,   AddExportCommand,
    AddChartCommand,    AddReportCommand, AddDigestCommand,   AddWatchCommand,
    AddPanelCommand,    AddTrendCommand,  AddPumpCardCommand, AddReanalyzeCommand,
};

// The viewer's --bind is a value like the others: an empty one is a
// wrong command line, found before the field folder is looked for.
void CheckServeBind(CLI::App& app) {
  for (CLI::App* serve :
       app.get_subcommands([](CLI::App* c) { return c->get_name() == "serve"; })) {
    if (CLI::Option* bind = serve->get_option_no_throw("--bind")) {
      bind->check(CLI::Validator(
          [](std::string& text) -> std::string {
            return text.empty() ? "needs an address (127.0.0.1 for this machine only, 0.0.0.0 "
                                  "for every interface)"
                                : std::string();
          },
          ""));
    }
  }
}

// Parses argv into app; the exit code when the command ends here (help,
// the version, a wrong command line), else nothing.
std::optional<int> Parse(CLI::App& app, int argc, char** argv, const Console& console) {
  if (const std::optional<std::string> unknown = UnknownWords(app, argc, argv)) {
    console.err << "tervolin: error: " << *unknown << "\n";
    return kExitUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e, console.out, console.err) == 0 ? kExitOk : kExitUsage;
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e, console.out, console.err) == 0 ? kExitOk : kExitUsage;
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e, console.out, console.err) == 0 ? kExitOk : kExitUsage;
  } catch (const CLI::ParseError& e) {
    console.err << "tervolin: error: " << UsageMessage(app, e) << "\n";
    return kExitUsage;
  }
  return std::nullopt;
}

}  // namespace

int RunCommandLine(int argc, char** argv, const Console& console, const MoreCommands& more) {
  CLI::App app{"tervolin: dynamometer cards of sucker-rod pumping wells, from capture to report"};
  app.require_subcommand(1);
  // Every option's default in its help line; the ones without a value say
  // in their text what happens when they are left out.
  app.option_defaults()->always_capture_default();
  app.set_version_flag("--version", std::string("tervolin ") + TERVOLIN_VERSION + " (libtervolin " +
                                        LibraryVersion() + ")");
  std::string folder;
  app.add_option("-C,--folder", folder, "working folder (Setting.ini, GT.cfg); default: here");

  CommandJob job;
  for (AddCommand add : kCommands) add(app, console, &job);
  if (more) more(app, &job.run);
  CheckServeBind(app);

  if (const std::optional<int> stop = Parse(app, argc, argv, console)) return *stop;
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::current_path(folder, ec);
    if (ec) return console.Fail("cannot work in " + folder + ": " + ec.message());
  }
  if (!job.run) return kExitUsage;
  // A command that reads the field fails here when there is none, before
  // the library looks for Setting.ini (and writes log.txt about it).
  if (job.field == FieldUse::kReadsField) {
    if (Status field = CheckFieldFolder(folder); !field.ok()) return console.Fail(field);
  }
  try {
    return job.run();
  } catch (const std::bad_alloc&) {
    // What was committed stays committed; the caps bound what one input takes.
    return console.Fail(
        "out of memory; what was stored before stays stored. Lower the caps on an input "
        "(import --max-file-bytes, --max-cards) or give the command more memory");
  }
}

}  // namespace tervolin::app
