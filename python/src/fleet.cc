// What tervolin.fleet's workers and planner do in C++: a partition's
// cards (one well, a span of time) analysed again by the library's
// reanalysis, as `tervolin reanalyze` analyses them, and updated through
// CardWriter in one transaction with the partition marked done; the
// wells' unanalysed cards counted for the plan; the run's own table of
// partitions; the cards' figures as columns for a DataFrame. Every value
// reaches the database as a bound parameter. Each call opens connections
// of its own and shares nothing, so any number run at once on a worker's
// threads (the GIL is released while the database and the analysis work).
#include <pybind11/stl.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bind.h"
#include "card.h"
#include "tervolin/card_rules.h"
#include "tervolin/card_writer.h"
#include "tervolin/database.h"
#include "tervolin/gbk.h"
#include "tervolin/loading_data.h"
#include "tervolin/pump_card.h"
#include "tervolin/reanalysis.h"
#include "tervolin/stored_cards.h"
#include "tervolin/well_addresses.h"

namespace tervolin::python {
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

Result<std::unique_ptr<Database>> Connect(const std::string& connection) {
  Result<std::unique_ptr<Database>> db = Database::Open(connection);
  if (!db.ok()) {
    return Status(db.status().code(), "cannot connect to the database: " + db.status().message());
  }
  return db;
}

// ---------------------------------------------------------------------------
// A partition analysed again

struct PartitionDone {
  size_t cards = 0, updated = 0, still_unanalysed = 0, failed = 0;
  std::vector<std::string> warnings;
  double read_s = 0, analyse_s = 0, write_s = 0;
  // Done by another attempt before this one could claim it: the counts
  // are that attempt's, as the run's table holds them.
  bool done_before = false;
};

// A partition of a run, in table FleetPartition.
struct PartitionKey {
  std::string run, well, since;
};

// The counts a partition done before holds.
Result<PartitionDone> StoredCounts(Database& db, const PartitionKey& key) {
  Result<QueryResult> got = db.Query(
      "SELECT Updated, StillUnanalysed, Failed FROM FleetPartition WHERE Run = ? AND Well = ? "
      "AND FromTime = ? AND DoneAt IS NOT NULL",
      {key.run, key.well, key.since});
  if (!got.ok()) return got.status();
  if (got->rows.size() != 1 || got->rows[0].size() != 3) {
    return Status::Database("the run's partition " + key.well + " " + key.since +
                            " is not in table FleetPartition");
  }
  PartitionDone done;
  done.done_before = true;
  size_t* counts[] = {&done.updated, &done.still_unanalysed, &done.failed};
  for (size_t i = 0; i < 3; ++i) {
    const auto& v = got->rows[0][i];
    *counts[i] = v ? static_cast<size_t>(std::stoll(*v)) : 0;
  }
  done.cards = done.updated + done.still_unanalysed + done.failed;
  return done;
}

// The partition's cards without an analysis, analysed as `tervolin
// reanalyze` analyses them (the library's reanalysis) and updated in one
// transaction that also marks the partition done in the run's table, so
// that it is done exactly when its rows are. Any failure of the database
// (a read, the well parameters, the transaction) fails the whole
// partition with nothing of it changed, for it to be tried again whole;
// what fails for a card alone is a warning and a failed card, as on one
// machine. A partition another attempt marked done first (a worker thought
// lost, say) changes nothing and gives that attempt's counts.
// The cards, their packets and the wells' data are read from reads (a
// replica of pdb, or pdb itself); the updates go to pdb. A replica behind
// pdb does no harm: a card read there without an analysis that pdb has
// updated meanwhile is updated to the same figures, and its pump card,
// looked for in pdb in the update's transaction, is not stored twice.
Result<PartitionDone> ReanalysePartition(const std::string& pdb, const std::string& reads,
                                         const std::vector<WellAddressName>& terminals,
                                         const CardFilter& filter, const PartitionKey& key,
                                         const std::string& done_at) {
  PartitionDone done;
  Clock::time_point start = Clock::now();
  Result<std::unique_ptr<Database>> db = Connect(reads);
  if (!db.ok()) return db.status();
  Result<std::vector<StoredFigure>> stored = (*db)->ReadCards(filter);
  if (!stored.ok()) return stored.status();
  done.cards = stored->size();
  ReanalysisField field;
  SetReanalysisTerminals(terminals, &field);
  if (!stored->empty()) {
    Result<std::map<std::string, JingParam>> pump_wells = (*db)->ReadWellParameters();
    if (!pump_wells.ok()) {
      return Status::Database("cannot read JingCS: " + pump_wells.status().message());
    }
    field.pump_wells = std::move(*pump_wells);
    field.loading_wells = ReadLoadingWells(**db);
  }
  // The curves' database is not written by an update.
  Result<std::unique_ptr<CardWriter>> writer = CardWriter::Open(pdb, pdb);
  if (!writer.ok()) return writer.status();
  std::vector<std::pair<std::string, std::string>> keys;
  keys.reserve(stored->size());
  for (const StoredFigure& s : *stored) keys.emplace_back(s.well, s.time);
  Result<std::vector<Result<std::optional<GTDATA>>>> packets =
      keys.empty() ? std::vector<Result<std::optional<GTDATA>>>() : (*db)->ReadPackets(keys);
  if (!packets.ok()) return packets.status();
  std::vector<CardReanalysis> cards;
  cards.reserve(stored->size());
  for (size_t i = 0; i < stored->size(); ++i) {
    cards.push_back(StartReanalysis((*stored)[i], (*packets)[i], field));
  }
  Result<std::map<std::string, JingParam>> params = std::map<std::string, JingParam>();
  if (const std::vector<std::string> wells = WellsToRead(cards); !wells.empty()) {
    params = (*writer)->WellParameters(wells);
    if (!params.ok()) return params.status();
  }
  done.read_s = Since(start);

  start = Clock::now();
  for (size_t i = 0; i < cards.size(); ++i) {
    Reanalyse((*stored)[i], params, field, /*replace_pump=*/false, &cards[i]);
  }
  done.analyse_s = Since(start);

  start = Clock::now();
  const std::vector<const CardToWrite*> rows = RowsToUpdate(cards);
  // The partition's counts as the cards' outcomes leave them, into the
  // run's table in the updates' transaction.
  auto claim = [&](const std::vector<Status>& outcomes) {
    ReanalysisCounts counts;
    size_t r = 0;
    for (const CardReanalysis& c : cards) {
      CardReanalysis counted;
      counted.state = c.state;
      if (c.state == Reanalysed::kToUpdate) {
        counted.state = outcomes[r++].ok() ? Reanalysed::kUpdated : Reanalysed::kUpdateFailed;
      }
      counts.Add(counted);
    }
    return CardWriter::Claim{
        "UPDATE FleetPartition SET Updated = ?, StillUnanalysed = ?, Failed = ?, DoneAt = ? "
        "WHERE Run = ? AND Well = ? AND FromTime = ? AND DoneAt IS NULL RETURNING Cards",
        {std::to_string(counts.updated), std::to_string(counts.still_unanalysed),
         std::to_string(counts.failed), done_at, key.run, key.well, key.since}};
  };
  Result<CardWriter::ClaimedUpdates> batch = (*writer)->UpdateAnalysesClaiming(rows, claim);
  if (!batch.ok()) return batch.status();
  done.write_s = Since(start);
  if (!batch->claimed) {
    Result<std::unique_ptr<Database>> written = Connect(pdb);
    if (!written.ok()) return written.status();
    Result<PartitionDone> before = StoredCounts(**written, key);
    if (before.ok()) {
      before->read_s = done.read_s, before->analyse_s = done.analyse_s;
      before->write_s = done.write_s;
    }
    return before;
  }

  size_t r = 0;
  ReanalysisCounts counts;
  for (CardReanalysis& c : cards) {
    if (c.state == Reanalysed::kToUpdate) FinishReanalysis(batch->outcomes[r++], &c);
    counts.Add(c);
    for (std::string& w : c.warnings) done.warnings.push_back(std::move(w));
  }
  done.updated = counts.updated;
  done.still_unanalysed = counts.still_unanalysed;
  done.failed = counts.failed;
  return done;
}

std::vector<WellAddressName> TerminalsOf(const std::map<int, std::string>& given) {
  std::vector<WellAddressName> terminals;
  for (const auto& [address, well] : given) {
    if (address < 0 || address > 0xFFFF) {
      throw py::value_error("a terminal's address is 0..65535, not " + std::to_string(address));
    }
    std::optional<std::string> gbk = Utf8ToGbkExactly(well);
    if (!gbk) throw py::value_error("a well name of terminals cannot be written in GBK");
    terminals.push_back({static_cast<uint16_t>(address), std::move(*gbk)});
  }
  return terminals;
}

py::dict Reanalyse(const std::string& pdb, const std::string& reads,
                   const std::map<int, std::string>& terminals, const std::string& run,
                   const std::string& well, py::handle since, py::handle until,
                   const std::string& done_at) {
  CardFilter filter;
  filter.well = well;
  filter.from = TimeText(since, "since", TimeForm::kFromStart);
  filter.to = TimeText(until, "until", TimeForm::kToEnd);
  filter.not_analysed_only = true;
  // The partition as the run's table names it: its since as planned.
  const PartitionKey key{run, well,
                         py::isinstance<py::str>(since) ? since.cast<std::string>()
                                                        : filter.from.value_or("")};
  const std::vector<WellAddressName> by_address = TerminalsOf(terminals);
  Result<PartitionDone> result = Status::Internal("not run");
  {
    py::gil_scoped_release unlocked;
    result = ReanalysePartition(pdb, reads.empty() ? pdb : reads, by_address, filter, key, done_at);
  }
  const PartitionDone done = Unwrap(std::move(result));
  py::dict d;
  d["cards"] = done.cards;
  d["updated"] = done.updated;
  d["still_unanalysed"] = done.still_unanalysed;
  d["failed"] = done.failed;
  d["warnings"] = done.warnings;
  d["read_s"] = done.read_s;
  d["analyse_s"] = done.analyse_s;
  d["write_s"] = done.write_s;
  d["done_before"] = done.done_before;
  return d;
}

// ---------------------------------------------------------------------------
// The plan: each well's cards, how many and from when to when

// Wells per statement: one bound value each.
constexpr size_t kWellsPerStatement = 200;

py::list WellSpans(const std::string& connection, py::object wells, py::handle since,
                   py::handle until, bool unanalysed_only) {
  const std::optional<std::string> from = TimeText(since, "since", TimeForm::kFromStart);
  const std::optional<std::string> to = TimeText(until, "until", TimeForm::kToEnd);
  if (from && to && *to < *from) throw py::value_error("since lies after until");
  std::vector<std::vector<std::string>> groups;
  if (wells.is_none()) {
    groups.emplace_back();
  } else {
    if (py::isinstance<py::str>(wells)) throw py::value_error("wells must be a list of names");
    std::vector<std::string> names;
    for (py::handle w : wells) {
      if (!py::isinstance<py::str>(w)) throw py::value_error("a well name must be a text");
      names.push_back(w.cast<std::string>());
    }
    for (size_t i = 0; i < names.size(); i += kWellsPerStatement) {
      groups.emplace_back(names.begin() + static_cast<long>(i),
                          names.begin() + static_cast<long>(std::min(names.size(), i + kWellsPerStatement)));
    }
  }
  const bool some_wells = !wells.is_none();
  std::vector<std::vector<std::optional<std::string>>> rows;
  Status status;
  {
    py::gil_scoped_release unlocked;
    status = [&]() -> Status {
      Result<std::unique_ptr<Database>> db = Connect(connection);
      if (!db.ok()) return db.status();
      for (const std::vector<std::string>& group : groups) {
        std::string sql = "SELECT ID, COUNT(*), MIN(RQ), MAX(RQ) FROM Figure WHERE 1 = 1";
        std::vector<std::string> params;
        if (some_wells) {
          sql += " AND ID IN (";
          for (size_t i = 0; i < group.size(); ++i) sql += i == 0 ? "?" : ", ?";
          sql += ")";
          params = group;
        }
        if (from) sql += " AND RQ >= ?", params.push_back(*from);
        if (to) sql += " AND RQ <= ?", params.push_back(*to);
        // A card stored without an analysis, as the library reads such cards.
        if (unanalysed_only) sql += " AND " + NotAnalysedCondition("llcl");
        sql += " GROUP BY ID ORDER BY ID";
        Result<QueryResult> got = (*db)->Query(sql, params);
        if (!got.ok()) return Status::Database("cannot read table Figure: " + got.status().message());
        for (auto& row : got->rows) rows.push_back(std::move(row));
      }
      return Status();
    }();
  }
  if (!status.ok()) Raise(status);
  py::list out;
  for (const auto& row : rows) {
    if (row.size() != 4 || !row[0] || !row[1] || !row[2] || !row[3]) continue;
    out.append(py::make_tuple(*row[0], std::stoll(*row[1]), *row[2], *row[3]));
  }
  return out;
}

// ---------------------------------------------------------------------------
// The run's table: its partitions, and those done. Its own table, so the
// tables the field's programs share stay as they are.

constexpr char kRunTable[] =
    "CREATE TABLE IF NOT EXISTS FleetPartition ("
    "Run text NOT NULL, Well text NOT NULL, FromTime text NOT NULL, ToTime text NOT NULL, "
    "Cards integer NOT NULL, Updated integer, StillUnanalysed integer, Failed integer, "
    "DoneAt text, "
    "PRIMARY KEY (Run, Well, FromTime))";

// Partitions per insert: five bound values each.
constexpr size_t kPartitionsPerInsert = 100;

using PlannedPartition = std::tuple<std::string, std::string, std::string, long long>;

void StorePlan(const std::string& connection, const std::string& run,
               const std::vector<PlannedPartition>& partitions) {
  Status status;
  {
    py::gil_scoped_release unlocked;
    status = [&]() -> Status {
      Result<std::unique_ptr<Database>> db = Connect(connection);
      if (!db.ok()) return db.status();
      if (Status made = (*db)->Execute(kRunTable); !made.ok()) return made;
      if (Status begun = (*db)->Execute("BEGIN"); !begun.ok()) return begun;
      for (size_t i = 0; i < partitions.size(); i += kPartitionsPerInsert) {
        std::string sql = "INSERT INTO FleetPartition (Run, Well, FromTime, ToTime, Cards) VALUES ";
        std::vector<std::string> params;
        for (size_t j = i; j < std::min(partitions.size(), i + kPartitionsPerInsert); ++j) {
          const auto& [well, from, to, cards] = partitions[j];
          sql += j == i ? "(?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?)";
          params.insert(params.end(), {run, well, from, to, std::to_string(cards)});
        }
        if (Status put = (*db)->Execute(sql, params); !put.ok()) {
          (void)(*db)->Execute("ROLLBACK");
          return put;
        }
      }
      return (*db)->Execute("COMMIT");
    }();
  }
  if (!status.ok()) Raise(status);
}

py::list RunPartitions(const std::string& connection, const std::string& run) {
  Result<QueryResult> got = Status::Internal("not read");
  {
    py::gil_scoped_release unlocked;
    Result<std::unique_ptr<Database>> db = Connect(connection);
    if (!db.ok()) {
      got = db.status();
    } else if (Status made = (*db)->Execute(kRunTable); !made.ok()) {
      got = made;
    } else {
      got = (*db)->Query(
          "SELECT Well, FromTime, ToTime, Cards, Updated, StillUnanalysed, Failed, DoneAt "
          "FROM FleetPartition WHERE Run = ? ORDER BY Well, FromTime",
          {run});
    }
  }
  QueryResult rows = Unwrap(std::move(got));
  py::list out;
  auto number = [](const std::optional<std::string>& v) -> py::object {
    return v ? py::object(py::int_(std::stoll(*v))) : py::object(py::none());
  };
  for (const auto& row : rows.rows) {
    if (row.size() != 8 || !row[0] || !row[1] || !row[2]) continue;
    py::dict d;
    d["well"] = *row[0];
    d["since"] = *row[1];
    d["until"] = *row[2];
    d["cards"] = number(row[3]);
    d["updated"] = number(row[4]);
    d["still_unanalysed"] = number(row[5]);
    d["failed"] = number(row[6]);
    d["done_at"] = row[7] ? py::object(py::str(*row[7])) : py::object(py::none());
    out.append(d);
  }
  return out;
}

// ---------------------------------------------------------------------------
// The cards as columns, in the command's JSON vocabulary

py::dict CardColumns(const std::string& connection, const std::vector<std::string>& wells,
                     py::handle since, py::handle until) {
  CardFilter filter;
  filter.from = TimeText(since, "since", TimeForm::kFromStart);
  filter.to = TimeText(until, "until", TimeForm::kToEnd);
  filter.points = false;
  filter.pump_cards = true;
  std::vector<StoredFigure> cards;
  Status status;
  {
    py::gil_scoped_release unlocked;
    status = [&]() -> Status {
      Result<std::unique_ptr<Database>> db = Connect(connection);
      if (!db.ok()) return db.status();
      for (const std::string& well : wells) {
        CardFilter one = filter;
        one.well = well;
        Result<std::vector<StoredFigure>> read = (*db)->ReadCards(one);
        if (!read.ok()) return read.status();
        for (StoredFigure& s : *read) cards.push_back(std::move(s));
      }
      return Status();
    }();
  }
  if (!status.ok()) Raise(status);
  py::list well, time, condition;
  std::vector<std::vector<double>> figures(14);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const StoredFigure& s : cards) {
    const Figure& f = s.card;
    well.append(s.well);
    time.append(s.time);
    const double card_figures[] = {Rounded(f.chongcheng, 4), Rounded(f.chongci, 2),
                                   Rounded(f.llcl, 3),       Rounded(f.cl, 3),
                                   Rounded(f.bx, 4),         Rounded(f.MaxF / 100.0, 3),
                                   Rounded(f.MinF / 100.0, 3)};
    for (size_t i = 0; i < 7; ++i) figures[i].push_back(card_figures[i]);
    std::optional<PumpCardResult> pump;
    if (s.pump_card) {
      Result<PumpCardResult> made = PumpCardFromRow(*s.pump_card);
      if (made.ok()) pump = std::move(*made);
    }
    if (pump) {
      condition.append(std::string(PumpConditionName(pump->condition)));
    } else {
      condition.append(py::none());
    }
    const double pump_figures[] = {
        pump ? Rounded(pump->fillage, 4) : nan,
        pump ? Rounded(pump->confidence, 4) : nan,
        pump ? Rounded(pump->gross_stroke_m, 4) : nan,
        pump ? Rounded(pump->net_stroke_m, 4) : nan,
        pump ? Rounded(pump->fluid_load_n / 1000, 3) : nan,
        pump ? Rounded(pump->displacement_m3_per_day, 3) : nan,
        0.0};
    for (size_t i = 0; i < 6; ++i) figures[7 + i].push_back(pump_figures[i]);
  }
  static const char* const kNames[] = {"stroke_m",       "rate_spm",
                                       "theoretical_m3_per_day", "production_m3_per_day",
                                       "efficiency",     "max_load_kN",
                                       "min_load_kN",    "fillage",
                                       "confidence",     "gross_stroke_m",
                                       "net_stroke_m",   "fluid_load_kN",
                                       "displacement_m3_per_day"};
  py::dict out;
  out["well"] = well;
  out["time"] = time;
  for (size_t i = 0; i < 13; ++i) {
    out[kNames[i]] = py::cast(figures[i]);
    if (i == 7) out["condition"] = condition;
  }
  return out;
}

py::list FolderTerminals(py::handle folder) {
  const std::string path = py::module_::import("os").attr("fspath")(folder).cast<std::string>();
  std::vector<WellAddressName> wells = Unwrap(ReadFolderWellAddresses(path));
  py::list out;
  for (const WellAddressName& w : wells) out.append(py::make_tuple(w.address, GbkToUtf8(w.well)));
  return out;
}

}  // namespace

void BindFleet(py::module_& m) {
  m.def("_fleet_reanalyse", &Reanalyse, py::arg("pdb"), py::arg("reads"), py::arg("terminals"),
        py::arg("run"), py::arg("well"), py::arg("since"), py::arg("until"), py::arg("done_at"),
        "One partition of tervolin.fleet.reanalyze: the well's cards without an analysis from "
        "since to until (inclusive) analysed again and updated in one transaction, which marks "
        "the run's partition (run, well, since) done at done_at. Returns the counts, the "
        "warnings and the seconds spent reading, analysing and writing (done_before: another "
        "attempt marked it done first, and the counts are its); raises tervolin.DatabaseError "
        "with nothing changed when the database fails.");
  m.def("_fleet_well_spans", &WellSpans, py::arg("connection"), py::arg("wells"),
        py::arg("since"), py::arg("until"), py::arg("unanalysed_only"),
        "(well, cards, first time, last time) of each well with cards, in well order.");
  m.def("_fleet_store_plan", &StorePlan, py::arg("connection"), py::arg("run"),
        py::arg("partitions"), "A run's partitions (well, since, until, cards) into table FleetPartition.");
  m.def("_fleet_run_partitions", &RunPartitions, py::arg("connection"), py::arg("run"),
        "A run's partitions as table FleetPartition holds them.");
  m.def("_fleet_card_columns", &CardColumns, py::arg("connection"), py::arg("wells"),
        py::arg("since"), py::arg("until"),
        "The wells' cards (figures and pump-card figures, no points) as columns named as in the "
        "command's JSON.");
  m.def(
      "_fleet_folder_connection",
      [](const std::string& folder) { return Unwrap(FolderConnectionText(folder)); },
      py::arg("folder"), "The pDb connection text of the folder's Setting.ini.");
  m.def("_fleet_folder_terminals", &FolderTerminals, py::arg("folder"),
        "(address, well) of each terminal address the folder's GT.cfg names.");
}

}  // namespace tervolin::python
