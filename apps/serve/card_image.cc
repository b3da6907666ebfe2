// DrawCardImage.
#include "serve/card_image.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tervolin::serve {

Result<std::string> DrawCardImage(const std::function<void(ImageDC&, CRect)>& draw,
                                  const std::string& ext) {
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  const std::filesystem::path path =
      std::filesystem::temp_directory_path(ec) /
      ("tervolin-serve-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "." + ext);
  if (ec) return Status::Io("no temporary folder for the picture");
  // One unit wider and higher than the chart, so that its outline on the
  // right and bottom edges is inside the picture.
  Result<std::unique_ptr<ImageDC>> dc =
      ImageDC::Create(path.string(), kCardImageWidth + 1, kCardImageHeight + 1);
  if (!dc.ok()) return dc.status();
  draw(**dc, CRect(0, 0, kCardImageWidth, kCardImageHeight));
  const Status written = (*dc)->Finish();
  if (!written.ok()) return written;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::filesystem::remove(path, ec);
  if (bytes.str().empty()) return Status::Io("the picture could not be read back");
  return bytes.str();
}

}  // namespace tervolin::serve
