// The digest and the watch end to end: a field of made cards with a known
// story per well (pumping off, silent, recovered, healthy), the digest's
// order and content, and events delivered once across restarts.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "app_test_env.h"
#include "cli/capture.h"

namespace tervolin::testing {
namespace {

constexpr uint16_t kW1 = 0x0105, kW2 = 0x0106, kW3 = 0x0107, kW4 = 0x0108;

float Full(int) { return 1; }
float PoundsOnDayTwo(int h) { return h < 24 ? 1 : 0.6f; }
float PoundsOnDayOne(int h) { return h < 24 ? 0.6f : 1; }

// Hourly cards in time order, at three minutes past: W1 pumps off on day
// two, W2 is full, W3 falls silent after day one, W4 pounded on day one and
// is full again.
std::vector<app::CaptureRecord> Story(int hours) {
  std::vector<app::CaptureRecord> r;
  for (int h = 0; h < hours; ++h) {
    r.push_back(CardRecord(kW1, h / 24, h % 24, 3, PoundsOnDayTwo(h)));
    r.push_back(CardRecord(kW2, h / 24, h % 24, 3, Full(h)));
    if (h < 24) r.push_back(CardRecord(kW3, h / 24, h % 24, 3, Full(h)));
    r.push_back(CardRecord(kW4, h / 24, h % 24, 3, PoundsOnDayOne(h)));
  }
  return r;
}

void Ingest(const TestField& field, const std::vector<app::CaptureRecord>& records,
            const std::string& name) {
  field.Write(name, app::FormatCaptureBinary(records));
  const CommandRun run = field.Run({"ingest", "--quiet", name});
  ASSERT_EQ(run.code, 0) << run.err;
}

TEST(Digest, OrdersByUrgencyAndStatesItsNumbers) {
  TestField field;
  ASSERT_FALSE(HasFailure());
  field.Write("wells.csv", WellsCsv({"W1", "W2", "W3", "W4"}));
  ASSERT_EQ(field.Run({"wells", "import", "wells.csv"}).code, 0);
  Ingest(field, Story(48), "story.cap");

  const CommandRun md = field.Run({"digest", "-o", "digest.md"});
  ASSERT_EQ(md.code, 0) << md.err;
  const std::string text = FileBytes(field.dir() / "digest.md");
  // Needs action: the silent well (today) before the pumped-off one (this week).
  const size_t action = text.find("## Needs action (2)"), changed = text.find("## Changed (1)"),
               rest = text.find("## The rest");
  ASSERT_NE(action, std::string::npos) << text;
  ASSERT_NE(changed, std::string::npos) << text;
  const size_t w3 = text.find("### W3"), w1 = text.find("### W1");
  ASSERT_TRUE(w3 != std::string::npos && w1 != std::string::npos) << text;
  EXPECT_LT(action, w3);
  EXPECT_LT(w3, w1);
  EXPECT_LT(w1, changed);
  EXPECT_TRUE(Has(text.substr(w3, w1 - w3), "check the controller link")) << text;
  EXPECT_TRUE(Has(text.substr(w3, w1 - w3), "no card since 2026-12-01 23:03")) << text;
  EXPECT_TRUE(Has(text.substr(changed, rest - changed), "- W4: full")) << text;
  EXPECT_TRUE(Has(text.substr(changed, rest - changed), "(was fluid pound)")) << text;
  EXPECT_TRUE(Has(text.substr(rest), "1 more well: 1 nothing to do")) << text;

  // The pumped-off well's rate by the formula it states, on the cards' own rate.
  // The match points into w1_text, so the text outlives it.
  const std::string w1_text = text.substr(w1, changed - w1);
  std::smatch m;
  std::regex_search(w1_text, m,
                    std::regex(R"(spm x fillage / target = ([0-9.]+) x ([0-9.]+) / ([0-9.]+) = ([0-9.]+) spm)"));
  ASSERT_EQ(m.size(), 5u) << text;
  EXPECT_DOUBLE_EQ(std::stod(m[1]), 6.0) << "the cards' rate";
  EXPECT_NEAR(std::stod(m[2]), 0.6, 0.12) << "the fill the cards were drawn with";
  EXPECT_NEAR(std::stod(m[4]), std::stod(m[1]) * std::stod(m[2]) / std::stod(m[3]), 0.051);
  // Each well that needs action has its card's picture, a PNG.
  for (const char* png : {"digest-cards/1-W3.png", "digest-cards/2-W1.png"}) {
    EXPECT_TRUE(Has(text, png)) << png;
    EXPECT_EQ(FileBytes(field.dir() / png).substr(1, 3), "PNG") << png;
  }

  const CommandRun pdf = field.Run({"digest", "--since", "2d", "-o", "digest.pdf"});
  ASSERT_EQ(pdf.code, 0) << pdf.err;
  EXPECT_EQ(FileBytes(field.dir() / "digest.pdf").substr(0, 5), "%PDF-");
  const CommandRun html = field.Run({"digest", "-o", "digest.html"});
  ASSERT_EQ(html.code, 0) << html.err;
  EXPECT_TRUE(Has(FileBytes(field.dir() / "digest.html"), "src=\"data:image/png;base64,iVBOR"));

  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"digest", "--since", "soon", "-o", "x.md"},
        {"digest", "--format", "doc", "-o", "x.md"},
        {"digest", "--now", "yesterday", "-o", "x.md"},
        {"digest", "-o", "no-such-folder/x.md"}}) {
    const CommandRun run = field.Run(bad);
    EXPECT_NE(run.code, 0) << bad[1];
    EXPECT_FALSE(std::filesystem::exists(field.dir() / "x.md")) << bad[1];
    EXPECT_FALSE(std::filesystem::exists(field.dir() / "x-cards")) << bad[1];
  }
  // A folder given for the file: refused before its pictures are written beside it.
  std::filesystem::create_directory(field.dir() / "out");
  EXPECT_EQ(field.Run({"digest", "-o", "out"}).code, 1);
  EXPECT_FALSE(std::filesystem::exists(field.dir() / "out-cards"));
}

std::vector<std::string> Ids(const std::string& jsonl) {
  std::vector<std::string> ids;
  std::istringstream in(jsonl);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) ids.push_back(nlohmann::json::parse(line).at("id"));
  }
  return ids;
}

TEST(Watch, EveryEventOnceAcrossRestarts) {
  TestField field;
  ASSERT_FALSE(HasFailure());
  field.Write("wells.csv", WellsCsv({"W1", "W2", "W3", "W4"}));
  ASSERT_EQ(field.Run({"wells", "import", "wells.csv"}).code, 0);
  const std::vector<app::CaptureRecord> all = Story(48);
  // The cards come in three parts, a watch after each (three restarts),
  // each as of ten minutes after the part's last card, as a clock would be.
  auto watch = [](const std::string& now, const std::string& exec) {
    return std::vector<std::string>{"watch", "--once", "--since", "30d", "--now", now, "--exec", exec};
  };
  const size_t parts[] = {all.size() / 3, 2 * all.size() / 3, all.size()};
  size_t done = 0;
  std::string now;
  int failures = 0;
  for (size_t end : parts) {
    Ingest(field, std::vector<app::CaptureRecord>(all.begin() + static_cast<long>(done),
                                                  all.begin() + static_cast<long>(end)),
           "part.cap");
    done = end;
    const app::CaptureRecord& last = all[end - 1];
    char text[32];
    std::snprintf(text, sizeof text, "2026-12-%02d %02d:13:00", last.packet.Day, last.packet.Hour);
    now = text;
    // A command that fails delivers nothing, and records nothing.
    failures += field.Run(watch(now, "exit 3")).code == 1;
    const CommandRun run = field.Run(watch(now, "cat >> got.jsonl"));
    ASSERT_EQ(run.code, 0) << run.err;
  }
  EXPECT_EQ(failures, 2) << "the first part has no event yet; the others refused theirs";
  const std::vector<std::string> got = Ids(FileBytes(field.dir() / "got.jsonl"));
  // What a watcher that starts now, with nothing delivered, is told.
  const CommandRun fresh =
      field.Run({"watch", "--once", "--since", "30d", "--now", now, "--state", "fresh.state"});
  ASSERT_EQ(fresh.code, 0) << fresh.err;
  const std::vector<std::string> want = Ids(fresh.out);
  EXPECT_EQ(std::set<std::string>(got.begin(), got.end()).size(), got.size()) << "an event twice";
  EXPECT_EQ(std::set<std::string>(got.begin(), got.end()),
            std::set<std::string>(want.begin(), want.end()));
  // The story's events are among them, once each.
  for (const char* id : {"W1/2026-12-02T11:03:00/pumping_off", "W3/2026-12-01T23:03:00/no_data",
                         "W4/2026-12-02T12:03:00/condition"}) {
    EXPECT_EQ(std::count(got.begin(), got.end(), id), 1) << id;
  }
  // Nothing new: nothing more.
  const CommandRun again = field.Run(watch(now, "cat >> got.jsonl"));
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(Ids(FileBytes(field.dir() / "got.jsonl")).size(), got.size());
}

}  // namespace
}  // namespace tervolin::testing
