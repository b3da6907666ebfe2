// The subcommands of `tervolin`, one function each. Every one works on the
// current directory (the working folder the library reads Setting.ini and
// GT.cfg from), writes through a Console and returns an ExitCode.
#ifndef TERVOLIN_APPS_CLI_COMMANDS_H_
#define TERVOLIN_APPS_CLI_COMMANDS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/console.h"
#include "field/loading_fields.h"
#include "field/card_filter.h"

namespace tervolin::app {

enum class OutputFormat { kTable, kCsv, kJson };
// A report for people, or the same as JSON.
enum class ReportFormat { kText, kJson };

struct InitOptions {
  std::string dir = ".";
  std::optional<std::string> connection;  // PostgreSQL instead of SQLite
  bool force = false;
  bool upgrade = false;  // add what an older database lacks, keep the rest
};
int RunInit(const Console& console, const InitOptions& options);

int RunWellsImport(const Console& console, const std::string& file);
// The wells file template on stdout, or into output (refused when it exists).
// tervolin wells add NAME: one well added or amended; what is not given
// keeps its value (a new well: the wells file's defaults, marked assumed).
struct WellsAddOptions {
  std::string name;
  std::optional<double> pump_depth;  // m
  std::optional<double> plunger_mm;
  std::optional<double> tubing_mm;
  std::optional<double> spm;
  std::optional<double> stroke;      // m
  std::string rods;                  // "LEN:DIAM[,...]", m and mm
  std::string address;               // device address, as ParseAddress reads it
};
int RunWellsAdd(const Console& console, const WellsAddOptions& options);

int RunWellsTemplate(const Console& console, const std::string& output);
int RunWellsList(const Console& console);

int RunDecode(const Console& console, const std::vector<std::string>& words, OutputFormat format);
// The well's name, and its condition over its recent stored pump cards.
// well: a name, or a device address GT.cfg names.
int RunWell(const Console& console, const std::string& well,
            ReportFormat format = ReportFormat::kText,
            const std::optional<std::string>& at = std::nullopt);

struct IngestOptions {
  std::vector<std::string> files;
  OutputFormat format = OutputFormat::kTable;
  bool quiet = false;
  // Cards per transaction; 0: 500, more when a batch spans many wells.
  size_t batch = 0;
  size_t threads = 0;  // 0: the machine's cores
  size_t max_line_bytes = size_t{1} << 20;  // a text line longer is skipped as damaged
};
int RunIngest(const Console& console, const IngestOptions& options);

struct ExportOptions {
  CardFilter filter;
  OutputFormat format = OutputFormat::kCsv;
  bool points = false;
  std::optional<std::string> at;  // conditions as of; unset: the field's newest card
  std::string output;             // a file, written whole; empty or "-": stdout
};
int RunExport(const Console& console, const ExportOptions& options);

struct SimulateOptions {
  size_t wells = 0;  // the first wells of GT.cfg; 0: all
  size_t cards_per_day = 24;
  size_t days = 7;
  uint64_t seed = 1;
  std::string start = "2026-12-01";
  std::string output;
  bool text = false;  // the text form instead of the binary one
};
int RunSimulate(const Console& console, const SimulateOptions& options);

struct ChartOptions {
  std::string well, time, output;
  int width = 640, height = 480;
  bool classic = false;  // GTVIEW_DLL's chart instead of the card plot
};
int RunChart(const Console& console, const ChartOptions& options);

// The page size of a PDF report, landscape.
enum class Paper { kA4, kLetter };

// One table of the cards; a PDF takes as many pages of paper as they need.
int RunReport(const Console& console, const CardFilter& filter, const std::string& output,
              Paper paper = Paper::kA4);

struct PanelOptions {
  std::string capture, output;
  size_t record = 1;  // 1-based, in the capture's readable records
  int width = 640, height = 480;
};
int RunPanel(const Console& console, const PanelOptions& options);

// filter.well is required; the picture is width x height.
int RunTrend(const Console& console, const CardFilter& filter, const std::string& output,
             int width = 900, int height = 600);

struct PumpCardOptions {
  std::string file;
  std::optional<std::string> well;  // or the rod string, pump and rate below
  std::optional<std::string> time;  // with well: its stored card of this time (no file)
  std::optional<std::string> rods;  // "LEN:DIAM[,LEN:DIAM[,LEN:DIAM]]", metres
  std::optional<double> pump_depth, plunger, spm;
  double fluid_density = 1000;
  ReportFormat format = ReportFormat::kText;
  LoadingWellText loading;  // rod grades, pressures and the pumping unit
};
int RunPumpCard(const Console& console, const PumpCardOptions& options);
// Why text is not a --rods value ("LEN:DIAM[,...]", 1 to 3 sections);
// empty when it is one.
std::string RodsProblem(const std::string& text);

struct DigestOptions {
  std::string output;
  std::string format;       // md, html or pdf; empty: by the output's extension (else md)
  std::string since = "24h";
  std::string now;          // a table time; empty: the field's newest card
  std::string well;         // one well only; empty: all
  int window_h = 24;        // a well's status: its cards of this long up to its newest
  int silence_h = 3;        // no data: silent for its usual interval plus this
  double target_fillage = 0.85;
};
int RunDigest(const Console& console, const DigestOptions& options);
// Seconds of "24h", "90min", "2d", "30s" (a bare number is hours); nullopt otherwise.
std::optional<int64_t> ParseDuration(const std::string& text);

struct WatchOptions {
  std::string exec;            // a command line run by /bin/sh per event, the event on its stdin
  std::string since = "24h";   // events of the last period before now
  std::string state = "watch.state";  // the ids delivered, one a line
  std::string now;             // a table time; empty: the clock
  int every_s = 60;            // between passes
  int window_h = 24, silence_h = 3;  // as the digest's
  bool once = false;           // one pass, then exit
};
int RunWatch(const Console& console, const WatchOptions& options);

// threads: the workers that analyse the cards; 0 for the machine's cores.
int RunReanalyze(const Console& console, const CardFilter& filter, size_t threads = 0);

// The same on the workers of a Dask cluster (the Python module tervolin.fleet).
struct FleetOptions {
  std::string scheduler;      // e.g. "tcp://host:8786"
  size_t partition_size = 0;  // cards per partition; 0: the module's default
  std::string run;            // a run to resume, or the name of a new one
  bool quiet = false;
};
int RunFleetReanalyze(const Console& console, const CardFilter& filter, const FleetOptions& options);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_COMMANDS_H_
