// tervolin simulate: a capture of what the folder's terminals would send
// over some days, made with the card model: each well in a condition of
// the mix, cards encoded into the compressed words and packed with the
// well's address, the test time, stroke and rate. The same seed gives the
// same file.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <random>
#include <thread>

#include "cli/capture.h"
#include "cli/card_model.h"
#include "cli/commands.h"
#include "field/address_table.h"
#include "field/folder_settings.h"
#include "field/user_time.h"
#include "field/well_params.h"
#include "tervolin/card_words.h"
#include "tervolin/whole_file.h"

namespace tervolin::app {
namespace {

// Writes a capture of simulated cards for the folder's wells. RunSimulate joins the address table
// with the stored well parameters, a small pool of threads runs SimulateWell for each well, and
// the cards are then merged by time and written as text or binary. Each well draws from its own
// generator, so thread scheduling does not change the result. An error in a worker travels back in
// its WellCards and is reported after the threads have joined, before anything is written.
const char* PickCondition(std::mt19937_64& rng) {
  double x = std::uniform_real_distribution<double>(0, 1)(rng);
  for (const ConditionShare& c : ConditionMix()) {
    // Takes shares off the draw until it falls below zero: with shares 0.6 and 0.4, a draw of 0.7
    // leaves 0.1 after the first and goes negative at the second, which is picked.
    if ((x -= c.share) < 0) return c.name;
  }
  // Reached when rounding, or shares adding up to less than 1, leaves x at zero or above.
  return ConditionMix().front().name;
}

// Keeps the whole test time beside the record for sorting, as the packet holds it split into
// fields.
struct Timed {
  std::time_t at;
  CaptureRecord record;
};

struct WellCards {
  Status status;
  std::string condition;
  std::vector<Timed> cards;
};

WellCards SimulateWell(const FieldWell& well, const SimulateOptions& options, std::time_t origin,
                       double spacing) {
  WellCards out;
  // Seed and address together fix the draws: seed 1 with address 5 gives 1000008, seed 2 gives
  // 2000011. The order of draws matters too (condition, offset, then rate and loads of each card),
  // so an extra draw changes what a seed produces.
  std::mt19937_64 rng(options.seed * 1000003u + well.address.address);
  out.condition = PickCondition(rng);
  const double offset = std::uniform_real_distribution<double>(0, spacing)(rng);
  for (size_t day = 0; day < options.days; ++day) {
    for (size_t k = 0; k < options.cards_per_day; ++k) {
      // The offset is drawn once per well and shifts all its cards alike. With 4 cards a day the
      // spacing is 21600 s; an offset of 5000.5 puts card k = 2 at 48200 s into the day.
      const std::time_t at = origin + static_cast<std::time_t>(day) * 86400 +
                             static_cast<std::time_t>(std::floor(offset + spacing * k));
      // A fresh copy for each card, so the wander starts from the well's own rate and does not add
      // up from card to card.
      JingParam p = well.params;
      // Stroke rate as the motor's speed wanders by about 1 %.
      p.n = static_cast<float>(p.n * (1 + 0.01 * std::normal_distribution<double>(0, 1)(rng)));
      Result<std::vector<double>> loads = SimulateLoads(p, out.condition, 200, rng);
      if (!loads.ok()) {
        // The cards made so far go back too, but RunSimulate stops at the status and uses none of
        // them.
        out.status = loads.status();
        return out;
      }
      std::vector<WordPoint> points;
      // Loads are divided by ten, so 45000 becomes 4500; only the upper end is capped.
      for (double n : *loads) points.push_back({static_cast<float>(std::min(n / 10, 65520.0)), 1});
      Result<std::vector<uint16_t>> words = EncodeWords(points);
      if (!words.ok()) {
        out.status = words.status();
        return out;
      }
      Timed t{at, {}};
      std::tm tm{};
      // UTC, to match timegm in RunSimulate; the start time comes back as typed whatever the
      // machine's time zone.
      gmtime_r(&at, &tm);
      GTDATA& packet = t.record.packet;
      packet = GTDATA{};
      packet.Addr = well.address.address;
      // tm_year counts from 1900 and the packet from 2000: 124 becomes 24.
      packet.Year = static_cast<uint8_t>(tm.tm_year + 1900 - 2000);
      packet.Month = static_cast<uint8_t>(tm.tm_mon + 1);
      packet.Day = static_cast<uint8_t>(tm.tm_mday);
      packet.Hour = static_cast<uint8_t>(tm.tm_hour);
      packet.Minute = static_cast<uint8_t>(tm.tm_min);
      packet.Second = static_cast<uint8_t>(tm.tm_sec);
      // Hundredths, rounded and not cut off: a stroke of 3.048 is stored as 305.
      packet.Stroke100 = static_cast<uint16_t>(std::lround(p.sl * 100));
      packet.Rate100 = static_cast<uint16_t>(std::lround(p.n * 100));
      t.record.words = std::move(*words);
      out.cards.push_back(std::move(t));
    }
  }
  return out;
}

}  // namespace

int RunSimulate(const Console& console, const SimulateOptions& options) {
  Result<std::string> start_text = ParseUserTime(options.start, false);
  if (!start_text.ok()) return console.Fail(start_text.status());
  std::tm start{};
  std::sscanf(start_text->c_str(), "%d-%d-%d %d:%d:%d", &start.tm_year, &start.tm_mon,
              &start.tm_mday, &start.tm_hour, &start.tm_min, &start.tm_sec);
  start.tm_year -= 1900;
  start.tm_mon -= 1;
  const std::time_t origin = timegm(&start);

  Result<std::unique_ptr<Database>> db = OpenFolderDatabase();
  if (!db.ok()) return console.Fail(db.status());
  Result<std::map<std::string, JingParam>> params = ReadWellParameters(**db);
  if (!params.ok()) return console.Fail(params.status());
  std::vector<FieldWell> wells;
  for (const WellAddress& a : ReadAddressTable()) {
    auto found = params->find(a.name);
    if (found == params->end()) {
      console.Warn("well " + a.name + " has no parameters in JingCS; not simulated");
      continue;
    }
    // Tested after the lookup, so a well without parameters does not use up the limit; 0 means no
    // limit.
    if (options.wells > 0 && wells.size() == options.wells) break;
    wells.push_back({a, found->second});
  }
  if (wells.empty()) {
    return console.Fail(
        "no well of GT.cfg has parameters in JingCS: run `tervolin wells import` first");
  }
  if (options.wells > 0 && wells.size() < options.wells) {
    console.Warn("the folder has " + std::to_string(wells.size()) + " wells with parameters, not " +
                 std::to_string(options.wells));
  }

  // Each well on a thread of its own (the forward model is reentrant), with
  // a generator of its own, so a well's cards depend on the seed alone.
  std::vector<WellCards> made(wells.size());
  const double spacing = 86400.0 / static_cast<double>(options.cards_per_day);
  // hardware_concurrency may report 0, hence the lower bound of 1. The wells are known not to be
  // empty here, so the upper bound is at least 1, as clamp requires.
  const size_t threads =
      std::clamp<size_t>(std::thread::hardware_concurrency(), 1, std::min<size_t>(8, wells.size()));
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  for (size_t t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      // The atomic counter hands out each index once, so no two threads write the same element;
      // made has its full size already and must not be resized while they run.
      for (size_t w = next++; w < wells.size(); w = next++) {
        made[w] = SimulateWell(wells[w], options, origin, spacing);
      }
    });
  }
  for (std::thread& t : pool) t.join();
  std::vector<Timed> cards;
  std::vector<std::string> conditions;
  for (size_t w = 0; w < wells.size(); ++w) {
    if (!made[w].status.ok()) {
      return console.Fail("well " + wells[w].address.name + ": " + made[w].status.message());
    }
    conditions.push_back(wells[w].address.name + " " + made[w].condition);
    for (Timed& t : made[w].cards) cards.push_back(std::move(t));
  }
  // In the order the terminals took them.
  std::stable_sort(cards.begin(), cards.end(), [](const Timed& a, const Timed& b) {
    // Cards of the same second go by device address; the stable sort leaves further ties in well
    // order.
    return a.at != b.at ? a.at < b.at : a.record.packet.Addr < b.record.packet.Addr;
  });
  std::vector<CaptureRecord> records;
  records.reserve(cards.size());
  for (Timed& t : cards) records.push_back(std::move(t.record));
  const std::string bytes =
      options.text ? FormatCaptureText(records) : FormatCaptureBinary(records);
  Status written = WriteWholeFile(options.output, bytes);
  if (!written.ok()) return console.Fail(written);
  console.out << "simulated " << records.size() << " cards of " << wells.size() << " wells over "
              << options.days << " days into " << options.output << "\n";
  for (const std::string& c : conditions) console.out << "  " << c << "\n";
  return kExitOk;
}

}  // namespace tervolin::app
