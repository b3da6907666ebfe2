// The picture-file surface on real files: each format written and valid,
// the chart not blank, Chinese texts in a CJK face, extents that match the
// ink, and errors that leave nothing behind. Checks are on structure and
// pixel classes, never on exact pixels, so a font update does not break them.
#include "tervolin/image_dc.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tervolin/cdc.h"
#include "testing/test_support.h"

namespace tervolin {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::ScopedTempCwd;
using testing::ToGbk;

FigureS Card() {
  FigureS card;
  card.ID = ToGbk("北12-34").c_str();
  card.RQ = "2006-03-09 08:05:00";
  card.MaxW = 1;
  card.MaxF = 5600;
  card.MinF = 2400;
  card.chongcheng = 3;
  card.chongci = 5.5f;
  card.llcl = 30;
  card.cl = 24;
  card.PointCount = 100;
  // W goes from 0 to 1 in the first half and back in the second. F climbs 3200 in the first tenth
  // (0.1 * 32000), holds 5600 until t = 0.5, falls to 2400 by t = 0.6 and stays there. W moves
  // while F changes, which slants the sides. The last point has t = 0.99 and W = 0.02, so the
  // chart's own closing line joins it to the first.
  for (int i = 0; i < 100; ++i) {  // a parallelogram
    const float t = i / 100.0f;
    card.Points[i].W = t < 0.5f ? t * 2 : 2 - t * 2;
    card.Points[i].F = t < 0.5f ? (t < 0.1f ? 2400 + t * 32000 : 5600)
                                : (t < 0.6f ? 5600 - (t - 0.5f) * 32000 : 2400);
  }
  return card;
}

// The file names in the current folder.
std::vector<std::string> Files() {
  // The directory yields names in no set order, so a caller that expects more than one must sort
  // them. Subfolders are listed as well.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  return names;
}

// Needs four bytes from at onwards. Each goes through unsigned char because plain char may be
// signed: 451 is stored as 00 00 01 C3, and a negative C3 would fill the upper bits with ones
// instead of giving 256 + 195.
unsigned BigEndian32(const std::string& b, size_t at) {
  return (unsigned{static_cast<unsigned char>(b[at])} << 24) |
         (unsigned{static_cast<unsigned char>(b[at + 1])} << 16) |
         (unsigned{static_cast<unsigned char>(b[at + 2])} << 8) |
         unsigned{static_cast<unsigned char>(b[at + 3])};
}

// "/Type /Page" is also the start of "/Type /Pages", the page tree's node, so each hit is compared
// over 12 characters and the tree nodes are left out. Only objects stored as plain text with this
// exact spacing are found.
size_t CountPages(const std::string& pdf) {
  size_t pages = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos;
       at = pdf.find("/Type /Page", at + 1)) {
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  }
  return pages;
}

// An ASSERT here leaves only this helper; the calling test runs on and then fails when it looks at
// the file.
void DrawChart(const std::string& path) {
  // One unit larger than the chart's rectangle each way: the outer frame is drawn at x = 600 and y
  // = 450, which are the 601st column and the 451st row.
  auto dc = ImageDC::Create(path, 601, 451);
  ASSERT_TRUE(dc.ok()) << dc.status().message();
  FigureS card = Card();
  GTVIEW_DLL(dc->get(), CRect(0, 0, 600, 450), &card);
  const Status written = (*dc)->Finish();
  ASSERT_TRUE(written.ok()) << written.message();
}

TEST(ImageDC, EachFormatIsWrittenAndValid) {
  ScopedTempCwd cwd;
  // The upper-case name checks that the extension is recognised whatever its case.
  struct Case {
    const char* name;
    ImageFormat format;
  } cases[] = {{"chart.png", ImageFormat::kPng},
               {"chart.svg", ImageFormat::kSvg},
               {"CHART.PDF", ImageFormat::kPdf}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawChart(c.name);
    const std::string bytes = ReadFileBytes(c.name);
    switch (c.format) {
      case ImageFormat::kPng:
        // The 8-byte signature and the whole IHDR chunk (4 length, 4 type, 13 data, 4 checksum)
        // make 33 bytes, so the reads below stay inside the string. Width is at offset 16 and
        // height at 20.
        ASSERT_GT(bytes.size(), 33u);
        EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
        EXPECT_EQ(bytes.substr(12, 4), "IHDR");
        EXPECT_EQ(BigEndian32(bytes, 16), 601u);
        EXPECT_EQ(BigEndian32(bytes, 20), 451u);
        break;
      case ImageFormat::kSvg: {
        // NONET keeps the parser from fetching anything over the network, so the test does not
        // depend on a connection.
        xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "chart.svg",
                                      nullptr, XML_PARSE_NONET);
        ASSERT_NE(doc, nullptr) << "the SVG does not parse";
        const xmlNode* root = xmlDocGetRootElement(doc);
        ASSERT_NE(root, nullptr);
        EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "svg");
        EXPECT_NE(root->children, nullptr);
        // The document owns its nodes, so root must not be used after this.
        xmlFreeDoc(doc);
        break;
      }
      case ImageFormat::kPdf:
        EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
        // The end mark has to lie in the last 16 bytes. For a shorter file the subtraction wraps
        // to a huge position, find gives npos and the check fails without reading out of range.
        EXPECT_NE(bytes.find("%%EOF", bytes.size() - 16), std::string::npos);
        EXPECT_EQ(CountPages(bytes), 1u);
        break;
    }
  }
  // Only the three pictures: no partial files left beside them.
  std::vector<std::string> files = Files();
  // Byte order puts capitals first, hence CHART.PDF at the head of the expected list.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"CHART.PDF", "chart.png", "chart.svg"}));
}

// Pixels of a PNG by class: white, the grid's red, the curve's blue, and
// dark (axes and text).
struct Ink {
  // The classes do not overlap and do not cover everything: pure red counts as red, but red half
  // blended with white (255, 128, 128) counts nowhere. Antialiased edges therefore lower the
  // counts.
  int white = 0, red = 0, blue = 0, dark = 0;
};

// The box is half-open, x0 to x1 - 1 and y0 to y1 - 1, and is clipped to the picture, so the
// defaults take in the whole of it.
Ink CountInk(const std::string& png, int x0 = 0, int y0 = 0, int x1 = 1 << 20, int y1 = 1 << 20) {
  Ink ink;
  // On failure cairo returns a surface in an error state, not null. It reports no size, so the
  // loops do not run and the counts stay 0.
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  const int w = cairo_image_surface_get_width(s);
  const int h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  for (int y = std::max(0, y0); y < std::min(h, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
      // A pixel is one 32-bit word in the machine's byte order, so it is read whole and split by
      // shifts. Rows are stride bytes apart, which may exceed 4 * w. The top byte is ignored: a
      // fully transparent pixel would count as dark.
      const uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x);
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (r > 240 && g > 240 && b > 240) ++ink.white;
      if (r > 180 && g < 120 && b < 120) ++ink.red;
      if (b > 180 && r < 120 && g < 120) ++ink.blue;
      if (r < 100 && g < 100 && b < 100) ++ink.dark;
    }
  }
  cairo_surface_destroy(s);
  return ink;
}

TEST(ImageDC, ChartIsDrawn) {
  ScopedTempCwd cwd;
  DrawChart("chart.png");
  const Ink ink = CountInk("chart.png");
  EXPECT_GT(ink.white, 601 * 451 / 2);  // a white background
  EXPECT_GT(ink.red, 1000);             // frames and the dotted grid
  EXPECT_GT(ink.blue, 600);             // the curve around the plot
  EXPECT_GT(ink.dark, 800);             // axes, labels and figures
  // The caption (well name and time) is written at the top.
  EXPECT_GT(CountInk("chart.png", 60, 8, 330, 28).dark, 50);
}

// True when fontconfig knows family as a face that covers Simplified
// Chinese.
bool IsChineseFace(const std::string& family) {
  // FcFontList returns only installed faces that match both the family and the language. A
  // best-match lookup would put another face in place of an unknown family and so prove nothing.
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcLangSet* langs = FcLangSetCreate();
  FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("zh-cn"));
  FcPatternAddLangSet(pattern, FC_LANG, langs);
  FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* found = FcFontList(nullptr, pattern, fields);
  const bool chinese = found != nullptr && found->nfont > 0;
  if (found != nullptr) FcFontSetDestroy(found);
  FcObjectSetDestroy(fields);
  // The pattern took its own copy of the language set, so both are released.
  FcLangSetDestroy(langs);
  FcPatternDestroy(pattern);
  return chinese;
}

TEST(ImageDC, ChineseTextsFindACjkFace) {
  ScopedTempCwd cwd;
  auto dc = ImageDC::Create("text.png", 300, 60);
  ASSERT_TRUE(dc.ok()) << dc.status().message();
  const CString title(ToGbk("示功图报表"));
  // Declared after dc and so destroyed before it; it is deselected before Finish so that the
  // surface keeps no pointer to it.
  CFont song;
  song.CreatePointFont(140, ToGbk("宋体").c_str());
  // The cast gives both list elements the type CFont*. The first pass checks that Chinese text
  // finds its glyphs even with no font selected.
  for (CFont* font : {static_cast<CFont*>(nullptr), &song}) {
    SCOPED_TRACE(font ? "宋体" : "no font selected");
    (*dc)->SelectObject(font);
    const ImageDC::TextFaces faces = (*dc)->DescribeText(title);
    EXPECT_EQ(faces.missing_glyphs, 0) << "drawn as boxes in " << faces.families;
    ASSERT_FALSE(faces.families.empty());
    // families is a comma-separated list and its first name is tested. With a single name find
    // gives npos and substr takes the whole string.
    EXPECT_TRUE(IsChineseFace(faces.families.substr(0, faces.families.find(','))))
        << faces.families;
  }
  // And the title leaves ink where it is written.
  CRect box(10, 10, 200, 40);
  (*dc)->DrawText(title, &box, DT_SINGLELINE);
  (*dc)->SelectObject(static_cast<CFont*>(nullptr));
  ASSERT_TRUE((*dc)->Finish().ok());
  EXPECT_GT(CountInk("text.png", 10, 10, 200, 40).dark, 100);
}

TEST(ImageDC, ExtentMeasuresWhatIsDrawn) {
  ScopedTempCwd cwd;
  auto dc = ImageDC::Create("extent.png", 400, 100);
  ASSERT_TRUE(dc.ok()) << dc.status().message();
  const CString text(ToGbk("最大载荷:56.64"));
  const CSize plain = (*dc)->GetTextExtent(text);
  EXPECT_GT(plain.cx, 0);
  EXPECT_GE(plain.cy, 12);  // about 12 units with no font selected
  EXPECT_LE(plain.cy, 20);

  CFont big;
  big.CreatePointFont(240, ToGbk("宋体").c_str());
  CFont* before = (*dc)->SelectObject(&big);
  EXPECT_EQ(before, nullptr);
  const CSize size = (*dc)->GetTextExtent(text);
  EXPECT_GT(size.cx, plain.cx);
  EXPECT_GT(size.cy, plain.cy);
  CRect box(20, 20, 20 + size.cx, 20 + size.cy);
  // The height returned must equal the measured one, so callers can stack lines by either figure.
  EXPECT_EQ((*dc)->DrawText(text, &box, DT_SINGLELINE), size.cy);
  EXPECT_EQ((*dc)->SelectObject(before), &big);
  ASSERT_TRUE((*dc)->Finish().ok());

  // All the ink lies in the measured box (a unit of antialiasing aside).
  const Ink inside = CountInk("extent.png", 19, 19, 21 + size.cx, 21 + size.cy);
  const Ink all = CountInk("extent.png");
  // Without this a blank picture would pass the next check as 0 == 0.
  EXPECT_GT(inside.dark, 50);
  EXPECT_EQ(inside.dark, all.dark);
}

TEST(ImageDC, TransformScalesAndMovesTheDrawing) {
  ScopedTempCwd cwd;
  auto dc = ImageDC::Create("scaled.png", 200, 200);
  ASSERT_TRUE(dc.ok()) << dc.status().message();
  const CString text("load 56.64 kN");
  const CSize plain = (*dc)->GetTextExtent(text);
  // A zero scale would flatten the drawing, a negative one would mirror it, and NaN or an infinite
  // shift gives no position at all.
  for (const auto& [scale, dx, dy] : {std::tuple{0.0, 0.0, 0.0},
                                      {-1.0, 0.0, 0.0},
                                      {std::nan(""), 0.0, 0.0},
                                      {1.0, HUGE_VAL, 0.0}}) {
    EXPECT_EQ((*dc)->SetTransform(scale, dx, dy).code(), ErrorCode::kInvalidArgument);
  }
  ASSERT_TRUE((*dc)->SetTransform(0.5, 20, 40).ok());
  // Extents stay in drawing units: about the same at any scale.
  const CSize scaled = (*dc)->GetTextExtent(text);
  // The margin allows for glyph widths that round differently at the smaller size. For a width of
  // 80 it is 18, while an extent wrongly halved would be off by 40.
  EXPECT_NEAR(scaled.cx, plain.cx, plain.cx / 5 + 2);
  CPen thick;
  // At scale 0.5 the 4 units become 2 pixels, around y = 90.
  thick.CreatePen(PS_SOLID, 4, RGB(0, 0, 0));
  (*dc)->SelectObject(&thick);
  (*dc)->MoveTo(0, 100);  // lands at y = 40 + 50 = 90, from x = 20 to 120
  (*dc)->LineTo(200, 100);
  (*dc)->SelectObject(static_cast<CPen*>(nullptr));
  ASSERT_TRUE((*dc)->Finish().ok());
  EXPECT_FALSE((*dc)->SetTransform(1, 0, 0).ok());
  const Ink line = CountInk("scaled.png", 20, 88, 120, 93);
  EXPECT_GE(line.dark, 180);                          // 100 wide, 2 high
  // Equality also shows that measuring the text above left no ink.
  EXPECT_EQ(CountInk("scaled.png").dark, line.dark);  // and nowhere else
}

TEST(ImageDC, ErrorsAreReportedAndLeaveNothingBehind) {
  ScopedTempCwd cwd;
  fs::create_directory("taken.png");  // a folder where the picture should go
  struct Case {
    const char* name;
    std::string path;
    int width, height;
    bool create_fails;  // else Finish fails
    // kInvalidArgument is for a bad name or size, kIo for a place that cannot be written.
    // "a.png/chart" lies in a missing folder too yet expects kInvalidArgument, so the extension is
    // judged before the folder.
    ErrorCode code;
  } cases[] = {
      {"missing folder", "no-such-folder/chart.png", 100, 100, true, ErrorCode::kIo},
      {"unknown extension", "chart.bmp", 100, 100, true, ErrorCode::kInvalidArgument},
      {"no extension", "chart", 100, 100, true, ErrorCode::kInvalidArgument},
      {"extension of a folder", "a.png/chart", 100, 100, true, ErrorCode::kInvalidArgument},
      {"empty size", "chart.png", 0, 100, true, ErrorCode::kInvalidArgument},
      {"oversized", "chart.svg", 100, 40000, true, ErrorCode::kInvalidArgument},
      {"destination is a folder", "taken.png", 100, 100, true, ErrorCode::kIo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dc = ImageDC::Create(c.path, c.width, c.height);
    if (c.create_fails) {
      ASSERT_FALSE(dc.ok());
      EXPECT_EQ(dc.status().code(), c.code);
    } else {
      ASSERT_TRUE(dc.ok()) << dc.status().message();
      const Status written = (*dc)->Finish();
      ASSERT_FALSE(written.ok());
      EXPECT_EQ(written.code(), c.code);
      EXPECT_NE(written.message().find(c.path), std::string::npos) << written.message();
    }
    // Checked after each case, so a leftover is reported under the case that made it. The folder
    // must also still be a folder, not replaced by a picture of the same name.
    EXPECT_EQ(Files(), std::vector<std::string>{"taken.png"});
    EXPECT_TRUE(fs::is_directory("taken.png"));
  }
}

TEST(ImageDC, OnlyAFinishedSurfaceWritesItsFile) {
  ScopedTempCwd cwd;
  {
    // This surface goes out of scope with a line drawn but no Finish, so neither the picture nor a
    // partial file may remain.
    auto dc = ImageDC::Create("abandoned.pdf", 100, 100);
    ASSERT_TRUE(dc.ok());
    (*dc)->LineTo(50, 50);
  }
  EXPECT_TRUE(Files().empty());

  auto dc = ImageDC::Create("once.png", 100, 100);
  ASSERT_TRUE(dc.ok());
  ASSERT_TRUE((*dc)->Finish().ok());
  // A second Finish reports an error but must leave the file from the first in place, as the last
  // check confirms.
  EXPECT_FALSE((*dc)->Finish().ok());
  EXPECT_FALSE((*dc)->LineTo(10, 10));  // drawing after Finish does nothing
  EXPECT_EQ(Files(), std::vector<std::string>{"once.png"});
}

}  // namespace
}  // namespace tervolin
