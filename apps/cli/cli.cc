// RunCommandLine: one CLI11 subcommand per job; -C DIR names the working
// folder (default: the current directory).
#include "cli/cli.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <functional>

#include "cli/commands.h"
#include "cli/import_command.h"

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
    cmd->add_option("--well", well, "well name");
    cmd->add_option("--from", from, "first test time, YYYY-MM-DD[ HH:MM:SS]");
    cmd->add_option("--to", to, "last test time, YYYY-MM-DD[ HH:MM:SS]");
  }
  CardFilter Given() const {
    CardFilter f;
    if (cmd->count("--well")) f.well = well;
    if (cmd->count("--from")) f.from = from;
    if (cmd->count("--to")) f.to = to;
    return f;
  }
};

}  // namespace

int RunCommandLine(int argc, char** argv, const Console& console, const MoreCommands& more) {
  CLI::App app{"tervolin: dynamometer cards of sucker-rod pumping wells, from capture to report"};
  app.require_subcommand(1);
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
  on(init_cmd, [&] { return RunInit(console, init); });

  CLI::App* wells = app.add_subcommand("wells", "well parameters and addresses");
  wells->require_subcommand(1);
  std::string wells_file;
  CLI::App* import_cmd = wells->add_subcommand("import", "import wells from a CSV file");
  import_cmd->add_option("file", wells_file, "UTF-8 CSV: JingCS columns, AddrHigh, AddrLow (`tervolin wells template`)")
      ->required();
  on(import_cmd, [&] { return RunWellsImport(console, wells_file); });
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
  decode->add_option("words", words, "16-bit words in hexadecimal")->required();
  decode->add_option("--format", decode_format, "table, csv or json")
      ->transform(CLI::CheckedTransformer(kFormats, CLI::ignore_case));
  on(decode, [&] { return RunDecode(console, words, decode_format); });

  std::string address;
  CLI::App* well = app.add_subcommand("well", "the well name of a device address");
  well->add_option("address", address, "decimal, 0x hexadecimal or HIGH:LOW")->required();
  on(well, [&] { return RunWell(console, address); });

  SimulateOptions sim;
  CLI::App* simulate = app.add_subcommand("simulate", "make a capture of simulated terminal data");
  simulate->add_option("--wells", sim.wells, "how many wells (default: all with parameters)");
  simulate->add_option("--cards-per-day", sim.cards_per_day, "cards per well and day")
      ->check(CLI::Range(1, 1440));
  simulate->add_option("--days", sim.days, "days")->check(CLI::Range(1, 3660));
  simulate->add_option("--seed", sim.seed, "random seed: the same seed gives the same file");
  simulate->add_option("--start", sim.start, "first day, YYYY-MM-DD");
  simulate->add_option("-o,--output", sim.output, "capture file to write")->required();
  simulate->add_flag("--text", sim.text, "write the text form");
  on(simulate, [&] { return RunSimulate(console, sim); });

  IngestOptions ingest;
  CLI::App* ingest_cmd = app.add_subcommand("ingest", "analyse and store captured cards");
  ingest_cmd->add_option("files", ingest.files, "capture files")->required();
  ingest_cmd->add_option("--format", ingest.format, "table, csv or json")
      ->transform(CLI::CheckedTransformer(kFormats, CLI::ignore_case));
  ingest_cmd->add_flag("-q,--quiet", ingest.quiet, "print only the counts");
  ingest_cmd->add_option("--batch", ingest.batch, "cards per transaction")
      ->check(CLI::Range(1, 100000));
  on(ingest_cmd, [&] { return RunIngest(console, ingest); });

  ImportOptions imp;
  CLI::App* import_cards = app.add_subcommand(
      "import", "analyse and store cards from a controller's or another program's card export");
  import_cards->add_option("files", imp.files, "card exports (CSV with a header)")->required();
  import_cards->add_option("--position-unit", imp.position_unit,
                           "m, cm, mm, in or ft (else from the header, e.g. position_mm)");
  import_cards->add_option("--load-unit", imp.load_unit,
                           "kN, N, lbf, klbf or kgf (else from the header, e.g. \"load (lbf)\")");
  import_cards->add_option("--shape", imp.shape,
                           "rows (a card per row), points (a point per row), card (a card per "
                           "file) or auto")
      ->capture_default_str();
  import_cards->add_option("--column", imp.columns,
                           "ROLE=NAME: the header NAME holds ROLE (well, time, spm, stroke, "
                           "positions, loads, card, point_time)");
  import_cards->add_option("--well", imp.well, "the well of cards whose file names none");
  import_cards->add_option("--time", imp.time, "the time of a card whose file gives none");
  import_cards->add_option("--spm", imp.spm, "strokes per minute of cards whose file gives none")
      ->check(CLI::Range(0.1, 60.0));
  import_cards->add_flag("--add-wells", imp.add_wells,
                         "give wells unknown to GT.cfg an address of their own");
  import_cards->add_flag("-v,--verbose", imp.verbose, "say how each file was read");
  import_cards->add_option("--format", imp.format, "table, csv or json")
      ->transform(CLI::CheckedTransformer(kFormats, CLI::ignore_case));
  import_cards->add_flag("-q,--quiet", imp.quiet, "print only the counts");
  import_cards->add_option("--batch", imp.batch, "cards per transaction")
      ->check(CLI::Range(1, 100000));
  on(import_cards, [&] { return RunImport(console, imp); });

  ExportOptions exp;
  Filter export_filter;
  CLI::App* export_cmd = app.add_subcommand("export", "stored cards as CSV or JSON");
  export_filter.Add(export_cmd);
  export_cmd->add_option("--format", exp.format, "csv or json")
      ->transform(CLI::CheckedTransformer(kFormats, CLI::ignore_case));
  export_cmd->add_flag("--points", exp.points, "include each card's points");
  on(export_cmd, [&] {
    exp.filter = export_filter.Given();
    return RunExport(console, exp);
  });

  ChartOptions chart;
  CLI::App* chart_cmd = app.add_subcommand("chart", "draw a stored card");
  chart_cmd->add_option("--well", chart.well, "well name")->required();
  chart_cmd->add_option("--time", chart.time, "test time, YYYY-MM-DD HH:MM:SS")->required();
  chart_cmd->add_option("-o,--output", chart.output, "picture: .png, .svg or .pdf")->required();
  chart_cmd->add_flag("--classic", chart.classic, "the library's chart (GTVIEW_DLL)");
  chart_cmd->add_option("--width", chart.width, "width, pixels or points")
      ->check(CLI::Range(100, 8000));
  chart_cmd->add_option("--height", chart.height, "height")->check(CLI::Range(100, 8000));
  on(chart_cmd, [&] { return RunChart(console, chart); });

  Filter report_filter;
  std::string report_output;
  CLI::App* report = app.add_subcommand("report", "a table of stored cards (DrawReport_URDLL)");
  report_filter.Add(report);
  report->add_option("-o,--output", report_output, "picture: .png, .svg or .pdf")->required();
  on(report, [&] { return RunReport(console, report_filter.Given(), report_output); });

  PanelOptions panel;
  CLI::App* panel_cmd =
      app.add_subcommand("panel", "analyse, store and draw one captured card (drawmsg_DLL)");
  panel_cmd->add_option("--capture", panel.capture, "capture file")->required();
  panel_cmd->add_option("--record", panel.record, "record number, from 1")
      ->check(CLI::Range(1, 100000000));
  panel_cmd->add_option("-o,--output", panel.output, "picture: .png, .svg or .pdf")->required();
  on(panel_cmd, [&] { return RunPanel(console, panel); });

  Filter trend_filter;
  std::string trend_output;
  CLI::App* trend = app.add_subcommand("trend", "production, efficiency and fillage over time");
  trend_filter.Add(trend);
  trend->get_option("--well")->required();
  trend->add_option("-o,--output", trend_output, "picture: .png, .svg or .pdf")->required();
  on(trend, [&] { return RunTrend(console, trend_filter.Given(), trend_output); });

  PumpCardOptions pc;
  std::string pc_format = "text";
  CLI::App* pump_card =
      app.add_subcommand("pump-card", "the pump card of a surface card in a CSV file");
  pump_card->add_option("file", pc.file, "CSV: time_s (optional), position_m, load_kN")->required();
  pump_card->add_option("--well", pc.well, "a well of the folder (its JingCS parameters)");
  pump_card->add_option("--rods", pc.rods, "LEN:DIAM[,LEN:DIAM[,LEN:DIAM]] in metres");
  pump_card->add_option("--pump-depth", pc.pump_depth, "m");
  pump_card->add_option("--plunger", pc.plunger, "plunger diameter, m");
  pump_card->add_option("--spm", pc.spm, "strokes per minute");
  pump_card->add_option("--fluid-density", pc.fluid_density, "kg/m3 (default 1000)");
  pump_card->add_option("--format", pc_format, "text or json")
      ->check(CLI::IsMember({"text", "json"}));
  on(pump_card, [&] {
    pc.json = pc_format == "json";
    return RunPumpCard(console, pc);
  });

  Filter reanalyze_filter;
  CLI::App* reanalyze = app.add_subcommand("reanalyze", "analyse cards stored without figures");
  reanalyze_filter.Add(reanalyze);
  on(reanalyze, [&] { return RunReanalyze(console, reanalyze_filter.Given()); });

  if (more) more(app, &run);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e, console.out, console.err);
    return code == 0 ? kExitOk : kExitUsage;
  }
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::current_path(folder, ec);
    if (ec) return console.Fail("cannot work in " + folder + ": " + ec.message());
  }
  return run ? run() : kExitUsage;
}

}  // namespace tervolin::app
