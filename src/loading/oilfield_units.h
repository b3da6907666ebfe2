// Conversions from the oilfield units that published tables use.
#ifndef TERVOLIN_LOADING_OILFIELD_UNITS_H_
#define TERVOLIN_LOADING_OILFIELD_UNITS_H_

namespace tervolin::loading {

constexpr double kMetresPerInch = 0.0254;
constexpr double kNewtonsPerPound = 4.4482216152605;          // lbf
constexpr double kPascalsPerPsi = 6894.757293168;
constexpr double kNewtonMetresPerInchPound = 0.1129848290276167;
constexpr double kNewtonsPerMetrePerPoundPerFoot = 14.593902937;  // (lbf / ft) -> N / m
constexpr double kGravity = 9.80665;
constexpr double kPi = 3.14159265358979323846;

}  // namespace tervolin::loading

#endif  // TERVOLIN_LOADING_OILFIELD_UNITS_H_
