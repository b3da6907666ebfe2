// FilterOptions, AddFormat, ReportFormatNamed and OnParsed.
#include "cli/shared_options.h"

#include <map>
#include <utility>

#include "cli/lower_case.h"
#include "cli/usage.h"

namespace tervolin::app {

// Binds options that several subcommands take to the caller's storage, and turns the parsed
// subcommand into a job. Add has to come before Given, since it keeps the subcommand whose counts
// Given reads. The strings and the format are bound by reference, so they must still exist when
// the command line is parsed.
void FilterOptions::Add(CLI::App* c) {
  cmd = c;
  cmd->add_option("--well", well, "well name (default: every well)");
  cmd->add_option("--from", from,
                  "first test time, YYYY-MM-DD[ HH:MM[:SS]] (default: the first card)")
      ->check(UserTimeCheck());
  cmd->add_option("--to", to,
                  "last test time, YYYY-MM-DD[ HH:MM[:SS]]; a day runs to its end (default: "
                  "the last card)")
      ->check(UserTimeCheck());
}

CardFilter FilterOptions::Given() const {
  CardFilter f;
  // The count tells an option given from one left out, so a filter field that was not named keeps
  // CardFilter's own default.
  if (cmd->count("--well")) f.well = well;
  if (cmd->count("--from")) f.from = from;
  if (cmd->count("--to")) f.to = to;
  return f;
}

void AddFormat(CLI::App* cmd, OutputFormat* format, const std::string& fallback) {
  static const std::map<std::string, OutputFormat> kFormats = {
      {"table", OutputFormat::kTable}, {"csv", OutputFormat::kCsv}, {"json", OutputFormat::kJson}};
  // One check that also maps the name to the enum, so that a wrong name
  // gets the check's message rather than the mapping's.
  cmd->add_option("--format", *format, "table, csv or json")
      ->transform(CLI::Validator(
          [](std::string& text) -> std::string {
            const auto found = kFormats.find(LowerCase(text));
            if (found == kFormats.end()) return NotOneOf(text, {"table", "csv", "json"});
            // CLI11 converts the text after this step and reads an enum from its number, so "CSV"
            // is replaced by the digits of kCsv.
            text = std::to_string(static_cast<int>(found->second));
            return {};
          },
          ""))
      ->default_str(fallback);
}

ReportFormat ReportFormatNamed(const std::string& name) {
  // Any name but json gives text; a wrong name raises no error here.
  return LowerCase(name) == "json" ? ReportFormat::kJson : ReportFormat::kText;
}

void OnParsed(CLI::App* cmd, CommandJob* job, std::function<int()> run, FieldUse field) {
  cmd->callback([job, run = std::move(run), field] {
    job->run = run;
    job->field = field;
  });
}

}  // namespace tervolin::app
