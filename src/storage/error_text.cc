/*
 * Turns a data-access error into text for a reader. Both ErrorText and StatusOfDbError start from
 * ErrorTextOfCode and add the backend's detail, its closing line breaks removed. They differ in
 * encoding: ErrorText converts the UTF-8 detail to GBK, while StatusOfDbError converts the code's
 * text to UTF-8 and also picks the kind of Status.
 */
#include <cstdio>

#include "platform/gbk.h"
#include "storage/db_error.h"

namespace tervolin {
namespace {

struct CodeText {
  uint32_t code;
  const char* text;
};

// Our stand-in for the system's message table.
constexpr CodeText kCodeTexts[] = {
    {kDbConnectFailed, "The database cannot be reached or opened."},
    {kDbBadConnectionText, "The connection text is not valid."},
    {kDbStatementFailed, "The database could not run the statement."},
    {kDbDuplicateKey, "A row with the same key is already stored."},
    {kDbConnectionLost, "The connection to the database was lost."},
    {kDbNotOpen, "The operation is not allowed when the object is closed."},
    {kDbNoCurrentRow, "Either BOF or EOF is True, or the current record has been deleted."},
    {kDbNoSuchColumn, "Item cannot be found in the collection."},
    {kDbNullValue, "The value is NULL."},
    {kDbNotANumber, "Type mismatch: the value is not a number."},
    {kDbNoTextForm, "Type mismatch: the value has no text form."},
    {kDbBadParameters, "The statement's parameters do not match its placeholders."},
};

}  // namespace

CString ErrorTextOfCode(uint32_t code) {
  for (const CodeText& entry : kCodeTexts) {
    if (entry.code == code) {
      std::string text = entry.text;
      // The line feed goes before the carriage return, so a closing CR LF pair is removed whole;
      // at most one pair goes.
      if (!text.empty() && text.back() == '\n') text.pop_back();
      if (!text.empty() && text.back() == '\r') text.pop_back();
      return CString(text);
    }
  }
  CString out;
  // The range's first code is left out, so 0x80040201 gives "#1", while 0x80040200 itself reads
  // "Unknown error 0x80040200".
  if (code >= 0x80040200u && code <= 0x8004FFFFu && code != 0x80040200u) {
    out.Format("IDispatch error #%d", static_cast<int>(code - 0x80040200u));
  } else {
    out.Format("Unknown error 0x%0lX", static_cast<unsigned long>(code));
  }
  return out;
}

CString ErrorText(const DbError& error) {
  CString text = ErrorTextOfCode(error.code);
  if (!error.detail.empty()) {
    std::string detail = error.detail;
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) detail.pop_back();
    text += " ";
    text += CString(Utf8ToGbk(detail));
  }
  return text;
}

}  // namespace tervolin

namespace tervolin {

Status StatusOfDbError(const DbError& error) {
  std::string text = GbkToUtf8(ErrorTextOfCode(error.code).str());
  std::string detail = error.detail;
  while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) detail.pop_back();
  if (!detail.empty()) text += " " + detail;
  // Tested before the code: a busy error still carries kDbStatementFailed, which the switch would
  // turn into a plain Database status.
  if (error.busy) return Status::Busy(std::move(text));
  switch (error.code) {
    case kDbConnectFailed:
    case kDbConnectionLost:
      return Status::Unavailable(std::move(text));
    case kDbDuplicateKey:
      return Status::AlreadyExists(std::move(text));
    default:
      return Status::Database(std::move(text));
  }
}

}  // namespace tervolin
