// The command line of pump-card: the card (a file or a stored one), the
// well or a rod string, and the well's loading data.
#include <memory>
#include <string>

#include "cli/command_lines.h"
#include "cli/commands.h"
#include "cli/shared_options.h"
#include "cli/usage.h"

namespace tervolin::app {
namespace {

// The format stays a text while parsing and becomes options.format in RunPumpCardLine.
struct PumpCardLine {
  PumpCardOptions options;
  std::string format = "text";
};

// The well: one of the folder, or a rod string, pump and rate given here.
void AddWellOptions(CLI::App* cmd, PumpCardOptions& pc) {
  // The well, time, rods, depth, plunger and rate are optionals, so one left out stays
  // distinguishable from any value. That is how RunPumpCard chooses between a folder well and a
  // rod string.
  cmd->add_option("--well", pc.well, "a well of the folder (its JingCS parameters)");
  cmd->add_option("--time", pc.time,
                  "with --well instead of a file: the well's stored card of this time, "
                  "analysed as its stored pump card was");
  // The validator runs the same parse as the command does later, so a malformed string is refused
  // while the command line is read. The text itself is left unchanged and is parsed again in
  // RodStringInput.
  cmd->add_option("--rods", pc.rods,
                  "instead of --well: LEN:DIAM[,LEN:DIAM[,LEN:DIAM]], metres, from the top "
                  "(left out: a 22 mm string to the pump, assumed)")
      ->check(CLI::Validator([](std::string& text) { return RodsProblem(text); }, "RODS"));
  // This check looks at the sign alone; the range a real well can have is tested by CheckGiven
  // when no --well is given.
  cmd->add_option("--pump-depth", pc.pump_depth, "pump depth, m (with --rods)")
      ->check(PositiveNumberCheck());
  cmd->add_option("--plunger", pc.plunger,
                  "plunger diameter, m (without --well; left out: 44 mm, assumed)")
      ->check(PositiveNumberCheck());
  // Must be above 0 because the command divides by it, for the period of an untimed card and for
  // the rescaling of a stored one.
  cmd->add_option("--spm", pc.spm,
                  "strokes per minute (with --rods; with --well: instead of the well's)")
      ->check(PositiveNumberCheck());
  cmd->add_option("--fluid-density", pc.fluid_density, "kg/m3 (with --rods)")
      ->check(PositiveNumberCheck());
}

// The well's loading data: rods' grades, pressures, the pumping unit.
void AddLoadingOptions(CLI::App* cmd, LoadingWellText& lw) {
  // The lists are taken as plain text here. They go on to LoadingWellFromText, whose failure
  // RunPumpCard reports as a usage error.
  cmd->add_option("--rod-grades", lw.rod_grades,
                  "API grades from the top, e.g. D,D,K (left out: D, said so)");
  // The empty item in the example keeps the second taper's place, so that 620 belongs to the
  // third.
  cmd->add_option("--tensile-strength", lw.tensile_strength_mpa,
                  "instead of a grade: each taper's minimum tensile strength, MPa (e.g. 793,,620)");
  cmd->add_option("--service-factor", lw.service_factor, "of the Goodman diagram (default 1)")
      ->check(PositiveNumberCheck());
  cmd->add_option("--tubing-pressure", lw.tubing_pressure_mpa, "tubing-head pressure, MPa");
  cmd->add_option("--casing-pressure", lw.casing_pressure_mpa, "casing pressure, MPa");
  cmd->add_option("--unit", lw.unit,
                  "pumping unit designation, e.g. C-80D-133-48 (a catalogued one has its "
                  "geometry)");
  cmd->add_option("--unit-geometry", lw.unit_geometry_m, "A,C,I,K,P,R in metres");
  cmd->add_option("--unit-kind", lw.unit_kind,
                  "conventional, phased or air (else the designation's)")
      ->check(OneOfCheck({"conventional", "phased", "air"}));
  cmd->add_option("--rotation", lw.rotation, "cw or ccw, seen with the well to the right")
      ->check(OneOfCheck({"cw", "ccw"}));
  // Has no positive check because a structural unbalance can have either sign.
  cmd->add_option("--unbalance", lw.unbalance_kn, "structural unbalance, kN");
  cmd->add_option("--counterbalance-moment", lw.counterbalance_moment_knm,
                  "the cranks' largest counterbalance moment, kN m");
  cmd->add_option("--counterbalance-phase", lw.counterbalance_phase_deg, "degrees");
  cmd->add_option("--movable-weights", lw.movable_weights_kn,
                  "weight of the weights that slide on the cranks, kN (the change as a move)");
  cmd->add_option("--air-counterbalance", lw.air_counterbalance_kn, "kN at the polished rod");
  cmd->add_option("--gearbox-rating", lw.gearbox_rating_knm, "kN m (else the designation's)")
      ->check(PositiveNumberCheck());
}

// The card is a file or, with --well, a stored one: one of the two.
int RunPumpCardLine(const Console& console, PumpCardLine& line) {
  PumpCardOptions& pc = line.options;
  // Both sides are equal when neither the file nor --time is given, and when both are; exactly one
  // makes them differ. A --time without --well passes here and is refused by RodStringInput.
  if (pc.file.empty() == !pc.time) {
    console.Fail(pc.time ? "give the CSV file or --time, not both"
                         : "give the CSV file of the card (or --well and --time)");
    return kExitUsage;
  }
  pc.format = ReportFormatNamed(line.format);
  return RunPumpCard(console, pc);
}

}  // namespace

void AddPumpCardCommand(CLI::App& app, const Console& console, CommandJob* job) {
  // Shared with the callback, since the parser writes to these fields after this function has
  // returned.
  auto line = std::make_shared<PumpCardLine>();
  CLI::App* cmd = app.add_subcommand("pump-card", "the pump card of a surface card in a CSV file");
  // Not marked required, because --time can take its place; RunPumpCardLine checks that one of
  // them is there.
  cmd->add_option("file", line->options.file,
                  "CSV with a header: position_m, load_kN and optional time_s (without it "
                  "the points are timed as a stored card's, or with --rods equally spaced "
                  "over one stroke)");
  AddWellOptions(cmd, line->options);
  cmd->add_option("--format", line->format, "text or json")->check(OneOfCheck({"text", "json"}));
  AddLoadingOptions(cmd, line->options.loading);
  // A card of a file alone needs no field folder; one of a well does.
  cmd->callback([&console, line, job] {
    // Can be decided only once parsing is done, when it is known whether --well was given.
    job->field = line->options.well ? FieldUse::kReadsField : FieldUse::kNoField;
    // The work is recorded here and not run, so job->field is set before it starts. console and
    // job must outlive the parsing.
    job->run = [&console, line] { return RunPumpCardLine(console, *line); };
  });
}

}  // namespace tervolin::app
