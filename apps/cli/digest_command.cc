// tervolin digest: the morning digest of the working folder's field as
// Markdown (with the cards' pictures in a folder beside it), one HTML page
// (pictures inside it) or PDF pages.
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "cli/commands.h"
#include "cli/lower_case.h"
#include "cli/digest_pdf.h"
#include "field/digest_text.h"
#include "field/field_advice.h"
#include "field/folder_settings.h"
#include "field/well_condition_rows.h"
#include "field/read_whole_file.h"
#include "tervolin/image_dc.h"
#include "tervolin/whole_file.h"

namespace tervolin::app {
namespace {

// Checks the digest options, reads the field's advice and writes one output file. RunDigest
// settles the period, format, output place and time before it opens the database, then branches:
// PDF goes whole to WriteDigestPdf, while Markdown and HTML first fill a map from well to picture
// reference, which the text writers query through a callback. Both draw with WriteThumbnail;
// Markdown links PNG files left beside the output, HTML carries them inline through Base64. A
// picture that fails is left out and the digest is still written.
constexpr int kThumbW = 360, kThumbH = 270;

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Takes three bytes at a time as a 24-bit number and emits four 6-bit digits, so "Man" becomes
// "TWFu". A tail of one byte ends in "==" ("M" gives "TQ=="), a tail of two in "=" ("Ma" gives
// "TWE="); empty input gives an empty string.
std::string Base64(const std::string& bytes) {
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts to unsigned char keep bytes of 0x80 and up from sign-extending and smearing ones
    // over the higher bits.
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int k = 18; k >= 0; k -= 6) out += kBase64[v >> k & 63];
  }
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kBase64[v >> 18 & 63];
    out += kBase64[v >> 12 & 63];
    out += i + 1 < bytes.size() ? kBase64[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

// A file name part of a well's name: letters, digits, '-', '_', '.' kept.
std::string FilePart(const std::string& well) {
  std::string out;
  for (char c : well) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
    // Works byte by byte, so the result is as long as the input and a multi-byte UTF-8 character
    // becomes several underscores. "K-1/2" gives "K-1_2"; since other names can give the same
    // part, RunDigest puts a number in front.
    out += keep ? c : '_';
  }
  return out;
}

Status WriteThumbnail(Database& db, const WellAdviceEntry& w, const std::filesystem::path& path) {
  Result<std::unique_ptr<ImageDC>> dc = ImageDC::Create(path.string(), kThumbW, kThumbH);
  if (!dc.ok()) return dc.status();
  Status drawn = DrawCardThumbnail(db, w, dc->get(), CRect(0, 0, kThumbW - 1, kThumbH - 1));
  if (!drawn.ok()) return drawn;
  return (*dc)->Finish();
}

}  // namespace

// Reads up to nine digits and takes what follows as the unit: "90min" gives 5400, "2d" gives
// 172800, and a bare "24" counts as hours, 86400. Zero, a sign or an unknown unit gives nullopt.
std::optional<int64_t> ParseDuration(const std::string& text) {
  size_t end = 0;
  int64_t value = 0;
  // The nine-digit limit keeps even the largest value times 86400 well inside int64_t. A tenth
  // digit stays in the unit text and so is refused there.
  while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end < 9) {
    value = value * 10 + (text[end++] - '0');
  }
  if (end == 0 || value <= 0) return std::nullopt;
  const std::string unit = text.substr(end);
  if (unit == "s") return value;
  if (unit == "m" || unit == "min") return value * 60;
  if (unit == "h" || unit.empty()) return value * 3600;
  if (unit == "d") return value * 86400;
  return std::nullopt;
}

int RunDigest(const Console& console, const DigestOptions& options) {
  const std::optional<int64_t> since = ParseDuration(options.since);
  if (!since) {
    return console.Fail("--since " + options.since + " is not a period such as 24h, 90min or 2d");
  }
  std::string format = LowerCase(options.format);
  const std::string ext = std::filesystem::path(options.output).extension().string();
  // Without --format the output's extension decides, and an extension not named here means
  // Markdown.
  if (format.empty()) format = ext == ".pdf" ? "pdf" : ext == ".html" || ext == ".htm" ? "html" : "md";
  if (format != "md" && format != "html" && format != "pdf") {
    return console.Fail("--format " + format + " is not md, html or pdf");
  }
  if (options.output.empty()) return console.Fail("-o FILE is required");
  {
    // Refused before anything is written beside it (the pictures' folder).
    std::error_code error;
    const std::filesystem::path out(options.output);
    // A bare name such as "digest.md" has no parent path, and an empty path would fail the
    // directory test below, so the current folder stands in.
    const std::filesystem::path parent = out.has_parent_path() ? out.parent_path() : ".";
    if (std::filesystem::is_directory(out, error)) {
      return console.Fail("cannot write " + options.output + ": it is a directory");
    }
    if (!std::filesystem::is_directory(parent, error)) {
      return console.Fail("cannot write " + options.output + ": no folder " + parent.string());
    }
  }
  FieldAdviceOptions fo;
  fo.since_s = *since;
  if (!options.now.empty()) {
    const std::optional<int64_t> now = SecondsOfTableTime(options.now);
    if (!now) return console.Fail("--now " + options.now + " is not YYYY-MM-DD HH:MM:SS");
    fo.now_s = now;
  }
  if (!options.well.empty()) fo.well = options.well;
  // Widened to 64 bits before the multiplication, so the product is not computed in int.
  fo.advice.condition.window_s = int64_t{options.window_h} * 3600;
  fo.advice.condition.silence_s = int64_t{options.silence_h} * 3600;
  fo.advice.target_fillage = options.target_fillage;
  Result<std::unique_ptr<Database>> db = OpenFolderDatabase();
  if (!db.ok()) return console.Fail(db.status());
  Result<FieldAdvice> field = ReadFieldAdvice(**db, fo);
  if (!field.ok()) return console.Fail(field.status());
  const DigestParts parts = SplitDigest(*field);

  if (format == "pdf") {
    int pages = 0;
    Status written = WriteDigestPdf(**db, *field, options.output, &pages);
    if (!written.ok()) return console.Fail(written);
    console.out << "wrote " << options.output << " (" << parts.action.size()
                << " wells need action, " << parts.changed.size() << " changed, " << pages
                << " pages)\n";
    return kExitOk;
  }
  namespace fs = std::filesystem;
  std::map<std::string, std::string> pictures;  // well -> link or data URI
  std::error_code error;
  if (format == "md") {
    // The pictures in a folder beside the file, linked by relative path.
    const fs::path out(options.output);
    // For "out/day.md" the folder is "out/day-cards". The link uses just its last part,
    // "day-cards/1-K-1.png", so it resolves from the Markdown file's own place.
    const fs::path folder = fs::path(out).replace_extension("").string() + "-cards";
    size_t n = 0;
    for (const WellAdviceEntry* w : parts.action) {
      // Reached only when a well needs action, so a digest without one makes no folder. It repeats
      // until the first picture succeeds, which does no harm to a folder that exists.
      if (pictures.empty()) fs::create_directories(folder, error);
      // The number rises even when the drawing fails, so names stay distinct but may have gaps.
      const std::string name = std::to_string(++n) + "-" + FilePart(w->well) + ".png";
      if (WriteThumbnail(**db, *w, folder / name).ok()) {
        pictures[w->well] = folder.filename().string() + "/" + name;
      }
    }
  } else {
    // mkdtemp overwrites the X's in place and returns a pointer to this same array, so it must be
    // writable and outlive dir.
    char pattern[] = "/tmp/tervolin-digest-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr) return console.Fail("cannot make a folder for the pictures");
    for (const WellAdviceEntry* w : parts.action) {
      // One file name serves the wells in turn, as the bytes are read into the map before the next
      // drawing; remove_all clears what a skipped well may leave.
      const fs::path png = fs::path(dir) / "card.png";
      if (!WriteThumbnail(**db, *w, png).ok()) continue;
      Result<std::string> bytes = ReadWholeFile(png.string());
      if (bytes.ok()) pictures[w->well] = "data:image/png;base64," + Base64(*bytes);
      fs::remove(png, error);
    }
    fs::remove_all(dir, error);
  }
  // Holds pictures by reference, so it may be called only while this function runs. An empty
  // string tells the text writer that the well has no picture.
  const PictureOf picture = [&](const WellAdviceEntry& w) {
    const auto it = pictures.find(w.well);
    return it == pictures.end() ? std::string() : it->second;
  };
  const std::string text =
      format == "md" ? DigestMarkdown(*field, picture) : DigestHtmlPage(*field, picture);
  Status written = WriteWholeFile(options.output, text);
  if (!written.ok()) return console.Fail(written);
  console.out << "wrote " << options.output << " (" << parts.action.size()
              << " wells need action, " << parts.changed.size() << " changed, "
              << pictures.size() << " pictures)\n";
  return kExitOk;
}

}  // namespace tervolin::app
