#include "storage/db_conn.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/ascii_case.h"
#include "platform/gbk.h"
#include "platform/message_box.h"

namespace tervolin {
namespace {

std::vector<std::string> ToUtf8(const std::vector<CString>& params) {
  std::vector<std::string> out;
  out.reserve(params.size());
  for (const CString& p : params) out.push_back(GbkToUtf8(p.str()));
  return out;
}

// Platform-style number conversion: blanks around it allowed, nothing else.
bool ParseFloat(const std::string& text, float* value) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  if (b < e && text[b] == '+') ++b;
  if (b == e) return false;
  double d = 0;
  const char* first = text.data() + b;
  const char* last = text.data() + e;
  auto [ptr, ec] = std::from_chars(first, last, d, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Too small for a double is 0; too large is an overflow.
    if (std::strtod(std::string(first, last).c_str(), nullptr) == 0) {
      *value = 0;
      return true;
    }
    return false;
  }
  if (ec != std::errc() || ptr != last || !std::isfinite(d)) return false;
  if (std::fabs(d) > std::numeric_limits<float>::max()) return false;
  *value = static_cast<float>(d);
  return true;
}

}  // namespace

bool DbConn::Connect(const CString& connection_text) {
  Close();
  const std::optional<ConnectionInfo> info = ParseConnectionText(GbkToUtf8(connection_text.str()));
  if (!info) return false;
  std::string key = PoolKey(*info);
  auto pooled = pool_.find(key);
  if (pooled != pool_.end()) {
    std::unique_ptr<DbBackend> backend = std::move(pooled->second);
    pool_.erase(pooled);
    if (backend->Alive()) {
      backend_ = std::move(backend);
      info_ = info;
      key_ = std::move(key);
      untried_ = true;
      return true;
    }
  }
  try {
    backend_ = OpenBackend(*info);
  } catch (const DbError&) {
    backend_.reset();
  }
  if (!backend_) return false;
  info_ = info;
  key_ = std::move(key);
  untried_ = false;
  return true;
}

void DbConn::RunChecked(const CString& statement, const std::vector<CString>& params, DbRows* out) {
  if (!backend_) throw DbError{kDbNotOpen, {}};
  const std::string sql = GbkToUtf8(statement.str());
  const std::vector<std::string> values = ToUtf8(params);
  const bool retry = untried_;
  untried_ = false;
  try {
    backend_->Run(sql, values, out);
  } catch (const DbError& error) {
    if (!retry || error.code != kDbConnectionLost || !info_) throw;
    // The server dropped the pooled connection before it ran anything.
    backend_.reset();
    backend_ = OpenBackend(*info_);
    backend_->Run(sql, values, out);
  }
}

bool DbConn::OpenRecordset(const CString& statement, const std::vector<CString>& params) {
  rs_open_ = false;
  rows_ = DbRows{};
  current_ = 0;
  try {
    RunChecked(statement, params, &rows_);
    rs_open_ = true;
    return true;
  } catch (const DbError& error) {
    rows_ = DbRows{};
    static const CString kFormat = Gbk("打开数据表出错!\r\n错误信息:%s");
    CString text;
    text.Format(kFormat, ErrorText(error).GetString());
    ShowMessageBox(text);
    return false;
  }
}

bool DbConn::Execute(const CString& statement, const std::vector<CString>& params,
                     bool* duplicate) {
  if (duplicate != nullptr) *duplicate = false;
  try {
    RunChecked(statement, params, nullptr);
    return true;
  } catch (const DbError& error) {
    if (duplicate != nullptr && error.code == kDbDuplicateKey) {
      *duplicate = true;
      return false;
    }
    static const CString kFormat = Gbk("执行语句出错!\r\n错误信息:%s");
    CString text;
    text.Format(kFormat, ErrorText(error).GetString());
    ShowMessageBox(text);
    return false;
  }
}

int DbConn::RowCount() const {
  if (!rs_open_) throw DbError{kDbNotOpen, {}};
  const size_t n = rows_.rows.size();
  return n > static_cast<size_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                  : static_cast<int>(n);
}

bool DbConn::AtEnd() const {
  if (!rs_open_) throw DbError{kDbNotOpen, {}};
  return current_ >= rows_.rows.size();
}

void DbConn::MoveNext() {
  if (!rs_open_) throw DbError{kDbNotOpen, {}};
  if (current_ >= rows_.rows.size()) throw DbError{kDbNoCurrentRow, {}};
  ++current_;
}

const DbValue& DbConn::Value(const CString& column) const {
  if (!rs_open_) throw DbError{kDbNotOpen, {}};
  if (current_ >= rows_.rows.size()) throw DbError{kDbNoCurrentRow, {}};
  const std::string name = GbkToUtf8(column.str());
  for (size_t c = 0; c < rows_.columns.size(); ++c) {
    if (EqualsIgnoringAsciiCase(rows_.columns[c], name)) return rows_.rows[current_][c];
  }
  throw DbError{kDbNoSuchColumn, name};
}

CString DbConn::GetText(const CString& column) const {
  const DbValue& v = Value(column);
  if (v.kind == DbValue::kNull) throw DbError{kDbNullValue, GbkToUtf8(column.str())};
  if (v.kind != DbValue::kText) throw DbError{kDbNoTextForm, GbkToUtf8(column.str())};
  return CString(Utf8ToGbk(v.bytes));
}

float DbConn::GetNumber(const CString& column) const {
  const DbValue& v = Value(column);
  if (v.kind == DbValue::kNull) throw DbError{kDbNullValue, GbkToUtf8(column.str())};
  float value = 0;
  if (v.kind != DbValue::kText || !ParseFloat(v.bytes, &value)) {
    throw DbError{kDbNotANumber, GbkToUtf8(column.str())};
  }
  return value;
}

bool DbConn::Close() {
  rs_open_ = false;
  rows_ = DbRows{};
  current_ = 0;
  if (backend_) {
    // Only a connection that still works goes back to the pool.
    bool alive = false;
    try {
      alive = backend_->Alive();
    } catch (...) {
    }
    if (alive) {
      pool_[key_] = std::move(backend_);
    } else {
      backend_.reset();
    }
  }
  key_.clear();
  info_.reset();
  untried_ = false;
  return true;
}

void DbConn::DropAll() {
  Close();
  pool_.clear();
}

}  // namespace tervolin
