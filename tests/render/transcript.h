// A recording surface's operations as one readable line each (texts in
// UTF-8), so the drawing tests compare against literal expectations:
//   "move 60 30", "line 480 30 dot/1/0000ff", "text 15 20 56.64",
//   "extent 井号 宋体/100", "draw 110 63 136 76 0x20 井号 宋体/100",
//   "pen dot/1/0000ff", "pen none", "font 宋体/140", "font none".
// Lines carry the pen they were drawn with; text lines the font only when
// one is selected. Colours are COLORREF in hex (0x00BBGGRR).
#ifndef TERVOLIN_TESTS_RENDER_TRANSCRIPT_H_
#define TERVOLIN_TESTS_RENDER_TRANSCRIPT_H_

#include <string>
#include <vector>

#include "tervolin/recording_dc.h"

namespace tervolin::testing {

std::string Describe(const DrawOp& op);
std::vector<std::string> Transcript(const RecordingDC& dc);

// Only the lines of the transcript that start with prefix.
std::vector<std::string> Lines(const RecordingDC& dc, const std::string& prefix);

// A recording surface with a host's own pen (solid/2/008000) and font
// (Arial/90) selected and nothing recorded yet, to see that a drawing
// writes in the surface's font and leaves both as they were.
struct HostSurface {
  HostSurface() {
    pen.CreatePen(PS_SOLID, 2, RGB(0, 128, 0));
    font.CreatePointFont(90, "Arial");
    dc.SelectObject(&pen);
    dc.SelectObject(&font);
    dc.Clear();
  }
  HostSurface(const HostSurface&) = delete;
  HostSurface& operator=(const HostSurface&) = delete;

  CPen pen;
  CFont font;
  RecordingDC dc;
};

}  // namespace tervolin::testing

#endif  // TERVOLIN_TESTS_RENDER_TRANSCRIPT_H_
