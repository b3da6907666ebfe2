// The names and units of the figures in machine output (JSON and CSV) of
// the command and the viewer, in one place so that the surfaces agree
// (the Python module's to_dict uses the same): the unit in the name, m,
// kN and m3/d; shares (efficiency, fillage, confidence) 0..1. Each figure
// is rounded to what it carries, so a single-precision 1.73 reads 1.73.
#ifndef TERVOLIN_APPS_FIELD_VOCABULARY_H_
#define TERVOLIN_APPS_FIELD_VOCABULARY_H_

#include <string>

namespace tervolin::app::vocab {

// A card's figures.
inline constexpr char kWell[] = "well";
inline constexpr char kTime[] = "time";  // "YYYY-MM-DD HH:MM:SS", the terminal's clock
inline constexpr char kStroke[] = "stroke_m";
inline constexpr char kRate[] = "rate_spm";  // strokes per minute
inline constexpr char kTheoretical[] = "theoretical_m3_per_day";
inline constexpr char kProduction[] = "production_m3_per_day";
inline constexpr char kEfficiency[] = "efficiency";
inline constexpr char kMaxLoad[] = "max_load_kN";
inline constexpr char kMinLoad[] = "min_load_kN";
// Its pump card's.
inline constexpr char kFillage[] = "fillage";
inline constexpr char kCondition[] = "condition";
inline constexpr char kConfidence[] = "confidence";
inline constexpr char kRunnerUp[] = "runner_up";  // the likeliest other condition
inline constexpr char kRunnerUpConfidence[] = "runner_up_confidence";
inline constexpr char kGrossStroke[] = "gross_stroke_m";
inline constexpr char kNetStroke[] = "net_stroke_m";
inline constexpr char kFluidLoad[] = "fluid_load_kN";
inline constexpr char kDisplacement[] = "displacement_m3_per_day";
// A point of a card.
inline constexpr char kPosition[] = "position_m";
inline constexpr char kLoad[] = "load_kN";

// Decimals: 0.1 mm, 0.01 per minute, 0.001 m3/d, 0.0001 of a share, 1 N.
inline constexpr int kLengthDecimals = 4;
inline constexpr int kRateDecimals = 2;
inline constexpr int kVolumeDecimals = 3;
inline constexpr int kShareDecimals = 4;
inline constexpr int kLoadDecimals = 3;

// value rounded to decimals places (no -0); a value that is not finite
// is returned as it is, for the caller to write as null.
double Rounded(double value, int decimals);

// The same as text, trailing zeros dropped ("1.73", "0"), empty when not
// finite: for CSV.
std::string RoundedText(double value, int decimals);

}  // namespace tervolin::app::vocab

#endif  // TERVOLIN_APPS_FIELD_VOCABULARY_H_
