// The digest as PDF pages through the library's picture surface: each
// well that needs action with its card and pump card beside its advice,
// then the wells that changed and the line for the rest.
#ifndef TERVOLIN_APPS_CLI_DIGEST_PDF_H_
#define TERVOLIN_APPS_CLI_DIGEST_PDF_H_

#include <string>

#include "field/field_advice.h"
#include "tervolin/cdc.h"
#include "tervolin/crect.h"
#include "tervolin/database.h"
#include "tervolin/status.h"

namespace tervolin::app {

// Draws the well's newest card and its pump card into rect; fails when
// the card cannot be read or has no pump card (nothing is drawn).
Status DrawCardThumbnail(Database& db, const WellAdviceEntry& well, CDC* dc, CRect rect);

// Writes the PDF (A4 landscape); pages counts them.
Status WriteDigestPdf(Database& db, const FieldAdvice& field, const std::string& path,
                      int* pages = nullptr);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_DIGEST_PDF_H_
