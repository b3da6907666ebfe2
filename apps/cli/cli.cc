// RunCommandLine: one CLI11 subcommand per job; -C DIR names the working
// folder (default: the current directory).
#include "cli/cli.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <filesystem>
#include <new>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/field_check.h"
#include "cli/import_command.h"
#include "cli/usage.h"
#include "tervolin/version.h"

namespace tervolin::app {
namespace {

const std::map<std::string, OutputFormat> kFormats = {
    {"table", OutputFormat::kTable}, {"csv", OutputFormat::kCsv}, {"json", OutputFormat::kJson}};

// --well, --from and --to of a command; only what was given selects.
struct Filter {
  std::string well, from, to;
  CLI::App* cmd = nullptr;

  void Add(CLI::App* c) {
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
  CardFilter Given() const {
    CardFilter f;
    if (cmd->count("--well")) f.well = well;
    if (cmd->count("--from")) f.from = from;
    if (cmd->count("--to")) f.to = to;
    return f;
  }
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// --format of a command: one of the three forms, any case.
void AddFormat(CLI::App* cmd, OutputFormat* format, const std::string& fallback) {
  // One check that also maps the name to the enum, so that a wrong name
  // gets the check's message rather than the mapping's.
  cmd->add_option("--format", *format, "table, csv or json")
      ->transform(CLI::Validator(
          [](std::string& text) -> std::string {
            const auto found = kFormats.find(Lower(text));
            if (found == kFormats.end()) return NotOneOf(text, {"table", "csv", "json"});
            text = std::to_string(static_cast<int>(found->second));
            return {};
          },
          ""))
      ->default_str(fallback);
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

  // The job of the subcommand given; set by its callback after parsing.
  std::function<int()> run;
  auto on = [&run](CLI::App* cmd, std::function<int()> job) {
    cmd->callback([&run, job] { run = job; });
  };

  InitOptions init;
  CLI::App* init_cmd = app.add_subcommand("init", "make a working folder and its database");
  init_cmd->add_option("dir", init.dir, "folder to set up (default: the working folder)");
  init_cmd->add_option("--connection", init.connection,
                       "PostgreSQL connection text instead of a SQLite file");
  init_cmd->add_flag("--force", init.force, "overwrite existing files and tables");
  init_cmd->add_flag("--upgrade", init.upgrade,
                     "add the tables and indexes an older database lacks (table PumpCard)")
      ->excludes("--force");
  on(init_cmd, [&] { return RunInit(console, init); });

  CLI::App* wells = app.add_subcommand("wells", "well parameters and addresses");
  wells->require_subcommand(1);
  std::string wells_file;
  CLI::App* import_cmd = wells->add_subcommand("import", "import wells from a CSV file");
  import_cmd
      ->add_option("file", wells_file,
                   "UTF-8 CSV with a header: JingM (name) and any of RQ, the JingCS columns in "
                   "table units (gjs, Dp mm, Dn mm, Lp m, Pwh MPa, ... sl m) and AddrHigh, "
                   "AddrLow (the terminal's address bytes, for a GT.cfg line); what is left out "
                   "takes its default, marked assumed; `tervolin wells template` writes one to "
                   "fill in")
      ->required();
  on(import_cmd, [&] { return RunWellsImport(console, wells_file); });
  WellsAddOptions add;
  CLI::App* add_cmd = wells->add_subcommand(
      "add", "add one well, or amend one: what is not given keeps its value (a new well takes "
             "the wells file's defaults, marked assumed)");
  add_cmd->add_option("name", add.name, "the well's name")->required();
  add_cmd->add_option("--pump-depth", add.pump_depth, "pump depth, m");
  add_cmd->add_option("--plunger", add.plunger_mm, "plunger diameter, mm");
  add_cmd->add_option("--tubing", add.tubing_mm, "tubing inner diameter, mm");
  add_cmd->add_option("--rods", add.rods,
                      "rod sections from the surface, LENGTH:DIAMETER in m and mm, e.g. "
                      "600:25,400:22");
  add_cmd->add_option("--spm", add.spm, "stroke rate, 1/min (a card's own rate wins)");
  add_cmd->add_option("--stroke", add.stroke, "stroke length, m (a card's own stroke wins)");
  add_cmd->add_option("--address", add.address,
                      "the terminal's device address (decimal, 0x0105 or 1:5), for a well whose "
                      "cards a terminal sends; a GT.cfg line");
  on(add_cmd, [&] { return RunWellsAdd(console, add); });
  std::string template_file;
  CLI::App* template_cmd = wells->add_subcommand(
      "template", "write a wells file to fill in: every column with its unit and meaning");
  template_cmd->add_option("-o,--output", template_file, "file to write (default: stdout)");
  on(template_cmd, [&] { return RunWellsTemplate(console, template_file); });
  CLI::App* list = wells->add_subcommand("list", "show the wells and their addresses");
  on(list, [&] { return RunWellsList(console); });

  std::vector<std::string> words;
  OutputFormat decode_format = OutputFormat::kTable;
  CLI::App* decode = app.add_subcommand("decode", "decode a terminal's compressed words");
  decode->add_option("words", words, "16-bit words in hexadecimal (0..FFFF, 0x allowed)")
      ->required()
      ->check(HexWordCheck());
  AddFormat(decode, &decode_format, "table");
  on(decode, [&] { return RunDecode(console, words, decode_format); });

  std::string address;
  std::string well_format = "text";
  std::optional<std::string> well_at;
  CLI::App* well = app.add_subcommand(
      "well", "a well, by name or device address, and its condition over its recent cards as "
              "of the field's newest card (or --at)");
  well->add_option("well", address,
                   "the well's name, or its device address (decimal, 0x hexadecimal or HIGH:LOW)")
      ->required();
  well->add_option("--at", well_at,
                   "the moment the status is told as of, yyyy-mm-dd[ hh:mm[:ss]] (default: the "
                   "field's newest card)");
  well->add_option("--format", well_format, "text or json")->check(OneOfCheck({"text", "json"}));
  on(well, [&] { return RunWell(console, address, Lower(well_format) == "json", well_at); });

  SimulateOptions sim;
  CLI::App* simulate = app.add_subcommand("simulate", "make a capture of simulated terminal data");
  simulate->add_option("--wells", sim.wells, "how many wells, the first of GT.cfg (0: all)")
      ->check(WholeNumberCheck(0, 100000));
  simulate->add_option("--cards-per-day", sim.cards_per_day, "cards per well and day, 1..1440")
      ->check(WholeNumberCheck(1, 1440));
  simulate->add_option("--days", sim.days, "days, 1..3660")->check(WholeNumberCheck(1, 3660));
  simulate->add_option("--seed", sim.seed, "random seed: the same seed gives the same file")
      ->check(WholeNumberCheck(0, std::numeric_limits<long long>::max()));
  simulate
      ->add_option("--start", sim.start,
                   "first moment, YYYY-MM-DD[ HH:MM[:SS]] (a day: from 00:00)")
      ->check(UserTimeCheck());
  simulate->add_option("-o,--output", sim.output, "capture file to write")->required();
  simulate->add_flag("--text", sim.text, "write the text form");
  on(simulate, [&] { return RunSimulate(console, sim); });

  IngestOptions ingest;
  CLI::App* ingest_cmd = app.add_subcommand("ingest", "analyse and store captured cards");
  ingest_cmd
      ->add_option("files", ingest.files,
                   "capture files (binary or text form; a pipe or FIFO, or - for standard input)")
      ->required();
  AddFormat(ingest_cmd, &ingest.format, "table");
  ingest_cmd->add_flag("-q,--quiet", ingest.quiet, "print only the counts");
  ingest_cmd->add_option("--batch", ingest.batch,
                         "cards per transaction, 1..100000 (default: 500, up to 5000 when the "
                         "cards come from many wells)")
      ->check(WholeNumberCheck(1, 100000));
  ingest_cmd->add_option("--threads", ingest.threads, "worker threads, 1..1024 (default: the cores)")
      ->check(WholeNumberCheck(1, 1024));
  ingest_cmd
      ->add_option("--max-line-bytes", ingest.max_line_bytes,
                   "a text capture's longest line, 8192..1073741824 (default 1048576); a longer "
                   "one is skipped as damaged")
      ->check(WholeNumberCheck(8192, 1073741824));
  on(ingest_cmd, [&] { return RunIngest(console, ingest); });

  ImportOptions imp;
  CLI::App* import_cards = app.add_subcommand(
      "import", "analyse and store cards from a controller's or another program's card export");
  import_cards->add_option("files", imp.files, "card exports (CSV with a header)")->required();
  import_cards->add_option("--position-unit", imp.position_unit,
                           "m, cm, mm, in or ft (else from the header, e.g. position_mm)");
  import_cards->add_option("--load-unit", imp.load_unit,
                           "kN, N, daN, lbf, klbf, kgf or tf (else from the header, e.g. \"load (lbf)\")");
  import_cards->add_option("--shape", imp.shape,
                           "rows (a card per row), points (a point per row), card (a card per "
                           "file) or auto")
      ->capture_default_str();
  import_cards->add_option("--column", imp.columns,
                           "ROLE=NAME: the header NAME holds ROLE (well, time, spm, stroke, "
                           "positions, loads, card, point_time)");
  import_cards->add_option("--delimiter", imp.delimiter,
                           "the delimiter: , ; | tab or space (runs of blanks); default: told "
                           "from the first line");
  import_cards->add_flag("--no-header", imp.no_header,
                         "the file has no header line (a first line of numbers only says so "
                         "itself)");
  import_cards->add_option("--columns", imp.header_columns,
                           "what the columns of a file without a header hold, in order: "
                           "position, load, time (each point's, s); of a card across two lines, "
                           "what each line holds (default position,load)");
  import_cards->add_option("--well", imp.well, "the well of cards whose file names none");
  import_cards->add_option("--time", imp.time, "the time of a card whose file gives none");
  import_cards->add_option("--spm", imp.spm, "strokes per minute of cards whose file gives none")
      ->check(CLI::Range(0.1, 60.0));
  import_cards->add_flag("--add-wells", imp.add_wells,
                         "kept for old scripts: a well the field does not know is added anyway, "
                         "assumed from the export, with no device address");
  import_cards
      ->add_option("--on-conflict", imp.on_conflict,
                   "a card whose well and time hold a different card: keep the stored one "
                   "(default; the exit is 1 unless given), replace it whole with its pump card, "
                   "or fail before storing anything")
      ->check(CLI::IsMember({"keep", "replace", "fail"}));
  import_cards->add_flag("-v,--verbose", imp.verbose,
                         "say how each file was read, and list every card of each cause");
  AddFormat(import_cards, &imp.format, "table");
  import_cards->add_flag("-q,--quiet", imp.quiet, "print only the counts");
  import_cards->add_option("--batch", imp.batch, "cards per transaction, 1..100000")
      ->check(WholeNumberCheck(1, 100000));
  import_cards
      ->add_option("--max-file-bytes", imp.max_file_bytes,
                   "the largest file read, 1024..68719476736 (default 134217728)")
      ->check(WholeNumberCheck(1024, 68719476736LL));
  import_cards
      ->add_option("--max-line-bytes", imp.max_line_bytes,
                   "the longest line, 1024..1073741824 (default 1048576)")
      ->check(WholeNumberCheck(1024, 1073741824));
  import_cards
      ->add_option("--max-field-bytes", imp.max_field_bytes,
                   "the longest field, 1024..1073741824 (default 65536)")
      ->check(WholeNumberCheck(1024, 1073741824));
  import_cards
      ->add_option("--max-cards", imp.max_cards, "the most cards of one file, 1..100000000 "
                   "(default 1000000)")
      ->check(WholeNumberCheck(1, 100000000));
  on(import_cards, [&] { return RunImport(console, imp); });

  ExportOptions exp;
  Filter export_filter;
  CLI::App* export_cmd = app.add_subcommand("export", "stored cards as CSV or JSON");
  export_filter.Add(export_cmd);
  AddFormat(export_cmd, &exp.format, "csv");
  export_cmd->add_flag("--points", exp.points, "include each card's points (position_m, load_kN)");
  export_cmd->add_option("--at", exp.at,
                         "the moment the wells' conditions (JSON) are told as of (default: the "
                         "field's newest card)");
  export_cmd->add_option("-o,--output", exp.output, "file to write (default: stdout)");
  on(export_cmd, [&] {
    exp.filter = export_filter.Given();
    return RunExport(console, exp);
  });

  ChartOptions chart;
  CLI::App* chart_cmd = app.add_subcommand("chart", "draw a stored card");
  chart_cmd->add_option("--well", chart.well, "well name")->required();
  chart_cmd
      ->add_option("--time", chart.time,
                   "test time, YYYY-MM-DD HH:MM:SS; a shorter time (a day) takes the first card "
                   "from it")
      ->required()
      ->check(UserTimeCheck());
  chart_cmd->add_option("-o,--output", chart.output, "picture: .png, .svg or .pdf")->required();
  chart_cmd->add_flag("--classic", chart.classic, "the library's chart (GTVIEW_DLL)");
  chart_cmd
      ->add_option("--width", chart.width, "width, pixels (PNG) or points (SVG, PDF), 100..8000")
      ->check(WholeNumberCheck(100, 8000));
  chart_cmd->add_option("--height", chart.height, "height, pixels or points, 100..8000")
      ->check(WholeNumberCheck(100, 8000));
  on(chart_cmd, [&] { return RunChart(console, chart); });

  Filter report_filter;
  std::string report_output;
  CLI::App* report = app.add_subcommand("report", "a table of stored cards (DrawReport_URDLL)");
  report_filter.Add(report);
  report
      ->add_option("-o,--output", report_output,
                   "picture: .png, .svg or .pdf (a PDF has A4 or Letter pages)")
      ->required();
  std::string paper = "a4";
  report->add_option("--paper", paper, "PDF page size, a4 or letter (landscape)")
      ->check(OneOfCheck({"a4", "letter"}));
  on(report, [&] {
    return RunReport(console, report_filter.Given(), report_output,
                     Lower(paper) == "letter" ? Paper::kLetter : Paper::kA4);
  });

  DigestOptions digest;
  CLI::App* digest_cmd = app.add_subcommand(
      "digest", "the morning digest: wells that need action, what changed, the rest");
  digest_cmd->add_option("-o,--output", digest.output, "file: .md, .html or .pdf")->required();
  digest_cmd->add_option("--format", digest.format, "md, html or pdf (default: by the file name)")
      ->check(OneOfCheck({"md", "html", "pdf"}));
  digest_cmd->add_option("--since", digest.since, "the period of changes, e.g. 24h, 90min, 2d");
  digest_cmd->add_option("--now", digest.now,
                         "the time it is as of, YYYY-MM-DD HH:MM:SS (default: the newest card)");
  digest_cmd->add_option("--well", digest.well, "one well only");
  digest_cmd->add_option("--window-h", digest.window_h,
                         "a well's status: its cards of this many hours up to its newest (24)")
      ->check(CLI::Range(1, 24 * 31));
  digest_cmd->add_option("--silence-h", digest.silence_h,
                         "no data: silent this many hours past its usual interval (3)")
      ->check(CLI::Range(0, 24 * 366));
  digest_cmd->add_option("--target-fillage", digest.target_fillage,
                         "the fillage a pump should run at, 0.1..1 (0.85)")
      ->check(CLI::Range(0.1, 1.0));
  on(digest_cmd, [&] { return RunDigest(console, digest); });

  WatchOptions watch;
  CLI::App* watch_cmd = app.add_subcommand(
      "watch", "each new event as a JSON line, or to a command's standard input");
  watch_cmd->add_option("--exec", watch.exec,
                        "command line run for each event, the event as JSON on its stdin");
  watch_cmd->add_option("--since", watch.since, "events of this period before now (default 24h)");
  watch_cmd->add_option("--state", watch.state,
                        "file of the events delivered (default: watch.state in the folder)");
  watch_cmd->add_option("--now", watch.now, "the time it is, YYYY-MM-DD HH:MM:SS (default: the clock)");
  watch_cmd->add_option("--every", watch.every_s, "seconds between looks (default 60)")
      ->check(CLI::Range(1, 86400));
  watch_cmd->add_flag("--once", watch.once, "look once and exit");
  watch_cmd->add_option("--window-h", watch.window_h, "as the digest's (24)")->check(CLI::Range(1, 24 * 31));
  watch_cmd->add_option("--silence-h", watch.silence_h, "as the digest's (3)")->check(CLI::Range(0, 24 * 366));
  on(watch_cmd, [&] { return RunWatch(console, watch); });

  PanelOptions panel;
  CLI::App* panel_cmd =
      app.add_subcommand("panel", "analyse, store and draw one captured card (drawmsg_DLL)");
  panel_cmd->add_option("--capture", panel.capture, "capture file")->required();
  panel_cmd->add_option("--record", panel.record, "record number in the capture, from 1")
      ->check(WholeNumberCheck(1, 100000000));
  panel_cmd->add_option("-o,--output", panel.output, "picture: .png, .svg or .pdf")->required();
  panel_cmd
      ->add_option("--width", panel.width, "width, pixels (PNG) or points (SVG, PDF), 100..8000")
      ->check(WholeNumberCheck(100, 8000));
  panel_cmd->add_option("--height", panel.height, "height, pixels or points, 100..8000")
      ->check(WholeNumberCheck(100, 8000));
  on(panel_cmd, [&] { return RunPanel(console, panel); });

  Filter trend_filter;
  std::string trend_output;
  CLI::App* trend = app.add_subcommand("trend", "production, efficiency and fillage over time");
  trend_filter.Add(trend);
  trend->get_option("--well")->required()->description("well name");
  trend->add_option("-o,--output", trend_output, "picture: .png, .svg or .pdf")->required();
  int trend_width = 900, trend_height = 600;
  trend->add_option("--width", trend_width, "width, pixels (PNG) or points (SVG, PDF), 300..8000")
      ->check(WholeNumberCheck(300, 8000));
  trend->add_option("--height", trend_height, "height, pixels or points, 300..8000")
      ->check(WholeNumberCheck(300, 8000));
  on(trend, [&] {
    return RunTrend(console, trend_filter.Given(), trend_output, trend_width, trend_height);
  });

  PumpCardOptions pc;
  std::string pc_format = "text";
  CLI::App* pump_card =
      app.add_subcommand("pump-card", "the pump card of a surface card in a CSV file");
  pump_card->add_option("file", pc.file,
                        "CSV with a header: position_m, load_kN and optional time_s (without it "
                        "the points are timed as a stored card's, or with --rods equally spaced "
                        "over one stroke)");
  pump_card->add_option("--well", pc.well, "a well of the folder (its JingCS parameters)");
  pump_card->add_option("--time", pc.time,
                        "with --well instead of a file: the well's stored card of this time, "
                        "analysed as its stored pump card was");
  pump_card
      ->add_option("--rods", pc.rods,
                   "instead of --well: LEN:DIAM[,LEN:DIAM[,LEN:DIAM]], metres, from the top "
                   "(left out: a 22 mm string to the pump, assumed)")
      ->check(CLI::Validator([](std::string& text) { return RodsProblem(text); }, "RODS"));
  pump_card->add_option("--pump-depth", pc.pump_depth, "pump depth, m (with --rods)")
      ->check(PositiveNumberCheck());
  pump_card->add_option("--plunger", pc.plunger,
                        "plunger diameter, m (without --well; left out: 44 mm, assumed)")
      ->check(PositiveNumberCheck());
  pump_card
      ->add_option("--spm", pc.spm,
                   "strokes per minute (with --rods; with --well: instead of the well's)")
      ->check(PositiveNumberCheck());
  pump_card->add_option("--fluid-density", pc.fluid_density, "kg/m3 (with --rods)")
      ->check(PositiveNumberCheck());
  pump_card->add_option("--format", pc_format, "text or json")->check(OneOfCheck({"text", "json"}));
  // The well's loading data: rods' grades, pressures, the pumping unit.
  LoadingWellText& lw = pc.loading;
  pump_card->add_option("--rod-grades", lw.rod_grades, "API grades from the top, e.g. D,D,K (left out: D, said so)");
  pump_card->add_option("--tensile-strength", lw.tensile_strength_mpa,
                        "instead of a grade: each taper's minimum tensile strength, MPa (e.g. 793,,620)");
  pump_card->add_option("--service-factor", lw.service_factor, "of the Goodman diagram (default 1)")
      ->check(PositiveNumberCheck());
  pump_card->add_option("--tubing-pressure", lw.tubing_pressure_mpa, "tubing-head pressure, MPa");
  pump_card->add_option("--casing-pressure", lw.casing_pressure_mpa, "casing pressure, MPa");
  pump_card->add_option("--unit", lw.unit,
                        "pumping unit designation, e.g. C-80D-133-48 (a catalogued one has its geometry)");
  pump_card->add_option("--unit-geometry", lw.unit_geometry_m, "A,C,I,K,P,R in metres");
  pump_card->add_option("--unit-kind", lw.unit_kind, "conventional, phased or air (else the designation's)")
      ->check(OneOfCheck({"conventional", "phased", "air"}));
  pump_card->add_option("--rotation", lw.rotation, "cw or ccw, seen with the well to the right")
      ->check(OneOfCheck({"cw", "ccw"}));
  pump_card->add_option("--unbalance", lw.unbalance_kn, "structural unbalance, kN");
  pump_card->add_option("--counterbalance-moment", lw.counterbalance_moment_knm,
                        "the cranks' largest counterbalance moment, kN m");
  pump_card->add_option("--counterbalance-phase", lw.counterbalance_phase_deg, "degrees");
  pump_card->add_option("--movable-weights", lw.movable_weights_kn,
                        "weight of the weights that slide on the cranks, kN (the change as a move)");
  pump_card->add_option("--air-counterbalance", lw.air_counterbalance_kn, "kN at the polished rod");
  pump_card->add_option("--gearbox-rating", lw.gearbox_rating_knm, "kN m (else the designation's)")
      ->check(PositiveNumberCheck());
  on(pump_card, [&] {
    if (pc.file.empty() == !pc.time) {
      console.Fail(pc.time ? "give the CSV file or --time, not both"
                           : "give the CSV file of the card (or --well and --time)");
      return static_cast<int>(kExitUsage);
    }
    pc.json = Lower(pc_format) == "json";
    return RunPumpCard(console, pc);
  });

  Filter reanalyze_filter;
  CLI::App* reanalyze = app.add_subcommand("reanalyze", "analyse cards stored without figures");
  reanalyze_filter.Add(reanalyze);
  size_t reanalyze_threads = 0;
  reanalyze
      ->add_option("--threads", reanalyze_threads, "worker threads, 1..1024 (default: the cores)")
      ->check(WholeNumberCheck(1, 1024));
  FleetOptions fleet;
  reanalyze->add_option("--dask", fleet.scheduler,
                        "a Dask scheduler (tcp://host:8786): reanalyse on its workers");
  reanalyze->add_option("--partition-size", fleet.partition_size, "with --dask: cards per partition")
      ->check(WholeNumberCheck(1, 10000000));
  reanalyze->add_option("--run", fleet.run, "with --dask: the run to resume, or a new run's name");
  on(reanalyze, [&] {
    if (!fleet.scheduler.empty()) return RunFleetReanalyze(console, reanalyze_filter.Given(), fleet);
    if (reanalyze->count("--partition-size") || reanalyze->count("--run")) {
      return console.Fail("--partition-size and --run go with --dask");
    }
    return RunReanalyze(console, reanalyze_filter.Given(), reanalyze_threads);
  });

  if (more) more(app, &run);
  // The viewer's --bind is a value like the others: an empty one is a
  // wrong command line, found before the field folder is looked for.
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
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::current_path(folder, ec);
    if (ec) return console.Fail("cannot work in " + folder + ": " + ec.message());
  }
  if (!run) return kExitUsage;
  // A command that reads the field fails here when there is none, before
  // the library looks for Setting.ini (and writes log.txt about it).
  if (Status field = CheckFieldFolder(app, folder, pc.well.has_value()); !field.ok()) {
    return console.Fail(field);
  }
  try {
    return run();
  } catch (const std::bad_alloc&) {
    // What was committed stays committed; the caps bound what one input takes.
    return console.Fail(
        "out of memory; what was stored before stays stored. Lower the caps on an input "
        "(import --max-file-bytes, --max-cards) or give the command more memory");
  }
}

}  // namespace tervolin::app
