// Options more than one subcommand takes: the cards a command selects
// (--well, --from, --to), the output's --format, and the job a parsed
// subcommand sets.
#ifndef TERVOLIN_APPS_CLI_SHARED_OPTIONS_H_
#define TERVOLIN_APPS_CLI_SHARED_OPTIONS_H_

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

#include "cli/command_lines.h"
#include "cli/commands.h"
#include "field/card_filter.h"

namespace tervolin::app {

// --well, --from and --to of a command; only what was given selects.
struct FilterOptions {
  std::string well, from, to;
  CLI::App* cmd = nullptr;

  void Add(CLI::App* c);
  CardFilter Given() const;
};

// --format of a command: table, csv or json, any case; fallback is the
// default its help line shows.
void AddFormat(CLI::App* cmd, OutputFormat* format, const std::string& fallback);

// The form a --format of "text or json" names (any case).
ReportFormat ReportFormatNamed(const std::string& name);

// When cmd is the subcommand given, *job runs run (which reads the field
// or not, as field says).
void OnParsed(CLI::App* cmd, CommandJob* job, std::function<int()> run,
              FieldUse field = FieldUse::kReadsField);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_SHARED_OPTIONS_H_
