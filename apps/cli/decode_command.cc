// tervolin decode / tervolin well: one export each, as a host calls it.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/condition_json.h"
#include "field/address_text.h"
#include "field/address_table.h"
#include "field/folder_settings.h"
#include "field/loading_fields.h"
#include "field/newest_loading.h"
#include "field/well_condition_rows.h"
#include "field/vocabulary.h"
#include "tervolin/exports.h"
#include "tervolin/gbk.h"

namespace tervolin::app {

// Two commands share this file. RunDecode turns hexadecimal words into one card and prints its
// points; every word is checked before the library sees the first. RunWell settles which well the
// text means, trying it as a device address first and as a name second, then gathers the condition
// and the newest loading from the database. Both are optional: what could not be read is left out
// of the output, and the name is still printed.
int RunDecode(const Console& console, const std::vector<std::string>& texts, OutputFormat format) {
  std::vector<unsigned short> words;
  for (const std::string& t : texts) {
    std::string digits = t;
    // A bare "0x" is too short to lose its prefix, so its x fails the digit test below.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
      digits = digits.substr(2);
    }
    // Four hexadecimal digits are at most 16 bits, so the later cast to unsigned short loses
    // nothing; "12345" is refused.
    bool ok = !digits.empty() && digits.size() <= 4;
    for (char c : digits) ok = ok && std::isxdigit(static_cast<unsigned char>(c));
    const unsigned long value = ok ? std::strtoul(digits.c_str(), nullptr, 16) : 0;
    if (!ok) return console.Fail("'" + t.substr(0, 20) + "' is not a 16-bit hexadecimal word");
    words.push_back(static_cast<unsigned short>(value));
  }
  if (words.size() > static_cast<size_t>(kMaxCardPoints)) {
    return console.Fail("a card holds at most 1024 words");
  }
  Figure* card = ZipdataCode(words.data(), static_cast<int>(words.size()));
  if (format == OutputFormat::kJson) {
    // A decoded card has no stroke yet: positions as shares of it.
    using namespace vocab;  // NOLINT: the names and decimals of every figure
    nlohmann::json points = nlohmann::json::array();
    for (int i = 0; i < card->PointCount; ++i) {
      // W is a share of the stroke and F is in hundredths of a kN: an F of 1234 is written as
      // 12.34.
      points.push_back({{"position", Rounded(card->Points[i].W, 6)},
                        {kLoad, Rounded(card->Points[i].F / 100.0, kLoadDecimals)}});
    }
    nlohmann::json out = {{"point_count", card->PointCount},
                          {kMaxLoad, Rounded(card->MaxF / 100.0, kLoadDecimals)},
                          {kMinLoad, Rounded(card->MinF / 100.0, kLoadDecimals)},
                          {"points", points}};
    console.out << out.dump(2) << "\n";
  } else {
    const char* sep = format == OutputFormat::kCsv ? "," : "  ";
    console.out << "point" << sep << "position" << sep << "load_kN\n";
    char line[96];
    for (int i = 0; i < card->PointCount; ++i) {
      std::snprintf(line, sizeof line,
                    format == OutputFormat::kCsv ? "%d,%.6f,%.2f\n" : "%5d  %8.6f  %7.2f\n", i,
                    card->Points[i].W, card->Points[i].F / 100.0);
      console.out << line;
    }
    if (format == OutputFormat::kTable) {
      std::snprintf(line, sizeof line, "%d points, load %.2f .. %.2f kN\n", card->PointCount,
                    card->MinF / 100.0, card->MaxF / 100.0);
      console.out << line;
    }
  }
  // No branch after the decoding returns early, so both output forms reach this release.
  FreeFigure(card);
  return kExitOk;
}

int RunWell(const Console& console, const std::string& text, ReportFormat format,
            const std::optional<std::string>& at) {
  ReadGTP();
  // A device address GT.cfg names, else a well's name.
  std::string well;
  std::optional<uint16_t> address;
  const Result<uint16_t> parsed = ParseAddress(text);
  if (parsed.ok()) {
    const CString name = ReadJinghao(*parsed);
    // A single space is the answer for an address without a name. The name and the address are set
    // together, so a non-empty well here has its address too.
    if (name != " ") well = GbkToUtf8(name.str()), address = *parsed;
  }
  // Written as an address (digits, 0x, HIGH:LOW): a wrong one is told so.
  const bool address_like =
      !text.empty() && text.find_first_not_of("0123456789abcdefABCDEFxX:") == std::string::npos &&
      std::isdigit(static_cast<unsigned char>(text[0]));
  // A failure to open is not fatal: a well that GT.cfg names can still be told, and each later use
  // tests db.ok() first.
  Result<std::unique_ptr<Database>> db = OpenFolderDatabase();
  if (well.empty()) {
    bool known = false;
    for (const WellAddress& w : ReadAddressTable()) {
      // The loop does not stop at a match, so when a name occurs twice the last address is kept.
      if (w.name == text) known = true, address = w.address;
    }
    if (!known && db.ok()) {
      // A well counts as known with either parameters or cards, hence the sum of both counts; it
      // comes back as text and is compared with "0".
      Result<QueryResult> rows = (*db)->Query(
          "SELECT (SELECT count(*) FROM JingCS WHERE JingM = ?) + (SELECT count(*) FROM Figure "
          "WHERE ID = ?)",
          {text, text});
      known = rows.ok() && !rows->rows.empty() && rows->rows[0][0] && *rows->rows[0][0] != "0";
    }
    // This comes after the name lookups, so a well whose name merely looks like an address is
    // still found.
    if (!known && address_like && !parsed.ok()) {
      console.Fail(parsed.status());
      return kExitUsage;
    }
    if (!known && parsed.ok()) {
      return console.Fail("no well has the address " + FormatAddress(*parsed) + " in GT.cfg (" +
                          std::to_string(Postion) + " wells)");
    }
    if (!known) {
      return console.Fail("no well is named " + text + " (`tervolin wells list` shows every "
                          "well)");
    }
    well = text;
  }
  // Its condition over its recent pump cards as of the field's moment.
  std::optional<WellConditionSummary> summary;
  std::optional<ReferenceMoment> moment;
  if (db.ok()) {
    Result<ReferenceMoment> m = ReferenceNow(**db, at);
    // A moment that cannot be settled ends the command, while a failing condition below is only
    // left out.
    if (!m.ok()) return console.Fail(m.status());
    moment = *m;
    // Only a moment that came from --at passes its time on; for other sources the text is empty.
    Result<WellConditionSummary> s = RecentWellCondition(**db, well, m->now_s, m->source == "--at" ? m->time : "");
    if (s.ok()) summary = *s;
  }
  // The loading its newest card shows, when it has one with parameters.
  std::optional<NewestLoading> loading;
  if (db.ok()) {
    if (Result<NewestLoading> l = NewestCardLoading(**db, well); l.ok()) loading = std::move(*l);
  }
  if (format == ReportFormat::kJson) {
    nlohmann::json out = {{"well", well}};
    // An unknown address is written as null, whereas condition, as_of and loading are missing
    // altogether when there is nothing to tell.
    out["address"] = address ? nlohmann::json(FormatAddress(*address)) : nlohmann::json();
    if (summary) out["condition"] = ConditionJson(*summary);
    if (moment) out["as_of"] = {{"time", moment->time}, {"source", moment->source}};
    if (loading) {
      out["loading"] = LoadingJson(loading->loading);
      out["loading"]["time"] = loading->time;
    }
    console.out << out.dump(2) << "\n";
    return kExitOk;
  }
  console.out << well << "\n";
  if (summary) {
    // moment can be dereferenced here because summary is only set after it, in the same block.
    console.out << "condition: " << ConditionText(*summary) << " (as of " << moment->time << ", "
                << moment->source << ")\n";
  }
  if (loading) {
    console.out << "loading of the newest card (" << loading->time << "):\n"
                << LoadingText(loading->loading);
  }
  return kExitOk;
}

}  // namespace tervolin::app
