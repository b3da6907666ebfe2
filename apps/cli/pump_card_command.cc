// tervolin pump-card: the pump card, its figures and the pump's condition
// of one surface card in a CSV file, for a well of the folder or a rod
// string given on the command line.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>
#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/option_list.h"
#include "field/csv.h"
#include "field/folder_settings.h"
#include "field/input_file.h"
#include "field/vocabulary.h"
#include "field/well_params.h"
#include "field/loading_fields.h"
#include "field/well_loading.h"
#include "tervolin/loading.h"
#include "tervolin/pump_card.h"
#include "tervolin/well_check.h"

namespace tervolin::app {
namespace {

// Takes the text as a number if strtod reads it to its very end: "0.022" and "1e3" pass, "22mm"
// and "5 " do not. *out may be written even when the result is false, so callers must drop it
// then.
bool Number(const std::string& text, double* out) {
  // Without this an empty text would pass as 0: strtod reads nothing and end already points at the
  // terminator.
  if (text.empty()) return false;
  // strtod sets errno on a range error but does not clear it on success, so an older error would
  // be taken for this one's.
  errno = 0;
  char* end = nullptr;
  *out = std::strtod(text.c_str(), &end);
  // errno catches an overflow such as "1e999"; isfinite catches "inf" and "nan", which strtod
  // reads without an error.
  return errno == 0 && *end == '\0' && std::isfinite(*out);
}

// The rods of "LEN:DIAM[,LEN:DIAM...]", metres.
Result<std::vector<RodSection>> ParseRods(const std::string& text) {
  // "600:0.025,400:0.022" gives two sections, 600 m and 400 m long, in the order written. Only the
  // form is checked here; whether the sizes are credible is left to CheckGiven.
  std::vector<RodSection> rods;
  // OptionItems keeps empty items, so a trailing comma fails as a section without a colon instead
  // of being passed over.
  for (const std::string& part : OptionItems(text)) {
    // The split is at the first colon; in "600:0.025:1" the diameter text is "0.025:1", which
    // Number refuses.
    const size_t colon = part.find(':');
    RodSection rod;
    if (colon == std::string::npos || !Number(part.substr(0, colon), &rod.length_m) ||
        !Number(part.substr(colon + 1), &rod.diameter_m)) {
      return Status::InvalidArgument("--rods: '" + part + "' is not LENGTH:DIAMETER in metres");
    }
    rods.push_back(rod);
  }
  if (rods.empty() || rods.size() > 3) return Status::InvalidArgument("--rods: 1 to 3 sections");
  return rods;
}

// The surface card of the file: positions, loads and, when given, times.
Status ReadSurfaceCard(const std::string& file, PumpCardInput* in) {
  // Points are appended to the vectors of in, which must therefore come in empty. A failure part
  // way leaves the rows read so far in them, so callers give up the whole input on an error.
  Result<std::string> text = ReadWholeInput(file, kDefaultMaxFileBytes, "");
  if (!text.ok()) return text.status();
  Result<std::vector<CsvRow>> rows = ParseCsv(*text);
  if (!rows.ok()) return Status::InvalidArgument(file + ": " + rows.status().message());
  if (rows->empty()) return Status::InvalidArgument(file + ": no header line");
  const std::vector<std::string>& header = rows->front().fields;
  // Columns are found by exact name and may stand in any order. When a name occurs twice, the last
  // one counts.
  std::optional<size_t> time, position, load;
  for (size_t i = 0; i < header.size(); ++i) {
    if (header[i] == "time_s") time = i;
    if (header[i] == "position_m") position = i;
    if (header[i] == "load_kN") load = i;
  }
  if (!position || !load) {
    return Status::InvalidArgument(file +
                                   ": the header needs position_m and load_kN (and may "
                                   "have time_s)");
  }
  for (size_t r = 1; r < rows->size(); ++r) {
    const CsvRow& row = (*rows)[r];
    double t = 0, x = 0, f = 0;
    const auto field = [&](size_t i) { return i < row.fields.size() ? row.fields[i] : ""; };
    // A row must have as many fields as the header, which is tested first. Columns of other names
    // count towards that width but are not parsed.
    if (row.fields.size() != header.size() || !Number(field(*position), &x) ||
        !Number(field(*load), &f) || (time && !Number(field(*time), &t))) {
      return Status::InvalidArgument(file + ":" + std::to_string(row.line) + ": the row is not " +
                                     std::to_string(header.size()) + " numbers");
    }
    // Times are added for each row or for none, so time_s is either empty or as long as
    // position_m; callers rely on this when they test empty().
    if (time) in->time_s.push_back(t);
    in->position_m.push_back(x);
    // The file has kN and the computation takes newtons: 35.2 becomes 35200.
    in->load_n.push_back(f * 1000);
  }
  if (in->position_m.empty()) return Status::InvalidArgument(file + ": no points");
  return Status::Ok();
}

// What a card without its well's rods or plunger is computed with: a
// 22 mm (7/8 in) string to the pump, a 44 mm plunger.
constexpr double kTypicalRodDiameterM = 0.022;
// The report line in PumpCardText and the help of --rods and --plunger spell out 22 mm and 44 mm,
// so they must change along with these constants.
constexpr double kTypicalPlungerM = 0.044;

// The command-line well against the ranges real wells have, each value
// under the option that gave it.
Status CheckGiven(const PumpCardInput& in, const PumpCardOptions& options) {
  // Each entry pairs an option with the well field whose range applies to it. The density's field
  // depends on its value: 1000 is checked as Smd, 850 as Yymd.
  std::vector<std::tuple<std::string, std::string_view, double>> given = {
      {"--pump-depth", "Lp", in.pump_depth_m},
      {"--spm", "n", in.strokes_per_minute},
      {"--fluid-density", in.fluid_density_kg_m3 >= 900 ? "Smd" : "Yymd",
       in.fluid_density_kg_m3}};
  if (options.plunger) given.emplace_back("--plunger", "Dp", *options.plunger);
  // An assumed string or plunger is not checked, since an error would name an option the user did
  // not give.
  if (options.rods) {
    for (const RodSection& r : in.rods) {
      // The fields of the first section serve for each section, whatever its place in the string.
      given.emplace_back("--rods", "Gcd1", r.length_m);
      given.emplace_back("--rods", "Gzj1", r.diameter_m);
    }
  }
  for (const auto& [option, field, value] : given) {
    // The first value out of range ends the check, so the order of the list decides which option
    // is reported when several are wrong.
    if (Status s = CheckWellField(field, value); !s.ok()) {
      char number[32];
      std::snprintf(number, sizeof number, "%g", value);
      return Status::InvalidArgument(option + " " + number + ": " + s.message());
    }
  }
  return Status::Ok();
}

// What a doubt's unit reads as in the report: newtons as kN.
bool InNewtons(std::string_view unit) { return unit == "N" || unit == "N/m"; }
// Must treat the same units as InNewtons: callers scale the value by that function and print the
// unit from this one, so a unit added to one alone would show figures wrong by a factor of 1000.
std::string ReportUnit(std::string_view unit) {
  return unit == "N" ? "kN" : unit == "N/m" ? "kN/m" : std::string(unit);
}

// The incomplete-fill family, the rods checked against the card and the
// doubts, as lines of text.
std::string CheckLines(const PumpCardResult& r) {
  // Each part is added when it has something to tell, so a card with nothing to remark gives an
  // empty string. snprintf cuts a line that would outgrow the buffer.
  std::string out;
  char line[320];
  if (!r.mended_points.empty()) {
    out += "mended " + std::to_string(r.mended_points.size()) +
           " isolated load sample(s), a spike or dropout: point";
    // Indices count from 0 and are shown from 1: index 4 reads as point 5. The JSON report writes
    // the same indices unchanged.
    for (int k : r.mended_points) out += " " + std::to_string(k + 1);
    out += "\n";
  }
  // Below 0.3 the text leaves these scores out; PumpCardJson writes them whatever their size.
  if (r.incomplete_fill_score >= 0.3) {
    std::snprintf(line, sizeof line, "incomplete fill %.2f: fluid pound %.2f, gas interference %.2f\n",
                  r.incomplete_fill_score, r.fluid_pound_score, r.gas_interference_score);
    out += line;
  }
  const PumpRodCheck& c = r.rod_check;
  if (c.fitted) {
    std::snprintf(line, sizeof line,
                  "rods fitted to the card: buoyant weight %.1f kN (assumed %.1f; a steel string "
                  "to the pump weighs %.1f-%.1f), stiffness %.1f kN/m (assumed %.1f, the pickup "
                  "asks %.1f)\n",
                  c.weight_n / 1000, c.assumed_weight_n / 1000, c.min_weight_n / 1000,
                  c.max_weight_n / 1000, c.stiffness_n_per_m / 1000,
                  c.assumed_stiffness_n_per_m / 1000, c.card_stiffness_n_per_m / 1000);
    out += line;
  }
  if (c.parted_depth_m > 0) {
    std::snprintf(line, sizeof line,
                  "the string hangs %.1f kN of its %.1f kN: parted at about %.0f m\n",
                  c.card_weight_n / 1000, c.assumed_weight_n / 1000, c.parted_depth_m);
    out += line;
  }
  for (const PumpDataDoubt& d : r.doubts) {
    // 12500 N is shown as 12.5 kN; a value in another unit keeps its size.
    const double scale = InNewtons(d.unit) ? 1e-3 : 1;
    const std::string unit = ReportUnit(d.unit);
    std::string name(d.name);
    for (char& ch : name) ch = ch == '_' ? ' ' : ch;
    std::snprintf(line, sizeof line, "doubt: %s: the card asks %.1f %s, the well's record gives %.1f %s\n",
                  name.c_str(), d.card_value * scale, unit.c_str(), d.record_value * scale,
                  unit.c_str());
    out += line;
  }
  return out;
}

// The card, its well and loading data, ready to compute.
struct CardToCompute {
  PumpCardInput in;
  // Still unparsed; RunPumpCard turns it into a LoadingWell once the pump card is computed.
  LoadingWellText loading_text;
  // Set when a folder well is used without --tubing-pressure. It is already a number in pascals,
  // so it bypasses the loading text and is applied after that is parsed.
  std::optional<double> tubing_pressure_pa;
  // Whether the card's times are its own (else the crank angle comes from
  // its positions).
  bool had_times = false;
};

// The card of a well of the folder: its rod string, pump and fluid built
// as the stored pump card is; a stored card (--time) goes the very path
// its row was made by.
Result<CardToCompute> WellCard(const PumpCardOptions& options) {
  // options.well must be set, as it is dereferenced without a test.
  CardToCompute card;
  card.loading_text = options.loading;
  Result<std::unique_ptr<Database>> db = OpenFolderDatabase();
  if (!db.ok()) return db.status();
  Result<std::map<std::string, JingParam>> params = ReadWellParameters(**db);
  if (!params.ok()) return params.status();
  auto found = params->find(*options.well);
  if (found == params->end()) {
    return Status::NotFound("well " + *options.well + " has no parameters in JingCS");
  }
  // A Result needs a value or a status from the start; both branches below replace this one.
  Result<PumpCardInput> built = Status::NotFound("no card");
  if (options.time) {
    CardFilter one{*options.well, *options.time, *options.time};
    Result<std::vector<StoredFigure>> cards = (*db)->ReadCards(one);
    if (!cards.ok()) return cards.status();
    // A filter that matches nothing gives an empty list and not an error, so it is turned into one
    // before front() is used.
    if (cards->empty()) {
      return Status::NotFound("well " + *options.well + " has no card at " + *options.time);
    }
    built = PumpCardInputFromFigure(cards->front().card, found->second);
  } else {
    PumpCardInput file;
    if (Status read = ReadSurfaceCard(options.file, &file); !read.ok()) return read;
    // Has to be noted before time_s is moved away below. A stored card leaves the flag false, so
    // its crank angle comes from the positions.
    card.had_times = !file.time_s.empty();
    // The rate is 0 when --spm was not given.
    built = PumpCardInputFromWell(found->second, std::move(file.position_m),
                                  std::move(file.load_n), std::move(file.time_s),
                                  options.spm.value_or(0));
  }
  if (!built.ok()) return built.status();
  card.in = std::move(*built);
  if (options.time && options.spm) {
    // Another rate than the card's: its times scale with the period.
    const double scale = card.in.strokes_per_minute / *options.spm;
    for (double& t : card.in.time_s) t *= scale;
    // Comes after the scale was worked out from the old rate. From 6 to 4 strokes per minute the
    // scale is 1.5: the period goes from 10 s to 15 s, and a point at 2 s moves to 3 s.
    card.in.strokes_per_minute = *options.spm;
  }
  // The well's own wellhead pressure is a given one.
  if (!options.loading.tubing_pressure_mpa) card.tubing_pressure_pa = found->second.Pwh;
  // Its loading data as the wells file gave it, under the options given.
  Result<LoadingWellText> stored = ReadWellLoading(**db, *options.well);
  // Loading data that cannot be read is no failure: the card is then computed with the options
  // alone.
  if (stored.ok()) card.loading_text = MergedLoadingText(options.loading, *stored);
  return card;
}

// The rod string, pump and rate of the command line (a typical string or
// plunger where one is left out, said so); fails on what the command
// line lacks or on a value no well can have.
Result<PumpCardInput> RodStringInput(const PumpCardOptions& options) {
  // These two have no typical value to fall back on, unlike the rods and the plunger. RunPumpCard
  // reports each failure of this function as a usage error.
  if (!options.pump_depth || !options.spm) {
    return Status::InvalidArgument(
        "give --well, or --rods, --pump-depth, --plunger and --spm (without --rods or "
        "--plunger a typical string or plunger is assumed, and said so)");
  }
  if (options.time) {
    return Status::InvalidArgument("--time reads a stored card of the well: give --well with it");
  }
  PumpCardInput in;
  if (options.rods) {
    Result<std::vector<RodSection>> rods = ParseRods(*options.rods);
    if (!rods.ok()) return rods.status();
    in.rods = *rods;
  } else {
    // One section from the surface to the pump: a depth of 1000 m gives 1000 m of 22 mm rod. The
    // flag below makes the report say that it was assumed.
    in.rods = {{*options.pump_depth, kTypicalRodDiameterM}};
    in.rods_assumed = true;
  }
  in.pump_depth_m = *options.pump_depth;
  in.plunger_diameter_m = options.plunger.value_or(kTypicalPlungerM);
  in.pump_assumed = !options.plunger;
  in.strokes_per_minute = *options.spm;
  in.fluid_density_kg_m3 = options.fluid_density;
  // Each value given must be one a well can have, in the unit asked
  // (a plunger of 38.1 "m" is one in mm).
  if (Status s = CheckGiven(in, options); !s.ok()) return s;
  return in;
}

// The card of the file on the command line's rod string; without times,
// its points are spread equally over one period.
Result<CardToCompute> RodStringCard(const PumpCardOptions& options, PumpCardInput in) {
  // in arrives with the rods, pump and rate filled but no points; the file adds those.
  CardToCompute card;
  card.loading_text = options.loading;
  if (Status read = ReadSurfaceCard(options.file, &in); !read.ok()) return read;
  // Must come before the times are filled in below, or the equal steps would pass for measured
  // ones.
  card.had_times = !in.time_s.empty();
  if (in.time_s.empty() && in.strokes_per_minute > 0) {
    // At 6 strokes per minute the period is 10 s; 200 points then lie 0.05 s apart, from 0 to 9.95
    // s. The end of the period is left out because it is the start of the next stroke.
    const double period = 60 / in.strokes_per_minute;
    for (size_t i = 0; i < in.position_m.size(); ++i) {
      in.time_s.push_back(period * static_cast<double>(i) /
                          static_cast<double>(in.position_m.size()));
    }
  }
  card.in = std::move(in);
  return card;
}

// Values and thresholds go out unrounded in the unit named beside them; newtons are not turned
// into kN here as they are in DoubtsJson.
nlohmann::json EvidenceJson(const PumpCardResult& pump) {
  nlohmann::json evidence = nlohmann::json::array();
  for (const PumpEvidence& e : pump.evidence) {
    evidence.push_back({{"condition", std::string(PumpConditionName(e.condition))},
                        {"name", std::string(e.name)},
                        {"value", e.value},
                        {"unit", std::string(e.unit)},
                        {"threshold", e.threshold},
                        {"supports", e.supports}});
  }
  return evidence;
}

// Scales as CheckLines does but keeps three decimals and the name's underscores: 12345.6 N becomes
// 12.346 with unit "kN".
nlohmann::json DoubtsJson(const PumpCardResult& pump) {
  nlohmann::json doubts = nlohmann::json::array();
  for (const PumpDataDoubt& d : pump.doubts) {
    const bool newtons = InNewtons(d.unit);
    doubts.push_back({{"name", std::string(d.name)},
                      {"card_value", vocab::Rounded(newtons ? d.card_value / 1000 : d.card_value, 3)},
                      {"record_value", vocab::Rounded(newtons ? d.record_value / 1000 : d.record_value, 3)},
                      {"unit", ReportUnit(d.unit)}});
  }
  return doubts;
}

// The figures are written even when no fit was made, so a reader of the JSON has to look at
// "fitted" first.
nlohmann::json RodCheckJson(const PumpRodCheck& rc) {
  // Serves weights and stiffnesses alike, since N to kN and N/m to kN/m are the same division.
  auto kn = [](double n) { return vocab::Rounded(n / 1000, 3); };
  return {{"fitted", rc.fitted},
          {"assumed_weight_kN", kn(rc.assumed_weight_n)},
          {"weight_kN", kn(rc.weight_n)},
          {"card_weight_kN", kn(rc.card_weight_n)},
          {"min_weight_kN", kn(rc.min_weight_n)},
          {"max_weight_kN", kn(rc.max_weight_n)},
          {"assumed_stiffness_kN_per_m", kn(rc.assumed_stiffness_n_per_m)},
          {"stiffness_kN_per_m", kn(rc.stiffness_n_per_m)},
          {"card_stiffness_kN_per_m", kn(rc.card_stiffness_n_per_m)},
          {"parted_depth_m", vocab::Rounded(rc.parted_depth_m, 1)}};
}

// Builds the whole report as one object. Internal newtons become kN here, and conditions are
// written by name so that the output does not depend on the enum's numbers.
nlohmann::json PumpCardJson(const PumpCardResult& pump, const Loading& loading) {
  using namespace vocab;  // NOLINT: the names and decimals of every figure
  nlohmann::json points = nlohmann::json::array();
  for (const PumpCardPoint& p : pump.points) {
    points.push_back({{kPosition, Rounded(p.position_m, kLengthDecimals)},
                      {kLoad, Rounded(p.load_n / 1000, kLoadDecimals)}});
  }
  nlohmann::json also = nlohmann::json::array();
  for (PumpCondition c : pump.also_present) also.push_back(std::string(PumpConditionName(c)));
  const nlohmann::json incomplete = {
      {"score", Rounded(pump.incomplete_fill_score, kShareDecimals)},
      {"fluid_pound", Rounded(pump.fluid_pound_score, kShareDecimals)},
      {"gas_interference", Rounded(pump.gas_interference_score, kShareDecimals)}};
  return {{kGrossStroke, Rounded(pump.gross_stroke_m, kLengthDecimals)},
          {kNetStroke, Rounded(pump.net_stroke_m, kLengthDecimals)},
          {kFillage, Rounded(pump.fillage, kShareDecimals)},
          {kFluidLoad, Rounded(pump.fluid_load_n / 1000, kLoadDecimals)},
          {kDisplacement, Rounded(pump.displacement_m3_per_day, kVolumeDecimals)},
          {kCondition, std::string(PumpConditionName(pump.condition))},
          {kConfidence, Rounded(pump.confidence, kShareDecimals)},
          {kRunnerUp, std::string(PumpConditionName(pump.runner_up))},
          {kRunnerUpConfidence, Rounded(pump.runner_up_confidence, kShareDecimals)},
          {"also_present", also},
          {"evidence", EvidenceJson(pump)},
          {"reversed", pump.reversed},
          {"rods_assumed", pump.rods_assumed},
          {"pump_assumed", pump.pump_assumed},
          {"damping", Rounded(pump.damping, kShareDecimals)},
          {"damping_calibrated", pump.damping_calibrated},
          {"mended_points", pump.mended_points},
          {"incomplete_fill", incomplete},
          {"rod_check", RodCheckJson(pump.rod_check)},
          {"doubts", DoubtsJson(pump)},
          {"pump_card", points},
          {"loading", LoadingJson(loading)}};
}

std::string PumpCardText(const PumpCardResult& pump, const Loading& loading) {
  const std::string condition(PumpConditionName(pump.condition));
  char text[512];
  // The temporary string made for the runner-up's name lives until the end of this statement, long
  // enough for its c_str() to be read.
  std::snprintf(text, sizeof text,
                "gross stroke %.3f m, net stroke %.3f m, fillage %.2f, fluid load %.2f kN, "
                "pump displacement %.2f m3/d\ncondition %s (confidence %.2f), runner-up %s "
                "(%.2f)\n",
                pump.gross_stroke_m, pump.net_stroke_m, pump.fillage, pump.fluid_load_n / 1000,
                pump.displacement_m3_per_day, condition.c_str(), pump.confidence,
                std::string(PumpConditionName(pump.runner_up)).c_str(),
                pump.runner_up_confidence);
  std::string out = text;
  if (pump.rods_assumed || pump.pump_assumed) {
    out += "assumed: ";
    // Names just what was assumed: both, the rods alone or the plunger alone.
    out += pump.rods_assumed && pump.pump_assumed
               ? "a 22 mm rod string and a 44 mm plunger"
               : (pump.rods_assumed ? "a 22 mm rod string" : "a 44 mm plunger");
    out += " (give --rods and --plunger for this well's)\n";
  }
  out += CheckLines(pump);
  if (pump.reversed) {
    out += "the card runs counter-clockwise (written in reverse time order); it was read "
           "backwards\n";
  }
  return out + LoadingText(loading);
}

}  // namespace

// Follows CLI11's validator convention: an empty string means the text is good, anything else is
// the error message.
std::string RodsProblem(const std::string& text) {
  const Result<std::vector<RodSection>> rods = ParseRods(text);
  if (rods.ok()) return {};
  std::string message = rods.status().message();
  // The parser names the option in its own message, so ParseRods' prefix is cut off: "--rods: 1 to
  // 3 sections" becomes "1 to 3 sections".
  const std::string prefix = "--rods: ";
  return message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
}

// Builds the card from the well or the rod string, computes the pump card, then the loading, which
// needs the pump result. Nothing is printed to console.out until both have succeeded.
int RunPumpCard(const Console& console, const PumpCardOptions& options) {
  Result<CardToCompute> card = Status::NotFound("no card");
  if (options.well) {
    card = WellCard(options);
  } else {
    Result<PumpCardInput> rods = RodStringInput(options);
    // Wrong or lacking options end with kExitUsage; failures of reading and computing take the
    // exit code that console.Fail gives their status.
    if (!rods.ok()) {
      console.Fail(rods.status().message());
      return kExitUsage;
    }
    card = RodStringCard(options, std::move(*rods));
  }
  if (!card.ok()) return console.Fail(card.status());
  Result<PumpCardResult> pump = ComputePumpCard(card->in);
  if (!pump.ok()) return console.Fail(pump.status());
  Result<LoadingWell> loading_well = LoadingWellFromText(card->loading_text);
  if (!loading_well.ok()) {
    console.Fail(loading_well.status().message());
    return kExitUsage;
  }
  // A card with no time column got equal steps: the crank angle comes
  // from its positions instead.
  loading_well->times_measured = card->had_times;
  // Has to follow the parsing of the text, whose result it overrides. It is empty when
  // --tubing-pressure was given, so the option wins.
  if (card->tubing_pressure_pa) loading_well->tubing_pressure_pa = card->tubing_pressure_pa;
  Result<Loading> loading = ComputeLoading(card->in, *pump, *loading_well);
  if (!loading.ok()) return console.Fail(loading.status());
  if (options.format == ReportFormat::kJson) {
    console.out << PumpCardJson(*pump, *loading).dump(2) << "\n";
  } else {
    console.out << PumpCardText(*pump, *loading);
  }
  return kExitOk;
}

}  // namespace tervolin::app
