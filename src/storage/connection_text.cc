/*
 * Turns a connection text of "key=value" pieces into a ConnectionInfo, names the connection it
 * stands for and opens a backend for it. ParseConnectionText comes first; its result feeds both
 * PoolKey, which gives equal keys for settings that reach the same database in the same way, and
 * OpenBackend, which picks the backend by provider. An opener set for tests is shared state and
 * takes precedence over that choice. NumberPlaceholders stands apart: it rewrites the "?" marks of
 * a statement as "$1", "$2" and so on.
 */
#include <filesystem>
#include <system_error>

#include "storage/db_backend.h"

namespace tervolin {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Changes ASCII letters only, whatever the locale; bytes of other characters pass through
// unchanged.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Key without inner blanks runs together ("Data  Source" == "data source").
std::string NormalKey(std::string_view key) {
  std::string out;
  bool blank = false;
  for (char c : Trim(key)) {
    if (IsBlank(c)) {
      blank = true;
      continue;
    }
    // A blank is written only once another character follows it, so a run of blanks shrinks to
    // one.
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return Lower(out);
}

// A time-out in milliseconds, 1..600000 (ten minutes), digits only.
bool ParseMilliseconds(const std::string& value, int* out) {
  // Six digits are enough for 600000 and keep the sum below far from overflowing an int.
  if (value.empty() || value.size() > 6) return false;
  int ms = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    ms = ms * 10 + (c - '0');
  }
  if (ms < 1 || ms > 600000) return false;
  *out = ms;
  return true;
}

BackendOpener& Opener() {
  static BackendOpener opener;
  return opener;
}

}  // namespace

// Gives nullopt for a malformed piece, a time-out out of range, or a missing or unknown provider.
// Keys may come in any order, and when one is repeated, or given under another of its names, the
// last value wins.
std::optional<ConnectionInfo> ParseConnectionText(std::string_view text) {
  ConnectionInfo info;
  std::optional<std::string> provider;
  size_t i = 0;
  while (i < text.size()) {
    // Key up to "=".
    size_t eq = text.find('=', i);
    size_t semi = text.find(';', i);
    // The next ";" comes before the next "=", so this piece has no key of its own. Without this
    // test its text would run into the key of the following piece.
    if (semi != std::string_view::npos && (eq == std::string_view::npos || semi < eq)) {
      // A piece without "=": allowed only when it is blank (";;" or a trailing ";").
      if (!Trim(text.substr(i, semi - i)).empty()) return std::nullopt;
      i = semi + 1;
      continue;
    }
    if (eq == std::string_view::npos) {
      if (!Trim(text.substr(i)).empty()) return std::nullopt;
      break;
    }
    std::string key = NormalKey(text.substr(i, eq - i));
    if (key.empty()) return std::nullopt;
    i = eq + 1;
    while (i < text.size() && IsBlank(text[i])) ++i;
    std::string value;
    if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
      // Quoted value: may hold ";"; a doubled quote stands for one.
      const char quote = text[i++];
      bool closed = false;
      while (i < text.size()) {
        if (text[i] == quote) {
          if (i + 1 < text.size() && text[i + 1] == quote) {
            value += quote;
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        value += text[i++];
      }
      if (!closed) return std::nullopt;
      while (i < text.size() && IsBlank(text[i])) ++i;
      // After the closing quote only blanks may stand before ";" or the end, so "pwd='a'b" is
      // refused.
      if (i < text.size() && text[i] != ';') return std::nullopt;
    } else {
      // Only ";" ends an unquoted value, so "pwd=a=b" gives "a=b". Outer blanks are trimmed here;
      // a value that needs them, or a ";", must be quoted.
      size_t end = text.find(';', i);
      if (end == std::string_view::npos) end = text.size();
      value = std::string(Trim(text.substr(i, end - i)));
      i = end;
    }
    if (i < text.size() && text[i] == ';') ++i;

    if (key == "provider") {
      provider = Lower(value);
    } else if (key == "data source" || key == "server" || key == "host") {
      info.data_source = value;
    } else if (key == "port") {
      info.port = value;
    } else if (key == "initial catalog" || key == "database") {
      info.catalog = value;
    } else if (key == "user id" || key == "uid" || key == "user") {
      info.user = value;
    } else if (key == "password" || key == "pwd") {
      info.password = value;
    } else if (key == "busy timeout ms") {
      if (!ParseMilliseconds(value, &info.busy_timeout_ms)) return std::nullopt;
    } else if (key == "connect timeout ms") {
      if (!ParseMilliseconds(value, &info.connect_timeout_ms)) return std::nullopt;
    }
    // Other keys (e.g. "Persist Security Info") mean nothing here.
  }
  if (!provider) return std::nullopt;
  if (*provider == "sqlite") {
    info.provider = DbProvider::kSqlite;
    if (info.data_source.empty()) return std::nullopt;
  } else if (*provider == "postgresql") {
    info.provider = DbProvider::kPostgres;
  } else {
    return std::nullopt;
  }
  return info;
}

// Time-outs are not part of the key, so two texts that differ only there share one. The line
// breaks keep neighbouring fields from running together.
std::string PoolKey(const ConnectionInfo& info) {
  if (info.provider == DbProvider::kSqlite) {
    // With an error code the call reports failure without throwing on it, and the path is then
    // used as given. Normalising makes "data/../cards.db" and "cards.db" the same key.
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(info.data_source, ec);
    if (ec) path = info.data_source;
    return "sqlite\n" + path.lexically_normal().string();
  }
  std::string key = "postgresql\n" + info.data_source + "\n" + info.port + "\n" + info.catalog +
                    "\n" + info.user + "\n";
  // The "p" tells an empty password from one that was not given.
  if (info.password) key += "p" + *info.password;
  return key;
}

std::unique_ptr<DbBackend> OpenBackend(const ConnectionInfo& info) {
  if (Opener()) return Opener()(info);
  if (info.provider == DbProvider::kSqlite) return OpenSqliteBackend(info);
  return OpenPostgresBackend(info);
}

void SetBackendOpenerForTesting(BackendOpener opener) { Opener() = std::move(opener); }

// Marks inside quotes and comments are copied untouched: "a = ? AND b = '?'" becomes "a = $1 AND b
// = '?'" with a count of 1.
std::string NumberPlaceholders(std::string_view sql, int* count) {
  std::string out;
  out.reserve(sql.size() + 16);
  int n = 0;
  size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      // Quoted text or identifier; a doubled quote stays inside.
      size_t end = i + 1;
      while (end < sql.size()) {
        if (sql[end] == c) {
          if (end + 1 < sql.size() && sql[end + 1] == c) {
            end += 2;
            continue;
          }
          break;
        }
        ++end;
      }
      // Steps past the closing quote; when there is none, the rest of the statement is copied as
      // it is.
      end = end < sql.size() ? end + 1 : end;
      out.append(sql.substr(i, end - i));
      i = end;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      size_t end = sql.find('\n', i);
      if (end == std::string_view::npos) end = sql.size();
      out.append(sql.substr(i, end - i));
      i = end;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      size_t end = sql.find("*/", i + 2);
      end = end == std::string_view::npos ? sql.size() : end + 2;
      out.append(sql.substr(i, end - i));
      i = end;
    } else if (c == '?') {
      out += '$';
      out += std::to_string(++n);
      ++i;
    } else {
      out += c;
      ++i;
    }
  }
  if (count != nullptr) *count = n;
  return out;
}

}  // namespace tervolin
