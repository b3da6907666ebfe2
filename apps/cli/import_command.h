// tervolin import: surface cards from a controller's or another program's
// card export, stored along the road ingest stores captured cards.
#ifndef TERVOLIN_APPS_CLI_IMPORT_COMMAND_H_
#define TERVOLIN_APPS_CLI_IMPORT_COMMAND_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/console.h"

namespace tervolin::app {

struct ImportOptions {
  std::vector<std::string> files;
  std::string shape = "auto";                  // auto, rows, points, card
  std::optional<std::string> position_unit;    // m, cm, mm, in, ft
  std::optional<std::string> load_unit;        // kN, N, lbf, klbf, kgf
  std::vector<std::string> columns;            // ROLE=NAME
  std::string delimiter;                       // , ; | tab space; empty: told
  bool no_header = false;
  std::string header_columns;                  // "position,load[,time]"
  std::string well, time;                      // for one card per file
  double spm = 0;                              // for cards without a rate
  bool add_wells = false;                      // kept for old scripts: no effect
  // A card whose well and time hold another card: keep the stored one,
  // replace it, or fail before storing anything; unset: keep, and exit 1.
  std::optional<std::string> on_conflict;
  bool verbose = false;
  OutputFormat format = OutputFormat::kTable;
  bool quiet = false;
  size_t batch = 500;
  // Caps that keep a file's memory bounded (a file is read whole).
  size_t max_file_bytes = size_t{128} << 20;
  size_t max_line_bytes = size_t{1} << 20;
  size_t max_field_bytes = size_t{1} << 16;
  size_t max_cards = 1000000;
};
int RunImport(const Console& console, const ImportOptions& options);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_IMPORT_COMMAND_H_
