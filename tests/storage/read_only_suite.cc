// The read exports only read: a host statement that would change the
// database (or the connection) is refused through the statement-failure
// path, the tables stay as they were, and queries of any shape still work.
// Part of the storage suite, so it runs on both backends.
#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <vector>

#include "storage/storage_suite.h"
#include "tervolin/exports.h"
#include "testing/owned.h"

namespace tervolin::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// The refused statement is appended to this prefix, so the log check below compares the whole
// entry, statement included.
const std::string kStatementLog = "执行解析数据插入语句失败，插入语句：";
const std::string kStatementBox = "执行解析数据插入语句失败";
// Used as a prefix only: the error text that follows it comes from the backend and is not
// compared.
const std::string kOpenBox = "打开数据表出错!\r\n错误信息:";

// The exports take GBK text, while the literals in these tests are UTF-8.
CString G(const std::string& utf8) { return CString(ToGbk(utf8)); }

// Counts by walking next; a null list has length 0.
int Length(const GTDLY* list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

int Length(const FigureS* list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

// One stored packet and card: ("w", 2006-3-5 8:7:9).
void StoreOneCard(Storage& storage) {
  auto [packet, card] = MakeOnePointCard();
  EXPECT_EQ(storage.SavePacket(&packet, card.ID), 1);
  storage.SaveFigure(&packet, &card);
}

TEST_P(StorageSuite, ReadExportsRefuseStatementsThatWrite) {
  const std::string copy = (cwd_.path() / "copy.db").string();
  // The RETURNING forms matter because they yield rows like a query, so looking for a result set
  // would not tell them apart. SQLite has no DELETE inside WITH and rejects the last one as a
  // syntax error; PostgreSQL accepts the syntax and has to be kept from running it.
  std::vector<std::string> hostile = {
      "DROP TABLE Figure",
      "DELETE FROM dly RETURNING *",
      "UPDATE dly SET ID = 'x' RETURNING *",
      "INSERT INTO dly (ID, str, timedata) VALUES ('x', '00', 't') RETURNING *",
      "CREATE TABLE evil AS SELECT * FROM dly",
      "ALTER TABLE dly ADD COLUMN note text",
      "WITH gone AS (DELETE FROM dly RETURNING *) SELECT * FROM gone",
  };
  if (GetParam() == Backend::kSqlite) {
    for (const std::string& s :
         {"VACUUM INTO '" + copy + "'", "ATTACH DATABASE '" + copy + "' AS e",
          std::string("BEGIN IMMEDIATE"), std::string("PRAGMA journal_mode=DELETE"),
          std::string("PRAGMA user_version=7"), std::string("REINDEX"),
          std::string("CREATE TEMP TABLE t AS SELECT 1")}) {
      hostile.push_back(s);
    }
  } else {
    for (const char* s :
         {"TRUNCATE dly", "VACUUM", "CREATE TEMP TABLE t AS SELECT 1", "COPY dly FROM STDIN"}) {
      hostile.push_back(s);
    }
  }
  StoreOneCard(table_);
  for (const std::string& statement : hostile) {
    for (const bool cards : {false, true}) {
      SCOPED_TRACE(statement + (cards ? " through ReadDataBaseF" : " through ReadDataBase"));
      // Clears boxes and log, so the exact counts below belong to this one statement.
      Restart();
      if (cards) {
        EXPECT_EQ(ReadDataBaseF(G(statement)), nullptr);
      } else {
        EXPECT_EQ(ReadDataBase(G(statement)), nullptr);
      }
      ASSERT_EQ(boxes_.texts().size(), 2u);
      EXPECT_THAT(boxes_.texts()[0], StartsWith(kOpenBox));
      EXPECT_EQ(boxes_.texts()[1], kStatementBox);
      EXPECT_THAT(LogEntries(), ElementsAre(kStatementLog + statement));
      // Nothing changed, nothing was written elsewhere, and reading works.
      EXPECT_EQ(Count(*db_, "dly"), "1");
      EXPECT_EQ(Count(*db_, "Figure"), "1");
      // The counts would not show the UPDATE, which keeps one row but renames it to x.
      EXPECT_EQ(db_->Query("SELECT ID FROM dly")[0][0].value_or(""), "w");
      EXPECT_FALSE(std::filesystem::exists(copy));
      // Reads through the same storage right after the refusal, so a transaction or copy left open
      // on its connection would show here.
      const OwnedPacketList packets(ReadDataBase(G("SELECT * FROM dly")));
      EXPECT_EQ(Length(packets.get()), 1);
    }
  }
  EXPECT_EQ(db_->Query("SELECT * FROM dly")[0].size(), 3u) << "no column was added";
}

TEST_P(StorageSuite, ReadExportsRunQueriesOfEveryShape) {
  StoreOneCard(table_);
  struct Case {
    const char* name;
    const char* statement;
    int nodes;
  };
  // Each statement yields ID and str, the columns a packet is read from. n holds 1, 2 and 3, so
  // joined with the single dly row it gives 3 nodes; UNION ALL keeps both copies of the row and
  // gives 2.
  const Case packets[] = {
      {"recursive common table expression",
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3) "
       "SELECT d.ID, d.str FROM dly d, n",
       3},
      {"subquery", "SELECT * FROM dly WHERE ID IN (SELECT ID FROM Figure)", 1},
      {"join and grouping",
       "SELECT d.ID, max(d.str) AS str FROM dly d JOIN Figure f ON f.ID = d.ID GROUP BY d.ID", 1},
      {"union", "SELECT ID, str FROM dly UNION ALL SELECT ID, str FROM dly", 2},
  };
  for (const Case& c : packets) {
    SCOPED_TRACE(c.name);
    Restart();
    const OwnedPacketList list(ReadDataBase(G(c.statement)));
    EXPECT_EQ(Length(list.get()), c.nodes);
    EXPECT_TRUE(boxes_.texts().empty());
  }
  Restart();
  const OwnedFigureList cards(
      ReadDataBaseF(G("SELECT * FROM Figure WHERE RQ >= '2006-01-01' ORDER BY RQ")));
  EXPECT_EQ(Length(cards.get()), 1);
  EXPECT_TRUE(boxes_.texts().empty());
}

}  // namespace
}  // namespace tervolin::testing
