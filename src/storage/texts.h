// The texts the table operations share: the packet's unpadded time text and the
// messages of boxes and log entries (GBK).
#ifndef TERVOLIN_STORAGE_TEXTS_H_
#define TERVOLIN_STORAGE_TEXTS_H_

#include "storage/db_error.h"
#include "tervolin/cstring.h"
#include "tervolin/records.h"

namespace tervolin {

// "20yy-m-d h:m:s": year two digits, the rest unpadded.
CString TimeText(const GTDATA& packet);

// The padded form, a card's RQ, is PaddedTimeText (tervolin/card_time.h).

const CString& MsgConnectFailed();        // log, and box where it keeps the "！"
const CString& MsgConnectFailedNoMark();  // box without the final "！"
const CString& MsgStatementFailed();      // log title; the statement follows
const CString& MsgStatementFailedBox();
const CString& MsgNoData();

// "时间计算出错！\r\n错误信息:%s" with the error's text.
CString MsgFieldError(const DbError& error);

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_TEXTS_H_
