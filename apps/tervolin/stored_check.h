// Which cards the database holds already, asked table by table: the
// packet in dly, the card in Figure and its curve in GTCureData. Ingest
// asks before storing a batch and again after, so what it counts as
// stored is what the database kept.
#ifndef TERVOLIN_APPS_TERVOLIN_STORED_CHECK_H_
#define TERVOLIN_APPS_TERVOLIN_STORED_CHECK_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "folder.h"
#include "tervolin/database.h"

namespace tervolin::app {

// One card's key in the three tables.
struct CardKey {
  std::string well;    // UTF-8
  std::string padded;  // "2026-12-01 08:05:00": Figure.RQ, GTCureData.测试时间
  std::string plain;   // "2026-12-1 8:5:0": dly.timedata
  std::string id() const { return well + '\n' + padded; }
};

struct StoredRows {
  bool packet = false, card = false, curve = false;
  float llcl = 0, cl = 0;  // of the Figure row
  bool complete() const { return packet && card && curve; }
};

class StoredCheck {
 public:
  explicit StoredCheck(FolderSettings settings) : settings_(std::move(settings)) {}

  // The rows found for the keys, by CardKey::id(); keys without any row
  // are absent. Null when a database cannot be asked (one fresh connection
  // is tried first).
  std::optional<std::map<std::string, StoredRows>> Ask(const std::vector<CardKey>& keys);

 private:
  bool Open();
  std::optional<std::map<std::string, StoredRows>> AskOnce(const std::vector<CardKey>& keys);

  FolderSettings settings_;
  std::unique_ptr<Database> db_;   // pDb
  std::unique_ptr<Database> dba_;  // pDba, when it names another database
};

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_TERVOLIN_STORED_CHECK_H_
