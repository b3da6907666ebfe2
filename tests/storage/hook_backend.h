// A backend wrapper that lets a test act before each of the library's
// statements: change the database meanwhile, or fail the statement.
#ifndef TERVOLIN_TESTS_STORAGE_HOOK_BACKEND_H_
#define TERVOLIN_TESTS_STORAGE_HOOK_BACKEND_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "storage/db_backend.h"

namespace tervolin::testing {

class HookBackend final : public DbBackend {
 public:
  using Hook = std::function<void(const std::string& sql, const std::vector<std::string>&)>;
  HookBackend(std::unique_ptr<DbBackend> inner, Hook before)
      : inner_(std::move(inner)), before_(std::move(before)) {}
  bool Alive() override { return inner_->Alive(); }
  void Run(const std::string& sql, const std::vector<std::string>& params, DbRows* out) override {
    if (before_) before_(sql, params);
    inner_->Run(sql, params, out);
  }
  void RunReadOnly(const std::string& sql, const RowSink& row) override {
    if (before_) before_(sql, {});
    inner_->RunReadOnly(sql, row);
  }
  std::string BeginStatement() const override { return inner_->BeginStatement(); }
  bool TransactionUsable() override { return inner_->TransactionUsable(); }

 private:
  std::unique_ptr<DbBackend> inner_;
  Hook before_;
};

// The real backend of the connection, wrapped with before.
inline std::unique_ptr<DbBackend> OpenHooked(const ConnectionInfo& info, HookBackend::Hook before) {
  auto inner =
      info.provider == DbProvider::kSqlite ? OpenSqliteBackend(info) : OpenPostgresBackend(info);
  return std::make_unique<HookBackend>(std::move(inner), std::move(before));
}

}  // namespace tervolin::testing

#endif  // TERVOLIN_TESTS_STORAGE_HOOK_BACKEND_H_
