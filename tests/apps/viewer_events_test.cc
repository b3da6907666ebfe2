// The viewer's today page, feeds and event lines on a field of made cards:
// the feeds and the lines carry the same events under the same ids, and a
// reader that asks for the lines after the last one it had, from a viewer
// started again after more cards came, gets every event once.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "app_test_env.h"
#include "cli/capture.h"
#include "serve/request_values.h"

namespace tervolin::testing {
namespace {

constexpr uint16_t kW1 = 0x0105, kW2 = 0x0106, kW3 = 0x0107, kW4 = 0x0108;

// Hourly cards in time order: W1 pumps off on day two, W2 is full, W3
// falls silent after day one, W4 pounded on day one and is full again.
std::vector<app::CaptureRecord> Story() {
  std::vector<app::CaptureRecord> r;
  for (int h = 0; h < 48; ++h) {
    r.push_back(CardRecord(kW1, h / 24, h % 24, 3, h < 24 ? 1 : 0.6f));
    r.push_back(CardRecord(kW2, h / 24, h % 24, 3, 1));
    if (h < 24) r.push_back(CardRecord(kW3, h / 24, h % 24, 3, 1));
    r.push_back(CardRecord(kW4, h / 24, h % 24, 3, h < 24 ? 0.6f : 1));
  }
  return r;
}

struct Answer {
  int status = 0;
  std::string content_type, body;
};

// `tervolin serve` on the folder, on a port of its own, until destroyed.
class Served {
 public:
  explicit Served(const std::filesystem::path& dir) : running_(StartTervolin(dir, {"serve", "--port", "0"}, "serve")) {
    static const std::regex url("http://127\\.0\\.0\\.1:([0-9]+)/");
    for (int i = 0; i < 200 && port_ == 0; ++i) {
      std::smatch m;
      const std::string out = FileBytes(running_.out);
      if (std::regex_search(out, m, url)) port_ = std::stoi(m[1]);
      else usleep(25 * 1000);
    }
  }
  ~Served() {
    kill(running_.pid, SIGINT);
    WaitTervolin(running_);
  }
  int port() const { return port_; }

  Answer Get(const std::string& target) const {
    Answer a;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(port_));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
      close(fd);
      return a;
    }
    const std::string ask = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n\r\n";
    (void)!write(fd, ask.data(), ask.size());
    std::string got;
    char buf[65536];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    close(fd);
    const size_t end = got.find("\r\n\r\n");
    if (got.size() < 12 || end == std::string::npos) return a;
    a.status = std::stoi(got.substr(9, 3));
    const std::string head = got.substr(0, end);
    std::smatch m;
    static const std::regex type("\r\n[Cc]ontent-[Tt]ype: ([^\r]*)");
    if (std::regex_search(head, m, type)) a.content_type = m[1];
    a.body = got.substr(end + 4);
    return a;
  }

 private:
  RunningCommand running_;
  int port_ = 0;
};

std::vector<std::string> LineIds(const std::string& body) {
  std::vector<std::string> ids;
  std::istringstream in(body);
  for (std::string line; std::getline(in, line);) ids.push_back(nlohmann::json::parse(line).at("id"));
  return ids;
}

std::vector<std::string> FeedIds(const std::string& atom) {
  std::vector<std::string> ids;
  static const std::regex entry("<entry>\\n<id>tag:tervolin,2026:event/([^<]*)</id>");
  for (auto it = std::sregex_iterator(atom.begin(), atom.end(), entry); it != std::sregex_iterator(); ++it) {
    ids.push_back(serve::PercentDecode((*it)[1].str(), false).value());
  }
  return ids;
}

TEST(ViewerEvents, FeedsLinesAndTodayAgreeAndALaterReaderGetsEachEventOnce) {
  TestField field;
  ASSERT_FALSE(HasFailure());
  field.Write("wells.csv", WellsCsv({"W1", "W2", "W3", "W4"}));
  ASSERT_EQ(field.Run({"wells", "import", "wells.csv"}).code, 0);
  const std::vector<app::CaptureRecord> all = Story();
  const auto ingest = [&](size_t from, size_t to) {
    field.Write("part.cap", app::FormatCaptureBinary(std::vector<app::CaptureRecord>(
                                all.begin() + static_cast<long>(from), all.begin() + static_cast<long>(to))));
    const CommandRun run = field.Run({"ingest", "--quiet", "part.cap"});
    ASSERT_EQ(run.code, 0) << run.err;
  };
  ingest(0, all.size() / 2);
  std::optional<Served> viewer(std::in_place, field.dir());
  ASSERT_NE(viewer->port(), 0);
  const Answer first = viewer->Get("/api/events?since_h=240");
  ASSERT_EQ(first.status, 200) << first.body;
  const std::vector<std::string> seen = LineIds(first.body);
  ASSERT_FALSE(seen.empty());

  viewer.reset();
  ingest(all.size() / 2, all.size());
  // A viewer started again: the feed and the lines hold the same events.
  viewer.emplace(field.dir());
  ASSERT_NE(viewer->port(), 0);
  const Answer lines = viewer->Get("/api/events?since_h=240");
  const Answer feed = viewer->Get("/events.atom?since_h=240");
  ASSERT_EQ(feed.status, 200) << feed.body;
  EXPECT_EQ(feed.content_type, "application/atom+xml; charset=utf-8");
  const std::vector<std::string> now = LineIds(lines.body);
  std::vector<std::string> newest_first = FeedIds(feed.body);
  std::reverse(newest_first.begin(), newest_first.end());
  EXPECT_EQ(newest_first, now);
  // The story's events: W1's day turns to pounding when its pounding cards
  // tie the full ones (ties go to the more severe), W4's when its full ones
  // outnumber; W3 is silent after its last card.
  for (const char* id : {"W1/2026-12-02T11:03:00/pumping_off", "W3/2026-12-01T23:03:00/no_data",
                         "W4/2026-12-02T12:03:00/condition"}) {
    EXPECT_EQ(std::count(now.begin(), now.end(), id), 1) << id << " in\n" << lines.body;
  }
  // The reader asks for what came after the last line it had.
  const Answer rest = viewer->Get("/api/events?since_h=240&after=" + serve::PercentEncode(seen.back()));
  ASSERT_EQ(rest.status, 200) << rest.body;
  std::vector<std::string> got = seen;
  for (const std::string& id : LineIds(rest.body)) got.push_back(id);
  std::set<std::string> once(got.begin(), got.end());
  EXPECT_EQ(once.size(), got.size()) << "an event twice";
  for (const std::string& id : now) EXPECT_TRUE(once.count(id)) << id << " lost";
  // Those only seen before are silences the later cards ended.
  for (const std::string& id : seen) {
    if (std::find(now.begin(), now.end(), id) == now.end()) {
      EXPECT_TRUE(id.ends_with("/no_data")) << id;
    }
  }

  // A well's feed holds its events alone; the today page and the advice.
  const Answer w1 = viewer->Get("/wells/W1/events.atom?since_h=240");
  for (const std::string& id : FeedIds(w1.body)) EXPECT_EQ(id.rfind("W1/", 0), 0u) << id;
  const Answer today = viewer->Get("/today");
  ASSERT_EQ(today.status, 200);
  EXPECT_TRUE(today.body.find("Needs action (2)") != std::string::npos) << today.body;
  EXPECT_TRUE(today.body.find("src=\"/wells/W1/cards/2026-12-02T23:03:00.png\"") != std::string::npos);
  const Answer advice = viewer->Get("/api/wells/W1/advice");
  ASSERT_EQ(advice.status, 200) << advice.body;
  EXPECT_EQ(nlohmann::json::parse(advice.body)["advice"][0]["kind"], "pumping_off");
  const Answer page = viewer->Get("/wells/W1");
  EXPECT_TRUE(page.body.find("<section id=\"advice\"") != std::string::npos);

  for (const char* bad : {"/api/events?after=nothing", "/api/events?since_h=0", "/today?since_h=x",
                          "/api/wells/NoSuchWell/advice"}) {
    const Answer r = viewer->Get(bad);
    EXPECT_GE(r.status, 400) << bad;
    EXPECT_LT(r.status, 500) << bad;
  }
}

}  // namespace
}  // namespace tervolin::testing
