// tervolin-serve: the web viewer on its own, for the tests and until it
// runs as `tervolin serve`. Usage: tervolin-serve [--port N] [--bind ADDR]
// [--web DIR], in the working folder.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "server.h"

int main(int argc, char** argv) {
  tervolin::serve::ServeOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 < argc && arg == "--port") {
      char* end = nullptr;
      const long port = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || port < 0 || port > 65535) {
        std::cerr << "tervolin-serve: --port takes 0..65535\n";
        return 2;
      }
      options.port = static_cast<int>(port);
    } else if (i + 1 < argc && arg == "--bind") {
      options.bind = argv[++i];
    } else if (i + 1 < argc && arg == "--web") {
      options.web_folder = argv[++i];
    } else {
      std::cerr << "usage: tervolin-serve [--port N] [--bind ADDR] [--web DIR]\n";
      return 2;
    }
  }
  return tervolin::serve::RunServe(options, std::cout, std::cerr);
}
