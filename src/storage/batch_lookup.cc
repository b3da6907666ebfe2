// The batch writer's lookups: many keys a statement, each table asked
// only for the cards the one before found (Find), or for every key of a
// batch under its lock (LookRows).
#include "storage/batch_lookup.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/gbk.h"
#include "storage/pg_array_text.h"
#include "storage/store_rows.h"
#include "storage/texts.h"

namespace tervolin {

const BatchWriter::Lookup kPacketLookup{"dly", "ID", "timedata", &DbSettings::pDb, {}};
const BatchWriter::Lookup kFigureLookup{
    "Figure", "ID", "RQ", &DbSettings::pDb, {"llcl", "cl", "MaxF", "MinF"}};
const BatchWriter::Lookup kCurveLookup{"GTCureData", "井号", "测试时间", &DbSettings::pDba, {}};
const BatchWriter::Lookup kLoadingLookup{"CardLoading", "ID", "RQ", &DbSettings::pDb, {}};
const BatchWriter::Lookup kPumpLookup{"PumpCard",
                                      "ID",
                                      "RQ",
                                      &DbSettings::pDb,
                                      {"Fillage", "Condition", "Confidence", "GrossStroke",
                                       "NetStroke", "FluidLoad", "Displacement"}};

namespace {

// Keys per SQLite lookup: well inside its limit of bound values, few
// enough statements that round trips do not count.
constexpr size_t kKeysPerLookup = 400;

bool Ascii(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether a stored text reads as key as the host's GBK would read both.
bool ReadsAs(const DbValue& stored, const std::string& key) {
  if (stored.kind != DbValue::kText) return false;
  if (Ascii(stored.bytes) && Ascii(key)) return stored.bytes == key;
  return Utf8ToGbk(stored.bytes) == Utf8ToGbk(key);
}

// A reported column as a number: strtod of its GBK text (ASCII reads the
// same in GBK), 0 where NULL or binary.
double NumberOr0(const DbValue& v) {
  if (v.kind == DbValue::kNumber) return v.number;
  if (v.kind != DbValue::kText) return 0.0;
  return Ascii(v.bytes) ? std::strtod(v.bytes.c_str(), nullptr)
                        : std::strtod(Utf8ToGbk(v.bytes).c_str(), nullptr);
}

// TimeText (padded false) or PaddedTimeText without the formatter (some
// 5 % of Find's time over a stored batch): each field a byte written as
// "%d" or "%02d", the year after "20" padded in both.
std::string TimeTextOf(const GTDATA& p, bool padded) {
  const uint8_t fields[] = {p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second};
  static constexpr char kBefore[] = "-- ::";  // before each field but the year
  std::string text = "20";
  for (size_t f = 0; f < std::size(fields); ++f) {
    if (f > 0) text += kBefore[f - 1];
    if ((f == 0 || padded) && fields[f] < 10) text += '0';
    char digits[4];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, fields[f]).ptr);
  }
  return text;
}

// The statement that joins n keys to lookup's table, each row led by its
// key's index (from 0), then the columns lookup.figures names. On SQLite
// the keys are a list of values stepped through the table's unique index
// (the index alone where no more columns are asked for), a row counting
// only where its stored texts are the key's byte for byte; PostgreSQL
// takes two arrays and hands back the stored key after the index, for
// LookProbes to compare.
std::string ProbeStatement(const BatchWriter::Lookup& lookup, size_t n, bool postgres) {
  const std::string w = std::string("x.") + lookup.well, t = std::string("x.") + lookup.time;
  std::string sql = postgres ? "SELECT k.i - 1, " + w + ", " + t : "SELECT k.column1";
  for (const char* column : lookup.figures) {
    // The rows come with their numbers as numbers (RunWithNumbers); a
    // REAL in the pump card's condition, a text, comes as the text SQLite
    // makes of it.
    if (!postgres && std::strcmp(column, "Condition") == 0) {
      sql += std::string(", CASE WHEN typeof(x.") + column + ") = 'real' THEN CAST(x." + column +
             " AS TEXT) ELSE x." + column + " END";
    } else {
      sql += std::string(", x.") + column;
    }
  }
  sql += std::string(" FROM ");
  if (postgres) {
    return sql + lookup.table +
           " x JOIN unnest(CAST(? AS text[]), CAST(? AS text[])) WITH ORDINALITY AS k(w, t, i) "
           "ON " + w + " = k.w AND " + t + " = k.t";
  }
  sql += "(VALUES ";
  for (size_t k = 0; k < n; ++k) {
    if (k > 0) sql += ", ";
    sql += '(' + std::to_string(k) + ", ?, ?)";
  }
  return sql + ") AS k CROSS JOIN " + lookup.table + " AS x ON " + w + " = k.column2 AND " + t +
         " = k.column3 AND CAST(" + w + " AS BLOB) = CAST(k.column2 AS BLOB) AND CAST(" + t +
         " AS BLOB) = CAST(k.column3 AS BLOB)";
}

// ProbeStatement, made once per lookup and size (a handful of each, see
// KeysOfStatement): making the thousands of characters of a statement of
// many keys anew for each share of a batch was some 5 % of Find's time.
const std::string& ProbeText(const BatchWriter::Lookup& lookup, size_t n, bool postgres,
                             BatchWriter::ProbeTexts* made) {
  auto [at, added] = made->try_emplace({&lookup, n});
  if (added) at->second = ProbeStatement(lookup, n, postgres);
  return at->second;
}

// The keys one SQLite statement takes for n: a power of two (at most a
// chunk), so that a handful of statements per table stay prepared rather
// than one made anew for each count a batch brings; the rest of the list
// is empty keys, whose rows (if any) lie beyond the keys asked for.
size_t KeysOfStatement(size_t n) {
  size_t size = 16;
  while (size < n) size *= 2;
  return std::min(size, std::max(n, kKeysPerLookup));
}

// A PostgreSQL text array of the values, each quoted.
std::string ArrayText(const std::vector<Probe>& probes, size_t from, size_t to, bool wells) {
  std::string out = "{";
  for (size_t k = from; k < to; ++k) {
    if (out.size() > 1) out += ',';
    AppendPgArrayItem(wells ? *probes[k].well : *probes[k].time, &out);
  }
  return out + "}";
}

}  // namespace

Status LookProbes(DbSession& session, const BatchWriter::Lookup& lookup,
                  const std::vector<Probe>& probes, BatchWriter::ProbeTexts* texts,
                  void* context, ProbeFound found) {
  const bool postgres = session.postgres();
  const size_t chunk = postgres ? probes.size() : kKeysPerLookup;
  const size_t lead = postgres ? 3 : 1;  // the index, and PostgreSQL's stored key
  std::vector<std::string> params;
  DbRows rows;
  for (size_t from = 0; from < probes.size(); from += chunk) {
    const size_t to = std::min(probes.size(), from + chunk);
    params.clear();
    if (postgres) {
      params.push_back(ArrayText(probes, from, to, true));
      params.push_back(ArrayText(probes, from, to, false));
    } else {
      params.reserve(2 * KeysOfStatement(to - from));
      for (size_t k = from; k < to; ++k) {
        params.push_back(*probes[k].well);
        params.push_back(*probes[k].time);
      }
      params.resize(2 * KeysOfStatement(to - from));
    }
    if (Status s = session.Connect(); !s.ok()) {
      return Failed("the database cannot be reached", s);
    }
    const std::string& sql = ProbeText(lookup, postgres ? 0 : params.size() / 2, postgres, texts);
    if (Status s = session.Query(sql, params, &rows, true); !s.ok()) {
      return Failed(std::string("cannot look up table ") + lookup.table, s);
    }
    const size_t columns = lead + lookup.figures.size();
    for (const std::vector<DbValue>& row : rows.rows) {
      if (row.size() < columns || row[0].kind != DbValue::kText) continue;
      size_t at = 0;
      const std::string& index = row[0].bytes;
      const auto [end, error] = std::from_chars(index.data(), index.data() + index.size(), at);
      if (error != std::errc() || end != index.data() + index.size() || at >= to - from) continue;
      const Probe& probe = probes[from + at];
      if (postgres && (!ReadsAs(row[1], *probe.well) || !ReadsAs(row[2], *probe.time))) continue;
      found(context, from + at, row.data() + lead);
    }
  }
  return Status::Ok();
}

Status BatchWriter::LookRows(const Lookup& lookup, const std::vector<KeyRef>& keys, KeySet* out) {
  if (keys.empty()) return Status::Ok();
  std::vector<Probe> probes;
  probes.reserve(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) probes.push_back({i, keys[i].first, keys[i].second, false});
  return LookProbes(SessionOf(lookup.connection), lookup, probes, &probe_texts_,
                    [&](size_t p, const DbValue*) {
                      out->emplace(Key{*probes[p].well, *probes[p].time});
                    });
}

// Find's steps over one list of keys. A card counts with its packet, its
// curve and its card row, so each of those tables is asked only for the
// cards the one before found; curve and card rows under the plain time
// or the padded one, the plain one's figures first. The pump card stands
// alone; the last step asks, of the cards without a packet, whether any
// other row is there.
class BatchWriter::Finding {
 public:
  Finding(BatchWriter& writer, const std::vector<CardKey>& keys)
      : writer_(writer),
        found_(keys.size()),
        wells_(keys.size()),
        plains_(keys.size()),
        paddeds_(keys.size()),
        packet_(keys.size(), 0),
        curve_(keys.size(), 0),
        other_(keys.size(), 0),
        plain_rows_(keys.size()),
        padded_rows_(keys.size()) {
    for (size_t i = 0; i < keys.size(); ++i) {
      if (!Storable(keys[i].packet, CString(Utf8ToGbk(keys[i].well)))) continue;
      storable_.push_back(i);
      wells_[i] = AsStored(keys[i].well);
      plains_[i] = TimeTextOf(keys[i].packet, false);
      paddeds_[i] = TimeTextOf(keys[i].packet, true);
    }
    probes_.reserve(2 * storable_.size());
  }

  bool empty() const { return storable_.empty(); }

  Status Packets() {
    probes_.clear();
    for (size_t i : storable_) probes_.push_back({i, &wells_[i], &plains_[i], false});
    return Look(kPacketLookup, [&](size_t p, const DbValue*) { packet_[probes_[p].card] = 1; });
  }

  // Of the cards with a packet, under either time: the padded one, as
  // cards are written, first.
  Status Curves() {
    for (const bool padded : {true, false}) {
      probes_.clear();
      for (size_t i : storable_) {
        if (!packet_[i] || curve_[i] || (!padded && paddeds_[i] == plains_[i])) continue;
        probes_.push_back({i, &wells_[i], padded ? &paddeds_[i] : &plains_[i], padded});
      }
      Status s = Look(kCurveLookup, [&](size_t p, const DbValue*) { curve_[probes_[p].card] = 1; });
      if (!s.ok()) return s;
    }
    return Status::Ok();
  }

  // Of the cards with a curve, with their figures.
  Status Figures() {
    probes_.clear();
    for (size_t i : storable_) {
      if (!curve_[i]) continue;
      probes_.push_back({i, &wells_[i], &plains_[i], false});
      if (paddeds_[i] != plains_[i]) probes_.push_back({i, &wells_[i], &paddeds_[i], true});
    }
    return Look(kFigureLookup, [&](size_t p, const DbValue* columns) {
      FigureRow& row = (probes_[p].padded ? padded_rows_ : plain_rows_)[probes_[p].card];
      if (row.found) return;
      row.found = true;
      for (size_t c = 0; c < 4; ++c) row.values[c] = static_cast<float>(NumberOr0(columns[c]));
    });
  }

  // Of every storable card, under its padded time.
  Status PumpCards() {
    probes_.clear();
    for (size_t i : storable_) probes_.push_back({i, &wells_[i], &paddeds_[i], true});
    return Look(kPumpLookup, [&](size_t p, const DbValue* f) {
      CardFound& card = found_[probes_[p].card];
      if (card.pump) return;
      card.pump = true;
      if (f[0].kind == DbValue::kText || f[0].kind == DbValue::kNumber) {
        card.fillage = NumberOr0(f[0]);
      }
      if (f[1].kind == DbValue::kText) card.condition = AsStored(f[1].bytes);
      card.confidence = NumberOr0(f[2]);
      card.gross_stroke_m = NumberOr0(f[3]);
      card.net_stroke_m = NumberOr0(f[4]);
      card.fluid_load_kn = NumberOr0(f[5]);
      card.displacement_m3_per_day = NumberOr0(f[6]);
    });
  }

  // Of the cards with neither packet nor pump card, whether any other row
  // is stored, so that a batch need not look for them under its lock.
  Status Others(bool loadings) {
    for (size_t i : storable_) {
      if (packet_[i] || found_[i].pump) other_[i] = 1;
    }
    const auto look_other = [&](const Lookup& lookup, bool both_times) {
      probes_.clear();
      for (size_t i : storable_) {
        if (other_[i]) continue;
        probes_.push_back({i, &wells_[i], &paddeds_[i], true});
        if (both_times && paddeds_[i] != plains_[i]) {
          probes_.push_back({i, &wells_[i], &plains_[i], false});
        }
      }
      return Look(lookup, [&](size_t p, const DbValue*) { other_[probes_[p].card] = 1; });
    };
    Status s = look_other(kCurveLookup, true);
    if (s.ok()) s = look_other(kFigureLookup, true);
    if (s.ok() && loadings) s = look_other(kLoadingLookup, false);
    return s;
  }

  // Without the look: every card counts as having other rows, so the
  // batch looks for it under its lock as it would without Find.
  void AssumeOthers() {
    for (size_t i : storable_) other_[i] = 1;
  }

  std::vector<CardFound> Answer() {
    for (size_t i : storable_) {
      CardFound& f = found_[i];
      f.none = !other_[i];
      const FigureRow& figure = plain_rows_[i].found ? plain_rows_[i] : padded_rows_[i];
      f.card = packet_[i] && curve_[i] && figure.found;
      if (f.card) {
        f.theoretical = figure.values[0];
        f.production = figure.values[1];
        f.max_load = figure.values[2];
        f.min_load = figure.values[3];
      }
    }
    return std::move(found_);
  }

 private:
  struct FigureRow {
    bool found = false;
    float values[4] = {};  // llcl, cl, MaxF, MinF
  };

  template <typename OnRow>
  Status Look(const Lookup& lookup, OnRow&& on_row) {
    if (probes_.empty()) return Status::Ok();
    return LookProbes(writer_.SessionOf(lookup.connection), lookup, probes_,
                      &writer_.probe_texts_, on_row);
  }

  BatchWriter& writer_;
  std::vector<CardFound> found_;
  std::vector<size_t> storable_;
  std::vector<std::string> wells_, plains_, paddeds_;  // as stored
  std::vector<char> packet_, curve_, other_;
  std::vector<FigureRow> plain_rows_, padded_rows_;
  std::vector<Probe> probes_;  // the step's keys
};

Result<std::vector<CardFound>> BatchWriter::Find(const std::vector<CardKey>& keys) {
  Finding finding(*this, keys);
  if (finding.empty()) return finding.Answer();
  Status s = finding.Packets();
  if (s.ok()) s = finding.Curves();
  if (s.ok()) s = finding.Figures();
  if (s.ok() && schema_.pump_cards) s = finding.PumpCards();
  // For a single card the three more round trips cost more than the look
  // under the lock they spare (an ingest committing every card asks one by
  // one: 23 % slower on PostgreSQL with them).
  if (s.ok() && keys.size() > 1) s = finding.Others(schema_.card_loadings);
  if (s.ok() && keys.size() <= 1) finding.AssumeOthers();
  if (!s.ok()) return s;
  return finding.Answer();
}

}  // namespace tervolin
