// Whole cards through GTCL_DLL on a real database: each card's three
// stores commit together or not at all, and a StoreBatch commits many cards
// at once, rolls them back at once, and lets a failing card cost only
// itself. Part of the storage suite, so it runs on both backends.
#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/hook_backend.h"
#include "storage/storage_suite.h"
#include "tervolin/exports.h"
#include "tervolin/store_batch.h"
#include "testing/owned.h"

namespace tervolin::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

const std::string kStatementLog = "执行解析数据插入语句失败，插入语句：";
const std::string kStatementBox = "执行解析数据插入语句失败";
const std::string kExecBox = "执行语句出错!\r\n错误信息:";
const std::string kPacketInsert = "INSERT INTO dly (ID, str, timedata) VALUES (?, ?, ?)";
const std::string kFigureInsert =
    "INSERT INTO Figure (ID, RQ, MaxF, MinF, MaxW, MinW, PointCount, chongcheng, chongci, llcl, "
    "cl, p) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const std::string kCurveInsert =
    "INSERT INTO GTCureData (井号, 测试时间, 冲程, 冲次, 示功图数据) VALUES (?, ?, ?, ?, ?)";

// Well W1 answers at address 0x0105.
void UseWellW1() {
  WriteFileBytes("GT.cfg", ToGbk("1\nW1;1;T;5;使能\n"));
  ReadGTP();
}

// The card of W1 taken at 2006-03-05 08:07:<second>, analysed already, so
// the entry reads no JingCS.
CardStore StoreCard(int second) {
  GTDLY packet;
  std::memset(static_cast<GTDATA*>(&packet), 0, sizeof(GTDATA));
  packet.next = nullptr;
  packet.Addr = 0x0105;
  packet.Year = 6, packet.Month = 3, packet.Day = 5, packet.Hour = 8, packet.Minute = 7;
  packet.Second = static_cast<uint8_t>(second);
  packet.Stroke100 = 300;
  packet.Rate100 = 450;
  Figure card;
  card.PointCount = 2;
  card.Points[0] = {0.0f, 256.0f};
  card.Points[1] = {1.0f, 43968.0f};
  card.MaxW = 1;
  card.MaxF = 43968;
  card.MinF = 256;
  card.llcl = 20;
  card.cl = 10;
  const OwnedFigureList result(GTCL_DLL(&packet, &card).Card);
  EXPECT_NE(result, nullptr);
  return LastCardStore().outcome;
}

std::string TimeOf(int second) {
  return "2006-03-05 08:07:" + std::string(second < 10 ? "0" : "") + std::to_string(second);
}

// The library's statements fail where fail_if says so.
void FailStatements(
    std::function<bool(const std::string&, const std::vector<std::string>&)> fail_if) {
  SetBackendOpenerForTesting([fail_if](const ConnectionInfo& info) {
    return OpenHooked(info, [fail_if](const std::string& sql, const std::vector<std::string>& p) {
      if (fail_if(sql, p)) throw DbError{kDbStatementFailed, "injected"};
    });
  });
}

// Fails the insert (a statement starting with insert_start) of the card of
// one second; the packet's row holds the unpadded time, the others the RQ.
void FailInsertOf(const std::string& insert_start, int second) {
  const std::string padded = TimeOf(second), plain = "2006-3-5 8:7:" + std::to_string(second);
  FailStatements([=](const std::string& sql, const std::vector<std::string>& p) {
    if (sql.rfind(insert_start, 0) != 0) return false;
    for (const std::string& v : p) {
      if (v == padded || v == plain) return true;
    }
    return false;
  });
}

void ExpectRows(TestDb& db, const std::string& n) {
  EXPECT_EQ(Count(db, "dly"), n);
  EXPECT_EQ(Count(db, "Figure"), n);
  EXPECT_EQ(Count(db, "GTCureData"), n);
}

TEST_P(StorageSuite, CardWithoutBatchIsStoredWholeOrNotAtAll) {
  struct Case {
    const char* name;
    std::string insert;
    std::vector<std::string> boxes_after_exec;  // boxes after the connection's own
  };
  const Case cases[] = {
      {"packet insert fails", kPacketInsert, {}},
      {"card insert fails", kFigureInsert, {kStatementBox}},
      {"curve insert fails", kCurveInsert, {kStatementBox}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    db_->Exec("DELETE FROM dly; DELETE FROM Figure; DELETE FROM GTCureData");
    UseWellW1();
    FailInsertOf(c.insert.substr(0, 20), 1);
    EXPECT_EQ(StoreCard(1), CardStore::kFailed);
    ExpectRows(*db_, "0");
    ASSERT_EQ(boxes_.texts().size(), 1 + c.boxes_after_exec.size());
    EXPECT_THAT(boxes_.texts()[0], StartsWith(kExecBox));
    for (size_t i = 0; i < c.boxes_after_exec.size(); ++i) {
      EXPECT_EQ(boxes_.texts()[i + 1], c.boxes_after_exec[i]);
    }
    EXPECT_THAT(LogEntries(), ElementsAre(kStatementLog + c.insert));
    // The next card, and the same one again, store normally.
    EXPECT_EQ(StoreCard(2), CardStore::kStored);
    SetBackendOpenerForTesting(nullptr);
    Lib().storage.Reset();
    EXPECT_EQ(StoreCard(1), CardStore::kStored);
    EXPECT_EQ(StoreCard(1), CardStore::kAlreadyStored);
    ExpectRows(*db_, "2");
  }
}

TEST_P(StorageSuite, BatchOfCardsCommitsAllTheirRowsAtOnce) {
  UseWellW1();
  StoreBatch batch;
  ASSERT_TRUE(batch.Begin().ok());
  for (int s = 0; s < 20; ++s) EXPECT_EQ(StoreCard(s), CardStore::kStored) << s;
  ASSERT_EQ(batch.cards().size(), 20u);
  EXPECT_EQ(batch.cards()[7].well, "W1");
  EXPECT_EQ(batch.cards()[7].time, TimeOf(7));
  ExpectRows(*db_, "0");  // nothing is visible before the commit
  const Status committed = batch.Commit();
  EXPECT_TRUE(committed.ok()) << committed.message();
  ExpectRows(*db_, "20");
  EXPECT_EQ(batch.cards().size(), 20u);

  // Again with five new cards: the twenty are there already.
  ASSERT_TRUE(batch.Begin().ok());
  for (int s = 0; s < 25; ++s) {
    EXPECT_EQ(StoreCard(s), s < 20 ? CardStore::kAlreadyStored : CardStore::kStored) << s;
  }
  EXPECT_TRUE(batch.Commit().ok());
  ExpectRows(*db_, "25");
  EXPECT_THAT(boxes_.texts(), IsEmpty());
  EXPECT_FALSE(std::filesystem::exists("log.txt"));
}

TEST_P(StorageSuite, BatchRolledBackOrAbandonedStoresNothing) {
  UseWellW1();
  {
    StoreBatch batch;
    ASSERT_TRUE(batch.Begin().ok());
    for (int s = 0; s < 5; ++s) StoreCard(s);
    EXPECT_TRUE(batch.Rollback().ok());
    EXPECT_FALSE(batch.open());
    ExpectRows(*db_, "0");
  }
  {
    StoreBatch batch;
    ASSERT_TRUE(batch.Begin().ok());
    for (int s = 0; s < 5; ++s) StoreCard(s);
  }  // neither committed nor rolled back: the destructor rolls back
  ExpectRows(*db_, "0");
  // Afterwards every card commits on its own again.
  EXPECT_EQ(StoreCard(0), CardStore::kStored);
  ExpectRows(*db_, "1");
  EXPECT_THAT(boxes_.texts(), IsEmpty());
}

TEST_P(StorageSuite, FailingCardInsideABatchCostsOnlyItself) {
  UseWellW1();
  FailInsertOf("INSERT INTO GTCureData", 3);
  StoreBatch batch;
  ASSERT_TRUE(batch.Begin().ok());
  for (int s = 0; s < 6; ++s) {
    EXPECT_EQ(StoreCard(s), s == 3 ? CardStore::kFailed : CardStore::kStored) << s;
  }
  EXPECT_EQ(batch.cards()[3].outcome, CardStore::kFailed);
  EXPECT_TRUE(batch.Commit().ok());
  ExpectRows(*db_, "5");
  EXPECT_EQ(db_->Query("SELECT ID FROM dly WHERE timedata = '2006-3-5 8:7:3'").size(), 0u);
  ASSERT_EQ(boxes_.texts().size(), 2u);
  EXPECT_THAT(boxes_.texts()[0], StartsWith(kExecBox));
  EXPECT_EQ(boxes_.texts()[1], kStatementBox);
  EXPECT_THAT(LogEntries(), ElementsAre(kStatementLog + kCurveInsert));
}

TEST_P(StorageSuite, BatchMisuseAndUnreachableDatabasesAreErrors) {
  StoreBatch first, second;
  EXPECT_EQ(first.Commit().code(), ErrorCode::kInvalidArgument);
  EXPECT_EQ(first.Rollback().code(), ErrorCode::kInvalidArgument);
  ASSERT_TRUE(first.Begin().ok());
  EXPECT_EQ(first.Begin().code(), ErrorCode::kInvalidArgument);
  EXPECT_EQ(second.Begin().code(), ErrorCode::kInvalidArgument);
  EXPECT_TRUE(first.Commit().ok());
  for (const bool curves_unreachable : {false, true}) {
    SCOPED_TRACE(curves_unreachable ? "pDba unreachable" : "pDb unreachable");
    Restart(curves_unreachable ? db_->ConnectionText() : db_->UnreachableText(),
            db_->UnreachableText());
    StoreBatch batch;
    const Status begun = batch.Begin();
    EXPECT_EQ(begun.code(), ErrorCode::kDatabase);
    EXPECT_THAT(begun.message(), ::testing::HasSubstr(curves_unreachable ? "pDba" : "pDb"));
    EXPECT_FALSE(batch.open());
    EXPECT_THAT(boxes_.texts(), IsEmpty());
  }
}

TEST_P(StorageSuite, HostReadsDuringABatchStayOutsideItsTransaction) {
  UseWellW1();
  EXPECT_EQ(StoreCard(0), CardStore::kStored);
  StoreBatch batch;
  ASSERT_TRUE(batch.Begin().ok());
  EXPECT_EQ(StoreCard(1), CardStore::kStored);
  // The host's statement sees what is committed, and cannot end the
  // batch's transaction.
  for (const char* statement : {"SELECT * FROM dly", "COMMIT"}) {
    SCOPED_TRACE(statement);
    const OwnedPacketList read(ReadDataBase(CString(statement)));
    int n = 0;
    for (const GTDLY* p = read.get(); p != nullptr; p = p->next) ++n;
    EXPECT_EQ(n, std::string(statement) == "COMMIT" ? 0 : 1);
  }
  EXPECT_EQ(StoreCard(2), CardStore::kStored);
  ASSERT_TRUE(batch.Rollback().ok());
  ExpectRows(*db_, "1");
}

TEST_P(StorageSuite, CurvesInAnotherDatabaseCommitAfterTheCards) {
  std::unique_ptr<TestDb> curves = MakeTestDb(GetParam(), "curves.db");
  ASSERT_NE(curves, nullptr);
  Restart(db_->ConnectionText(), curves->ConnectionText());
  UseWellW1();
  StoreBatch batch;
  ASSERT_TRUE(batch.Begin().ok());
  for (int s = 0; s < 3; ++s) EXPECT_EQ(StoreCard(s), CardStore::kStored);
  EXPECT_EQ(Count(*curves, "GTCureData"), "0");
  EXPECT_TRUE(batch.Commit().ok());
  EXPECT_EQ(Count(*db_, "dly"), "3");
  EXPECT_EQ(Count(*db_, "Figure"), "3");
  EXPECT_EQ(Count(*db_, "GTCureData"), "0");
  EXPECT_EQ(Count(*curves, "GTCureData"), "3");

  // Without a batch, a curve that fails leaves its committed card without
  // a curve; storing the card again completes it.
  FailInsertOf("INSERT INTO GTCureData", 4);
  Lib().storage.Reset();  // connections from now on carry the hook
  EXPECT_EQ(StoreCard(4), CardStore::kFailed);
  EXPECT_EQ(Count(*db_, "Figure"), "4");
  EXPECT_EQ(Count(*curves, "GTCureData"), "3");
  SetBackendOpenerForTesting(nullptr);
  Lib().storage.Reset();
  EXPECT_EQ(StoreCard(4), CardStore::kStored);
  EXPECT_EQ(Count(*curves, "GTCureData"), "4");
}

}  // namespace
}  // namespace tervolin::testing
