// tervolin: the command-line host of the library.
#include <unistd.h>

#include <iostream>

#include "cli.h"

int main(int argc, char** argv) {
  tervolin::app::Console console{std::cout, std::cerr, isatty(STDERR_FILENO) == 1,
                                 isatty(STDOUT_FILENO) == 1};
  return tervolin::app::RunCommandLine(argc, argv, console);
}
