// The command lines of the field folder and its wells: init, wells
// (import, add, template, list) and well.
#include <memory>
#include <optional>
#include <string>

#include "cli/command_lines.h"
#include "cli/commands.h"
#include "cli/shared_options.h"
#include "cli/usage.h"

namespace tervolin::app {
namespace {

// The file name lives on the heap because CLI11 keeps a reference to it and fills it during
// parsing, after this function has returned. The callback's copy of the shared_ptr keeps it alive
// until the command runs; the other commands here that take options do the same.
void AddWellsImport(CLI::App* wells, const Console& console, CommandJob* job) {
  auto file = std::make_shared<std::string>();
  CLI::App* cmd = wells->add_subcommand("import", "import wells from a CSV file");
  cmd->add_option("file", *file,
                  "UTF-8 CSV with a header: JingM (name) and any of RQ, the JingCS columns in "
                  "table units (gjs, Dp mm, Dn mm, Lp m, Pwh MPa, ... sl m) and AddrHigh, "
                  "AddrLow (the terminal's address bytes, for a GT.cfg line); what is left out "
                  "takes its default, marked assumed; `tervolin wells template` writes one to "
                  "fill in")
      ->required();
  // console is captured by reference, so it must outlive the job. *file is read only when the
  // callback runs, once parsing has filled it.
  OnParsed(cmd, job, [&console, file] { return RunWellsImport(console, *file); });
}

void AddWellsAdd(CLI::App* wells, const Console& console, CommandJob* job) {
  auto add = std::make_shared<WellsAddOptions>();
  CLI::App* cmd = wells->add_subcommand(
      "add",
      "add one well, or amend one: what is not given keeps its value (a new well takes "
      "the wells file's defaults, marked assumed)");
  // Only the name is required, so one command line serves both a new well and a change to a single
  // value of a known one.
  cmd->add_option("name", add->name, "the well's name")->required();
  cmd->add_option("--pump-depth", add->pump_depth, "pump depth, m");
  cmd->add_option("--plunger", add->plunger_mm, "plunger diameter, mm");
  cmd->add_option("--tubing", add->tubing_mm, "tubing inner diameter, mm");
  // The example reads from the top down: 600 m of 25 mm rods, then 400 m of 22 mm, a string of
  // 1000 m.
  cmd->add_option("--rods", add->rods,
                  "rod sections from the surface, LENGTH:DIAMETER in m and mm, e.g. "
                  "600:25,400:22");
  cmd->add_option("--spm", add->spm, "stroke rate, 1/min (a card's own rate wins)");
  cmd->add_option("--stroke", add->stroke, "stroke length, m (a card's own stroke wins)");
  // The spellings can name one address: 1:5 is high byte 1 and low byte 5, so 1 * 256 + 5 = 261,
  // which is 0x0105.
  cmd->add_option("--address", add->address,
                  "the terminal's device address (decimal, 0x0105 or 1:5), for a well whose "
                  "cards a terminal sends; a GT.cfg line");
  OnParsed(cmd, job, [&console, add] { return RunWellsAdd(console, *add); });
}

void AddWellsTemplate(CLI::App* wells, const Console& console, CommandJob* job) {
  auto file = std::make_shared<std::string>();
  CLI::App* cmd = wells->add_subcommand(
      "template", "write a wells file to fill in: every column with its unit and meaning");
  // Without -o the string stays empty, and RunWellsTemplate is given it that way.
  cmd->add_option("-o,--output", *file, "file to write (default: stdout)");
  OnParsed(
      cmd, job, [&console, file] { return RunWellsTemplate(console, *file); }, FieldUse::kNoField);
}

}  // namespace

void AddInitCommand(CLI::App& app, const Console& console, CommandJob* job) {
  auto init = std::make_shared<InitOptions>();
  CLI::App* cmd = app.add_subcommand("init", "make a working folder and its database");
  cmd->add_option("dir", init->dir, "folder to set up (default: the working folder)");
  cmd->add_option("--connection", init->connection,
                  "PostgreSQL connection text instead of a SQLite file");
  cmd->add_flag("--force", init->force, "overwrite existing files and tables");
  // excludes looks the other option up by name, so --force must be added before this one. Giving
  // both flags fails the parse, in either order.
  cmd->add_flag("--upgrade", init->upgrade,
                "add the tables and indexes an older database lacks (table PumpCard)")
      ->excludes("--force");
  // init makes the field folder, so it is marked as not needing one.
  OnParsed(
      cmd, job, [&console, init] { return RunInit(console, *init); }, FieldUse::kNoField);
}

void AddWellsCommand(CLI::App& app, const Console& console, CommandJob* job) {
  CLI::App* wells = app.add_subcommand("wells", "well parameters and addresses");
  // Exactly one subcommand must follow; a bare `tervolin wells` is a parse error.
  wells->require_subcommand(1);
  AddWellsImport(wells, console, job);
  AddWellsAdd(wells, console, job);
  AddWellsTemplate(wells, console, job);
  CLI::App* list = wells->add_subcommand("list", "show the wells and their addresses");
  OnParsed(list, job, [&console] { return RunWellsList(console); });
}

void AddWellCommand(CLI::App& app, const Console& console, CommandJob* job) {
  // at stays empty unless --at is given, which lets RunWell tell no moment from a typed one.
  // format needs its own valid default, since the option's check sees typed values only.
  struct WellLine {
    std::string address;
    std::string format = "text";
    std::optional<std::string> at;
  };
  auto well = std::make_shared<WellLine>();
  CLI::App* cmd = app.add_subcommand(
      "well",
      "a well, by name or device address, and its condition over its recent cards as "
      "of the field's newest card (or --at)");
  cmd->add_option("well", well->address,
                  "the well's name, or its device address (decimal, 0x hexadecimal or HIGH:LOW)")
      ->required();
  cmd->add_option("--at", well->at,
                  "the moment the status is told as of, yyyy-mm-dd[ hh:mm[:ss]] (default: the "
                  "field's newest card)");
  cmd->add_option("--format", well->format, "text or json")->check(OneOfCheck({"text", "json"}));
  OnParsed(cmd, job, [&console, well] {
    return RunWell(console, well->address, ReportFormatNamed(well->format), well->at);
  });
}

}  // namespace tervolin::app
