/*
 * Builds the table operations' shared texts: each fixed message is converted by Gbk once, on its
 * first call, and handed out by reference to a function-local static, while the time and
 * field-error texts are formatted into a new value per call.
 */
#include "storage/texts.h"

#include "platform/gbk.h"

namespace tervolin {

CString TimeText(const GTDATA& p) {
  CString text;
  // Year 24, month 3, day 7 at 8:05:09 gives "2024-3-7 8:5:9".
  text.Format("20%02d-%d-%d %d:%d:%d", p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second);
  return text;
}

const CString& MsgConnectFailed() {
  static const CString text = Gbk("未能连接数据库，插入解析的数据失败！");
  return text;
}

const CString& MsgConnectFailedNoMark() {
  static const CString text = Gbk("未能连接数据库，插入解析的数据失败");
  return text;
}

const CString& MsgStatementFailed() {
  static const CString text = Gbk("执行解析数据插入语句失败，插入语句：");
  return text;
}

const CString& MsgStatementFailedBox() {
  static const CString text = Gbk("执行解析数据插入语句失败");
  return text;
}

const CString& MsgNoData() {
  static const CString text = Gbk("数据库中没有数据");
  return text;
}

CString MsgFieldError(const DbError& error) {
  static const CString format = Gbk("时间计算出错！\r\n错误信息:%s");
  CString text;
  text.Format(format, ErrorText(error).GetString());
  return text;
}

}  // namespace tervolin
