// The command lines of the stored cards going out as files and pictures:
// export, chart, report, panel and trend.
#include <memory>
#include <string>

#include "cli/command_lines.h"
#include "cli/commands.h"
#include "cli/lower_case.h"
#include "cli/shared_options.h"
#include "cli/usage.h"

namespace tervolin::app {
namespace {

// --width and --height of a picture: pixels or points, min..8000.
void AddPictureSize(CLI::App* cmd, int* width, int* height, int min) {
  // The help text's range is built from the same min as the checks, so the two agree: a min of 100
  // reads "100..8000".
  const std::string range = std::to_string(min) + "..8000";
  // CLI11 writes through these pointers while parsing, after this function has returned, so they
  // must point into storage that lives until then. What they hold beforehand stands when the
  // option is left out.
  cmd->add_option("--width", *width, "width, pixels (PNG) or points (SVG, PDF), " + range)
      ->check(WholeNumberCheck(min, 8000));
  cmd->add_option("--height", *height, "height, pixels or points, " + range)
      ->check(WholeNumberCheck(min, 8000));
}

}  // namespace

void AddExportCommand(CLI::App& app, const Console& console, CommandJob* job) {
  // The filter options are parsed into an object of their own and copied into options.filter when
  // the job runs.
  struct ExportLine {
    ExportOptions options;
    FilterOptions filter;
  };
  // Shared, because the parser fills these fields after this function has returned; the lambda
  // below holds a copy of the pointer and so keeps them alive. The other commands here do the
  // same.
  auto exp = std::make_shared<ExportLine>();
  CLI::App* cmd = app.add_subcommand("export", "stored cards as CSV or JSON");
  exp->filter.Add(cmd);
  AddFormat(cmd, &exp->options.format, "csv");
  cmd->add_flag("--points", exp->options.points,
                "include each card's points (position_m, load_kN)");
  cmd->add_option("--at", exp->options.at,
                  "the moment the wells' conditions (JSON) are told as of (default: the "
                  "field's newest card)");
  cmd->add_option("-o,--output", exp->options.output, "file to write (default: stdout)");
  OnParsed(cmd, job, [&console, exp] {
    // Given() has to be called here and not while the options are declared, when nothing has been
    // parsed yet.
    exp->options.filter = exp->filter.Given();
    return RunExport(console, exp->options);
  });
}

void AddChartCommand(CLI::App& app, const Console& console, CommandJob* job) {
  auto chart = std::make_shared<ChartOptions>();
  CLI::App* cmd = app.add_subcommand("chart", "draw a stored card");
  cmd->add_option("--well", chart->well, "well name")->required();
  cmd->add_option("--time", chart->time,
                  "test time, YYYY-MM-DD HH:MM:SS; a shorter time (a day) takes the first card "
                  "from it")
      ->required()
      ->check(UserTimeCheck());
  cmd->add_option("-o,--output", chart->output, "picture: .png, .svg or .pdf")->required();
  cmd->add_flag("--classic", chart->classic, "the library's chart (GTVIEW_DLL)");
  AddPictureSize(cmd, &chart->width, &chart->height, 100);
  OnParsed(cmd, job, [&console, chart] { return RunChart(console, *chart); });
}

void AddReportCommand(CLI::App& app, const Console& console, CommandJob* job) {
  struct ReportLine {
    FilterOptions filter;
    std::string output;
    // The default does not pass through the check, so it must itself be a name the lambda below
    // understands.
    std::string paper = "a4";
  };
  auto report = std::make_shared<ReportLine>();
  CLI::App* cmd = app.add_subcommand("report", "a table of stored cards (DrawReport_URDLL)");
  report->filter.Add(cmd);
  cmd->add_option("-o,--output", report->output,
                  "picture: .png, .svg or .pdf (a PDF has A4 or Letter pages)")
      ->required();
  cmd->add_option("--paper", report->paper, "PDF page size, a4 or letter (landscape)")
      ->check(OneOfCheck({"a4", "letter"}));
  // LowerCase lets "Letter" or "LETTER" choose kLetter. Any other text becomes kA4, so a third
  // paper size needs a case here as well as a name in the check.
  OnParsed(cmd, job, [&console, report] {
    return RunReport(console, report->filter.Given(), report->output,
                     LowerCase(report->paper) == "letter" ? Paper::kLetter : Paper::kA4);
  });
}

void AddPanelCommand(CLI::App& app, const Console& console, CommandJob* job) {
  auto panel = std::make_shared<PanelOptions>();
  CLI::App* cmd =
      app.add_subcommand("panel", "analyse, store and draw one captured card (drawmsg_DLL)");
  cmd->add_option("--capture", panel->capture, "capture file")->required();
  cmd->add_option("--record", panel->record, "record number in the capture, from 1")
      ->check(WholeNumberCheck(1, 100000000));
  cmd->add_option("-o,--output", panel->output, "picture: .png, .svg or .pdf")->required();
  AddPictureSize(cmd, &panel->width, &panel->height, 100);
  OnParsed(cmd, job, [&console, panel] { return RunPanel(console, *panel); });
}

void AddTrendCommand(CLI::App& app, const Console& console, CommandJob* job) {
  struct TrendLine {
    FilterOptions filter;
    std::string output;
    // The picture size when the options are left out; both lie within the 300..8000 checked below.
    int width = 900, height = 600;
  };
  auto trend = std::make_shared<TrendLine>();
  CLI::App* cmd = app.add_subcommand("trend", "production, efficiency and fillage over time");
  trend->filter.Add(cmd);
  // filter.Add must come first: it registers --well, and get_option throws when there is no such
  // option. A trend is of one well, so the option is made required for this command.
  cmd->get_option("--well")->required()->description("well name");
  cmd->add_option("-o,--output", trend->output, "picture: .png, .svg or .pdf")->required();
  AddPictureSize(cmd, &trend->width, &trend->height, 300);
  OnParsed(cmd, job, [&console, trend] {
    return RunTrend(console, trend->filter.Given(), trend->output, trend->width, trend->height);
  });
}

}  // namespace tervolin::app
