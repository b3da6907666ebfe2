// Notices go where the storage is told: the exports' legacy reporter (the
// message box and log.txt), or a reporter of the caller's own, and nothing
// reaches the process-wide box or the log behind its back. Part of the
// storage suite, so it runs on both backends.
#include <gmock/gmock.h>

#include <filesystem>
#include <string>

#include "interface/legacy_reporter.h"
#include "platform/gbk.h"
#include "storage/storage_suite.h"

namespace tervolin::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::vector<std::string> Utf8(const std::vector<CString>& texts) {
  std::vector<std::string> out;
  for (const CString& t : texts) out.push_back(GbkToUtf8(t.str()));
  return out;
}

// Puts the library's own reporter back whatever the test does.
struct ReporterRestore {
  Storage& storage;
  ~ReporterRestore() { storage.set_reporter(&LegacyReporter()); }
};

TEST_P(StorageSuite, NoticesGoToTheReporterTheStorageIsGiven) {
  Restart(db_->ConnectionText(), db_->UnreachableText());
  auto [packet, card] = MakeOnePointCard();

  CollectingReporter own;
  const ReporterRestore restore{table_};
  table_.set_reporter(&own);
  table_.SaveCurve(&packet, &card);  // pDba cannot be reached
  EXPECT_THAT(Utf8(own.boxes()), ElementsAre("未能连接数据库，插入解析的数据失败"));
  ASSERT_EQ(own.logs().size(), 1u);
  EXPECT_EQ(GbkToUtf8(own.logs()[0].first.str()), "未能连接数据库，插入解析的数据失败！");
  EXPECT_THAT(boxes_.texts(), IsEmpty()) << "nothing through the process-wide box";
  EXPECT_FALSE(std::filesystem::exists("log.txt")) << "nothing in the log behind its back";

  // A statement that fails on the reachable database: its box from the
  // connection, its log entry from the store, both to the same reporter.
  own = CollectingReporter();
  EXPECT_EQ(table_.ReadPackets(Gbk("SELECT * FROM no_such_table")), nullptr);
  ASSERT_FALSE(own.boxes().empty());
  EXPECT_THAT(GbkToUtf8(own.boxes()[0].str()), HasSubstr("打开数据表出错!"));
  EXPECT_THAT(boxes_.texts(), IsEmpty());
  EXPECT_FALSE(std::filesystem::exists("log.txt"));

  // A null reporter reports nothing at all.
  table_.set_reporter(nullptr);
  table_.SaveCurve(&packet, &card);
  EXPECT_THAT(boxes_.texts(), IsEmpty());
  EXPECT_FALSE(std::filesystem::exists("log.txt"));

  // The legacy one is the message box and the log, as the exports have always reported.
  table_.set_reporter(&LegacyReporter());
  table_.SaveCurve(&packet, &card);
  EXPECT_THAT(boxes_.texts(), ElementsAre("未能连接数据库，插入解析的数据失败"));
  EXPECT_EQ(LogEntries().size(), 1u);
}

// StorePumpCard reports through its Status alone: a failing statement
// shows no box and writes no log entry.
TEST_P(StorageSuite, AFailedPumpCardStoreShowsNoBox) {
  Restart();
  db_->Exec("DROP TABLE PumpCard");
  PumpCardRow row;
  row.well_name = "w";
  row.test_time = "2006-03-05 08:07:09";
  row.condition = "full";
  const Status s = table_.SavePumpCard(row);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.code(), ErrorCode::kDatabase);
  EXPECT_THAT(boxes_.texts(), IsEmpty());
  EXPECT_FALSE(std::filesystem::exists("log.txt"));
}

}  // namespace
}  // namespace tervolin::testing
