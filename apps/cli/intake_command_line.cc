// The command lines of the cards that come in: decode, simulate, ingest
// and import.
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_lines.h"
#include "cli/commands.h"
#include "cli/import_command.h"
#include "cli/shared_options.h"
#include "cli/usage.h"

namespace tervolin::app {

// Declares the command lines of decode, simulate, ingest and import with CLI11. Each function
// makes an options struct, binds the command's options to its fields, some with checks that refuse
// a bad value during parsing, and gives OnParsed a lambda that runs the command. The struct is
// held by shared_ptr because CLI11 writes to its fields after the function has returned, and the
// lambda's copy keeps it alive until the command runs. The console is captured by reference, so it
// must outlive the job.
void AddDecodeCommand(CLI::App& app, const Console& console, CommandJob* job) {
  // Local to this function because RunDecode takes the two values apart, where the other commands
  // pass their options struct whole.
  struct DecodeLine {
    std::vector<std::string> words;
    OutputFormat format = OutputFormat::kTable;
  };
  auto decode = std::make_shared<DecodeLine>();
  CLI::App* cmd = app.add_subcommand("decode", "decode a terminal's compressed words");
  cmd->add_option("words", decode->words, "16-bit words in hexadecimal (0..FFFF, 0x allowed)")
      ->required()
      ->check(HexWordCheck());
  AddFormat(cmd, &decode->format, "table");
  // Decode works on the words of its command line alone, so it passes kNoField; the other three
  // leave that argument at its default.
  OnParsed(
      cmd, job, [&console, decode] { return RunDecode(console, decode->words, decode->format); },
      FieldUse::kNoField);
}

void AddSimulateCommand(CLI::App& app, const Console& console, CommandJob* job) {
  auto sim = std::make_shared<SimulateOptions>();
  CLI::App* cmd = app.add_subcommand("simulate", "make a capture of simulated terminal data");
  // The range starts at 0 because 0 stands for all wells.
  cmd->add_option("--wells", sim->wells, "how many wells, the first of GT.cfg (0: all)")
      ->check(WholeNumberCheck(0, 100000));
  // A day has 1440 minutes, so the upper end comes to one card a minute.
  cmd->add_option("--cards-per-day", sim->cards_per_day, "cards per well and day, 1..1440")
      ->check(WholeNumberCheck(1, 1440));
  cmd->add_option("--days", sim->days, "days, 1..3660")->check(WholeNumberCheck(1, 3660));
  cmd->add_option("--seed", sim->seed, "random seed: the same seed gives the same file")
      ->check(WholeNumberCheck(0, std::numeric_limits<long long>::max()));
  cmd->add_option("--start", sim->start,
                  "first moment, YYYY-MM-DD[ HH:MM[:SS]] (a day: from 00:00)")
      ->check(UserTimeCheck());
  cmd->add_option("-o,--output", sim->output, "capture file to write")->required();
  cmd->add_flag("--text", sim->text, "write the text form");
  OnParsed(cmd, job, [&console, sim] { return RunSimulate(console, *sim); });
}

void AddIngestCommand(CLI::App& app, const Console& console, CommandJob* job) {
  auto ingest = std::make_shared<IngestOptions>();
  CLI::App* cmd = app.add_subcommand("ingest", "analyse and store captured cards");
  // A lone - is not an option to CLI11, so it arrives here among the file names.
  cmd->add_option("files", ingest->files,
                  "capture files (binary or text form; a pipe or FIFO, or - for standard input)")
      ->required();
  AddFormat(cmd, &ingest->format, "table");
  cmd->add_flag("-q,--quiet", ingest->quiet, "print only the counts");
  cmd->add_option("--batch", ingest->batch,
                  "cards per transaction, 1..100000 (default: 500, up to 5000 when the "
                  "cards come from many wells)")
      ->check(WholeNumberCheck(1, 100000));
  // 0 is refused here although PipelineOptions::threads gives it a meaning: leaving the option out
  // is the way to ask for the cores.
  cmd->add_option("--threads", ingest->threads, "worker threads, 1..1024 (default: the cores)")
      ->check(WholeNumberCheck(1, 1024));
  cmd->add_option("--max-line-bytes", ingest->max_line_bytes,
                  "a text capture's longest line, 8192..1073741824 (default 1048576); a longer "
                  "one is skipped as damaged")
      ->check(WholeNumberCheck(8192, 1073741824));
  OnParsed(cmd, job, [&console, ingest] { return RunIngest(console, *ingest); });
}

void AddImportCommand(CLI::App& app, const Console& console, CommandJob* job) {
  auto imp = std::make_shared<ImportOptions>();
  CLI::App* cmd = app.add_subcommand(
      "import", "analyse and store cards from a controller's or another program's card export");
  cmd->add_option("files", imp->files, "card exports (CSV with a header)")->required();
  // The units, like --shape and --delimiter below, have no check here: a misspelt one gets past
  // the parser and reaches RunImport as typed.
  cmd->add_option("--position-unit", imp->position_unit,
                  "m, cm, mm, in or ft (else from the header, e.g. position_mm)");
  cmd->add_option("--load-unit", imp->load_unit,
                  "kN, N, daN, lbf, klbf, kgf or tf (else from the header, e.g. \"load (lbf)\")");
  // capture_default_str puts the field's present value into the help, so the default shown follows
  // the struct; other defaults here are written out by hand and must be kept in step.
  cmd->add_option("--shape", imp->shape,
                  "rows (a card per row), points (a point per row), card (a card per "
                  "file) or auto")
      ->capture_default_str();
  // Each use adds to the list: --column well=Name --column spm=Rate gives two entries, still
  // unsplit.
  cmd->add_option("--column", imp->columns,
                  "ROLE=NAME: the header NAME holds ROLE (well, time, spm, stroke, "
                  "positions, loads, card, point_time)");
  cmd->add_option("--delimiter", imp->delimiter,
                  "the delimiter: , ; | tab or space (runs of blanks); default: told "
                  "from the first line");
  cmd->add_flag("--no-header", imp->no_header,
                "the file has no header line (a first line of numbers only says so "
                "itself)");
  // The names cross: --columns fills header_columns, while --column above fills columns.
  cmd->add_option("--columns", imp->header_columns,
                  "what the columns of a file without a header hold, in order: "
                  "position, load, time (each point's, s); of a card across two lines, "
                  "what each line holds (default position,load)");
  cmd->add_option("--well", imp->well, "the well of cards whose file names none");
  cmd->add_option("--time", imp->time, "the time of a card whose file gives none");
  // Both bounds are allowed and fractions are taken: 0.1 and 7.5 pass, 0 does not.
  cmd->add_option("--spm", imp->spm, "strokes per minute of cards whose file gives none")
      ->check(CLI::Range(0.1, 60.0));
  cmd->add_flag("--add-wells", imp->add_wells,
                "kept for old scripts: a well the field does not know is added anyway, "
                "assumed from the export, with no device address");
  // Leaving it out is not the same as giving keep: the stored card stays either way, but the exit
  // code differs, so the two must remain distinguishable. IsMember compares exactly, so Keep is
  // refused.
  cmd->add_option("--on-conflict", imp->on_conflict,
                  "a card whose well and time hold a different card: keep the stored one "
                  "(default; the exit is 1 unless given), replace it whole with its pump card, "
                  "or fail before storing anything")
      ->check(CLI::IsMember({"keep", "replace", "fail"}));
  cmd->add_flag("-v,--verbose", imp->verbose,
                "say how each file was read, and list every card of each cause");
  AddFormat(cmd, &imp->format, "table");
  cmd->add_flag("-q,--quiet", imp->quiet, "print only the counts");
  cmd->add_option("--batch", imp->batch, "cards per transaction, 1..100000")
      ->check(WholeNumberCheck(1, 100000));
  // The upper end is 64 GiB, beyond 32 bits, so the check and the field need a 64-bit type; the
  // default is 128 MiB.
  cmd->add_option("--max-file-bytes", imp->max_file_bytes,
                  "the largest file read, 1024..68719476736 (default 134217728)")
      ->check(WholeNumberCheck(1024, 68719476736LL));
  cmd->add_option("--max-line-bytes", imp->max_line_bytes,
                  "the longest line, 1024..1073741824 (default 1048576)")
      ->check(WholeNumberCheck(1024, 1073741824));
  cmd->add_option("--max-field-bytes", imp->max_field_bytes,
                  "the longest field, 1024..1073741824 (default 65536)")
      ->check(WholeNumberCheck(1024, 1073741824));
  // Counted for each file, not for the run: two files may bring twice as many.
  cmd->add_option("--max-cards", imp->max_cards,
                  "the most cards of one file, 1..100000000 "
                  "(default 1000000)")
      ->check(WholeNumberCheck(1, 100000000));
  OnParsed(cmd, job, [&console, imp] { return RunImport(console, *imp); });
}

}  // namespace tervolin::app
