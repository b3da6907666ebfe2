// The server's own parts as tables: what a browser's Accept-Encoding
// allows, which Host names a loopback server answers, and the worker pool
// (one answer for requests of one target in flight; a stop answers what
// is queued with 503 and lets running answers finish).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "serve/answer_pool.h"
#include "serve/compression.h"
#include "serve/host_check.h"

namespace tervolin::serve {
namespace {

TEST(ServerParts, AcceptEncoding) {
  const struct {
    const char* header;
    bool gzip;
  } cases[] = {
      {"gzip", true},           {"gzip, deflate, br", true}, {"br, GZIP", true},
      {"gzip;q=0.5", true},     {"gzip; q=0", false},        {"gzip;q=0.0", false},
      {"*", true},              {"*;q=0", false},            {"deflate, br", false},
      {"", false},              {"x-gzip2", false},          {"identity", false},
  };
  for (const auto& c : cases) EXPECT_EQ(AcceptsGzip(c.header), c.gzip) << c.header;
}

TEST(ServerParts, GzipShrinksTextIntoAGzipMember) {
  std::string page;
  for (int i = 0; i < 2000; ++i) page += "<tr><td>F-" + std::to_string(i) + "</td></tr>";
  std::optional<std::string> z = Gzip(page, kPageGzipLevel);
  ASSERT_TRUE(z);
  EXPECT_LT(z->size(), page.size() / 5);
  // The gzip member header: magic, deflate.
  EXPECT_EQ(static_cast<unsigned char>((*z)[0]), 0x1f);
  EXPECT_EQ(static_cast<unsigned char>((*z)[1]), 0x8b);
  EXPECT_EQ((*z)[2], 8);
}

TEST(ServerParts, HostNames) {
  const struct {
    const char* bind;
    std::vector<std::string> allowed;
    const char* host;  // null: no Host header
    bool answered;
  } cases[] = {
      {"127.0.0.1", {}, "127.0.0.1:8080", true},
      {"127.0.0.1", {}, "localhost:8080", true},
      {"127.0.0.1", {}, "LocalHost.", true},
      {"127.0.0.1", {}, "[::1]:8080", true},
      {"127.0.0.1", {}, "127.9.9.9", true},
      {"127.0.0.1", {}, nullptr, true},
      {"127.0.0.1", {}, "evil.example", false},
      {"127.0.0.1", {}, "127.0.0.1.evil.example:8080", false},
      {"127.0.0.1", {}, "127.evil", false},
      {"127.0.0.1", {}, "[::1", false},
      {"127.0.0.1", {}, "", false},
      {"127.0.0.1", {"viewer.example"}, "Viewer.Example:80", true},
      {"127.0.0.1", {"viewer.example"}, "other.example", false},
      {"::1", {}, "[::1]:9000", true},
      {"::1", {}, "evil.example", false},
      // Bound to every interface, the server is meant to be reached by
      // any name, unless names are given.
      {"0.0.0.0", {}, "field-pc.example", true},
      {"0.0.0.0", {"field-pc"}, "field-pc:8080", true},
      {"0.0.0.0", {"field-pc"}, "evil.example", false},
      {"0.0.0.0", {"field-pc"}, "0.0.0.0:8080", true},
  };
  for (const auto& c : cases) {
    const HostCheck check(c.bind, c.allowed);
    EXPECT_EQ(check.Allows(c.host), c.answered) << c.bind << " " << (c.host ? c.host : "(none)");
  }
}

// An answer that waits until released, counting how often it ran.
struct Gate {
  std::mutex mu;
  std::condition_variable cv;
  bool open = false;
  std::atomic<int> runs{0};
  std::atomic<int> started{0};
  Reply Answer(const std::string& target) {
    ++runs;
    ++started;
    std::unique_lock lock(mu);
    cv.wait(lock, [this] { return open; });
    return TextReply(200, target);
  }
  void Open() {
    std::lock_guard lock(mu);
    open = true;
    cv.notify_all();
  }
};

void WaitFor(const std::atomic<int>& n, int at_least) {
  for (int i = 0; i < 2000 && n < at_least; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(ServerParts, OneAnswerForOneTargetInFlight) {
  Gate gate;
  std::mutex mu;
  std::vector<std::string> bodies;
  {
    AnswerPool pool(4, [&](const std::string& t) {
      return std::make_shared<const Reply>(gate.Answer(t));
    });
    auto keep = [&](std::shared_ptr<const Reply> r) {
      std::lock_guard lock(mu);
      bodies.push_back(r->body);
    };
    pool.Ask("/", keep);
    WaitFor(gate.started, 1);
    for (int i = 0; i < 4; ++i) pool.Ask("/", keep);  // while "/" is being answered
    pool.Ask("/wells/a", keep);                       // another target: its own answer
    WaitFor(gate.started, 2);
    gate.Open();
  }
  EXPECT_EQ(gate.runs, 2);
  ASSERT_EQ(bodies.size(), 6u);
  EXPECT_EQ(std::count(bodies.begin(), bodies.end(), "/\n"), 5);
}

TEST(ServerParts, CloseAnswersQueuedWith503AndFinishesRunning) {
  Gate gate;
  std::mutex mu;
  std::vector<int> statuses;
  AnswerPool pool(1, [&](const std::string& t) {
    return std::make_shared<const Reply>(gate.Answer(t));
  });
  auto keep = [&](std::shared_ptr<const Reply> r) {
    std::lock_guard lock(mu);
    statuses.push_back(r->status);
  };
  pool.Ask("/running", keep);
  WaitFor(gate.started, 1);
  pool.Ask("/queued", keep);
  std::thread closing([&] { pool.Close(); });
  // The queued one is answered at once, before the running one ends.
  for (int i = 0; i < 2000; ++i) {
    {
      std::lock_guard lock(mu);
      if (!statuses.empty()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  {
    std::lock_guard lock(mu);
    ASSERT_EQ(statuses, std::vector<int>{503});
  }
  gate.Open();
  closing.join();
  EXPECT_EQ(statuses, (std::vector<int>{503, 200}));
  pool.Ask("/after", keep);  // closed: 503 at once
  EXPECT_EQ(statuses.back(), 503);
  EXPECT_EQ(gate.runs, 1);
}

}  // namespace
}  // namespace tervolin::serve
